// The bytes the store writes for the master file and for a site's file,
// built with the tests' own encoder: the keys a first run writes, in the
// order it writes them, which later writes keep.
#ifndef ZINTAR_TESTS_SUPPORT_MASTER_BYTES_H_
#define ZINTAR_TESTS_SUPPORT_MASTER_BYTES_H_

#include <string>
#include <vector>

#include "tests/support/settings_file_encoder.h"

namespace test_support {

// The master values the panel changes; the others keep their first-run
// values.
struct MasterFileValues {
  bool disallow_p2p_uplink = false;
  bool default_always = false;
  double default_klimit = 100.0;
  std::vector<std::string> domains;  // the registry, in order
};

// A site's five keys.
struct SiteFileValues {
  bool allow = false;
  bool always = false;
  double klimit = 100.0;
  bool p2p_allow = false;
  bool p2p_always = false;
};

// The master entries in file order, then the whole master file.
std::vector<Bytes> MasterFileEntries(const MasterFileValues& values);
Bytes MasterFileBytes(const MasterFileValues& values);
// The master file of a first run, then with the given sites registered.
Bytes FirstRunMasterFile(const std::vector<std::string>& sites = {});
// The same settings after one more load and write: read in file order,
// each bucket's entries come back newest first, so the three pairs that
// share a bucket swap places.
Bytes ReloadedMasterFile(const std::vector<std::string>& sites = {});

// A site's file with its five keys in the order its defaults put them.
Bytes SiteFileBytes(const std::string& domain, const SiteFileValues& values);
// The file of a site registered with the given master values and nothing
// else.
Bytes NewSiteFile(const std::string& domain, double klimit = 100.0, bool always = false);

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_MASTER_BYTES_H_
