/*
 * Encodes four settings files that between them cover layout versions 2, 3 and 4 and hold number,
 * boolean, string and array entries.
 */
#include "tests/support/reader_seeds.h"

#include <string>

#include "store/manager/setting_keys.h"
#include "store/manager/store_layout.h"

namespace test_support {

namespace keys = SASM::keys;

std::vector<Bytes> ReaderSeedFiles() {
  // The first two take the default version 4. The 70-character name alone takes the last body past
  // 62 bytes, so its header has the 6-byte form.
  return {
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
}

}  // namespace test_support
