// Writes a few valid settings files, built with the tests' own encoder,
// into the directory named on the command line: the fuzzer's seeds.
#include <cstdio>
#include <string>
#include <vector>

#include "store/manager/setting_keys.h"
#include "store/manager/store_layout.h"
#include "tests/support/settings_file_encoder.h"

using namespace test_support;
namespace keys = SASM::keys;

// Encodes every seed in memory, then writes them in turn; the first failure ends the run with 1
// and leaves earlier files in place. The directory must already exist, since fopen creates none.
int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 1;
  }
  // Together the seeds cover number, boolean, string and array entries, and names as short as one
  // character and as long as 70.
  const std::vector<Bytes> seeds = {
      SettingsFile(SASM::layout::kSettingsName, {NumberEntry(keys::kDefaultLimit, 100.0)}),
      SettingsFile(
          std::string("velmora.com/") + SASM::layout::kSettingsName,
          {NumberEntry(keys::kLimit, -1.0), BooleanEntry(keys::kAllowThirdPartyAccess, 1),
           StringEntry("note", "text"),
           ArrayEntry(keys::kDomains, {StringElement("a.com", ""), NumberElement("b.com", 2),
                                       BooleanElement("c.com", 0)})}),
      SettingsFile("s", {NumberEntry("k", 1)}, 2),
      SettingsFile(std::string(70, 'n'),
                   {ArrayEntry(keys::kTrustedPaths, {StringElement("/tmp", "")})}, 3),
  };
  for (size_t i = 0; i < seeds.size(); ++i) {
    // The list position names the file, seed0 to seed3, so a rerun overwrites the same files.
    const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
    FILE* file = fopen(path.c_str(), "wb");
    // The fclose result counts too, because buffered bytes may be written only then.
    if (file == nullptr || fwrite(seeds[i].data(), 1, seeds[i].size(), file) != seeds[i].size() ||
        fclose(file) != 0) {
      perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
