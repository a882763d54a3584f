// A settings store in a temporary directory for the manager's tests: a file
// manager whose base directories lie inside the directory, real files
// below them, and the paths the store is expected to use.
#ifndef ZINTAR_TESTS_STORE_MANAGER_TEMP_STORE_H_
#define ZINTAR_TESTS_STORE_MANAGER_TEMP_STORE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/linux_file_manager.h"
#include "store/manager/settings_manager.h"
#include "tests/support/master_bytes.h"
#include "tests/support/settings_file_encoder.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"

namespace test_support {

// The real file manager with its base directories moved into a temporary
// directory, so that every test gets a store of its own.
class TempFileManager : public SASM::LinuxFileManager {
 public:
  TempFileManager(const std::string& base, const std::string& asset_cache)
      : mBase(base.c_str()), mAssetCache(asset_cache.c_str()) {}

  const SASM::SimpleString& GetAssetCacheDirectory() const override { return mAssetCache; }
  const SASM::SimpleString& GetUserSettingsBaseDirectory() const override { return mBase; }

 private:
  SASM::SimpleString mBase;
  SASM::SimpleString mAssetCache;
};

// The store of the home directory <temp>/home; the manager is opened on
// demand.
class TempStore {
 public:
  TempStore();
  ~TempStore();

  // Constructs the manager (loading the master settings) if not yet done.
  SASM::SettingsManager& manager();
  // Drops the manager, as at the end of a run.
  void Close() { mManager.reset(); }

  const StorePaths& paths() const { return mPaths; }
  std::string Base() const { return mPaths.Base(); }
  std::string SystemDirectory() const { return mPaths.SystemDirectory(); }
  std::string MasterFile() const { return mPaths.MasterFile(); }
  std::string SiteDirectory(const std::string& domain) const {
    return mPaths.SiteDirectory(domain);
  }
  std::string SiteFile(const std::string& domain) const { return mPaths.SiteFile(domain); }
  std::string SharedObjects() const { return mPaths.SharedObjects(); }
  std::string AssetCache() const { return mDir.Path("AssetCache"); }
  const TempDir& dir() const { return mDir; }

  // Every path below the temporary directory, relative to it, sorted.
  std::vector<std::string> Tree() const;

 private:
  TempDir mDir;
  StorePaths mPaths;
  TempFileManager mFileManager;
  std::unique_ptr<SASM::SettingsManager> mManager;
};

// The domain of the global settings.
inline const SASM::SimpleString& Master() { return SASM::SettingsManager::MasterDomain(); }

// Writes the store as a player leaves it with `sites` registered: each
// site's file, then the master listing them.
void WriteStoreWithSites(const TempStore& store, const std::vector<std::string>& sites);
// The names in the manager's registry, in order.
std::vector<std::string> DomainNames(SASM::SettingsManager& manager);

SASM::SettingDataItem Number(const char* name, double value);
SASM::SettingDataItem Boolean(const char* name, bool value);
SASM::SettingDataItem Text(const char* name, const std::string& value);

// The entry names of a directory, sorted; none when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& directory);
// The names of the settings files set aside in `folder`, sorted.
std::vector<std::string> SetAsideFiles(const std::string& folder);
// Removes a file or a tree; links are removed, not followed.
bool RemovePath(const std::string& path);

}  // namespace test_support

#endif  // ZINTAR_TESTS_STORE_MANAGER_TEMP_STORE_H_
