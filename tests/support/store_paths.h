// Where the store keeps its files, as the player lays them out. The tests
// spell the layout out here once, on their own rather than through the
// program's names for it, so that a change of those names shows as a
// failure instead of moving the expectations along.
#ifndef ZINTAR_TESTS_SUPPORT_STORE_PATHS_H_
#define ZINTAR_TESTS_SUPPORT_STORE_PATHS_H_

#include <string>
#include <utility>

namespace test_support {

// The user settings base directory B, below the home directory.
constexpr char kStoreBaseBelowHome[] = ".kaldevon/Zintar_Player";
// The system directory Y, below B.
constexpr char kSystemDirectoryBelowBase[] = "velmora.com/support/zintarplayer/sys";

// The lock file in Y that two panels take in turn for their writes.
constexpr char kPanelLockFileName[] = "panel.lock";

// The paths of one store, given its base directory B.
class StorePaths {
 public:
  explicit StorePaths(std::string base) : mBase(std::move(base)) {}
  // The store of the user whose home directory is `home`.
  static StorePaths OfHome(const std::string& home) {
    return StorePaths(home + "/" + kStoreBaseBelowHome);
  }

  const std::string& Base() const { return mBase; }
  std::string SystemDirectory() const { return mBase + "/" + kSystemDirectoryBelowBase; }
  std::string MasterFile() const { return SystemDirectory() + "/settings.sol"; }
  std::string PanelLock() const { return SystemDirectory() + "/" + kPanelLockFileName; }
  std::string SiteDirectory(const std::string& domain) const {
    return SystemDirectory() + "/#" + domain;
  }
  std::string SiteFile(const std::string& domain) const {
    return SiteDirectory(domain) + "/settings.sol";
  }
  // The top of local storage; the root R is its first entry.
  std::string SharedObjects() const { return mBase + "/#SharedObjects"; }

 private:
  std::string mBase;
};

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_STORE_PATHS_H_
