// A settings store of realistic shape for the benchmarks: many registered
// sites with made-up host names, a mix of permissions, a few keys of the
// player's own that the panel does not know, local storage for three
// quarters of the sites as small trees of files, and a trusted list.
//
// The files are encoded here from the format's rules (store/file/format.md),
// not by the store itself, so that making a store of 50,000 sites takes
// seconds and does not depend on the code being measured.
#ifndef ZINTAR_BENCH_STORE_MAKER_H_
#define ZINTAR_BENCH_STORE_MAKER_H_

#include <string>

namespace bench {

// The store's base directory below a home directory.
std::string StoreBase(const std::string& home);
// The system directory and the local storage root of the store below
// `home`, as the settings manager computes them.
std::string SystemDirectory(const std::string& home);
std::string LocalStorageRoot(const std::string& home);

// The host name of site number `index`: unique, of the shapes
// "www.news-example-17.test" or "cdn3.shop-sample.org".
std::string SiteName(int index);
// Whether site number `index` has local storage (three in four do).
bool SiteHasLocalStorage(int index);

// Removes whatever store lies below `home` and makes one with `sites`
// registered sites and, after the master's own keys, `master_keys` keys
// of the player's own in the master. False, with a message on standard
// error, on failure.
bool MakeStore(const std::string& home, int sites, int master_keys = 0);

}  // namespace bench

#endif  // ZINTAR_BENCH_STORE_MAKER_H_
