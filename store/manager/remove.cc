// The settings manager's removals: a site's local storage, a site with its
// settings and registry entry, everything at once, the asset cache.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/file_manager.h"
#include "store/manager/settings_manager.h"

namespace SASM {

namespace {

constexpr const char* kDomainsKey = "domains";
constexpr const char* kSharedObjectsDirectory = "#SharedObjects";
constexpr const char* kSettingsFileName = "settings.sol";

// Nothing is removed through a link at the top of local storage: what lies
// behind it is outside the store. Says so in one line.
bool IsLinkNotWalked(const SimpleString& path) {
  struct stat status;
  if (lstat(path.mString, &status) != 0 || !S_ISLNK(status.st_mode)) return false;
  fprintf(stderr,
          "SMSettingsManager: Local storage folder is a link, nothing removed through it: %s\n",
          path.mString);
  return true;
}

// False when `folder` is there but could not be listed: an empty
// `listing` of it then hides whatever lies below. Says so in one line.
bool WasListed(const SimpleString& folder, const SortableStringVector* listing) {
  if (listing != nullptr && listing->mCount > 0) return true;
  if (DIR* directory = opendir(folder.mString)) {
    closedir(directory);
    return true;
  }
  if (errno == ENOENT || errno == ENOTDIR) return true;
  perror("RemoveFilesRecursively: open dir");
  return false;
}

}  // namespace

bool SettingsManager::DeleteDomainStorage(const SimpleString& domain) {
  // An empty domain would name the local storage root itself, ".." its
  // parent: such a domain never reaches the disk.
  if (!CanNameSiteFolder(domain)) return false;
  const SimpleString parent = Join(mBaseDirectory, kSharedObjectsDirectory);
  if (IsLinkNotWalked(parent)) return false;
  if (strcmp(parent.mString, mLocalStorageDirectory.mString) != 0 &&
      IsLinkNotWalked(mLocalStorageDirectory)) {
    return false;
  }
  return mFileManager->RemoveFileAtPath(Join(mLocalStorageDirectory, domain.mString));
}

bool SettingsManager::RemoveDomainInformation(const SimpleString& domain, bool remove_settings,
                                              bool remove_local_storage) {
  bool result = true;
  if (remove_local_storage && !IsMasterDomain(domain)) result = DeleteDomainStorage(domain);
  // A site whose storage could not go keeps its settings and its listing.
  if (!remove_settings || !result) return result;
  if (!DeleteDomainSettingsFile(domain, false)) return false;
  if (IsMasterDomain(domain)) return true;
  // Forgotten: added again, the site starts from its defaults, and reading
  // it meanwhile writes no file back.
  ReplaceCachedSettings(domain, new SettingsMap);
  FileStateOf(domain).identity = FileIdentity();

  SDIVector* domains = GetDomains();
  if (domains == nullptr) return false;
  // Only the latest entry of a domain listed twice goes.
  for (uint32_t i = domains->mCount; i-- > 0;) {
    const auto* site = static_cast<const SettingDataItem*>(domains->mElements[i]);
    if (strcmp(site->mName.mString, domain.mString) == 0) {
      domains->removeElementAtIndex(i);
      break;
    }
  }
  const SettingDataItem registry(kDomainsKey, kSettingsDataTypeArray, domains);
  return SetSetting(&registry, kDomainsKey, MasterDomain());
}

bool SettingsManager::RemoveAllSettingsAndOrLocalStorage(bool remove_settings,
                                                         bool remove_local_storage) {
  bool settings_removed = true;
  if (remove_settings) {
    // Everything in the system folder but the master file, which is
    // replaced afterwards with the global settings and an empty registry:
    // if that write fails, the old master stays.
    const SimpleString system_directory = SystemDirectory();
    std::unique_ptr<SortableStringVector> listing(
        mFileManager->CreateNewListOfDirectoryContents(system_directory));
    for (uint32_t i = 0; listing != nullptr && i < listing->mCount; ++i) {
      const auto* name = static_cast<const SimpleString*>(listing->mElements[i]);
      if (strcmp(name->mString, kSettingsFileName) == 0) continue;
      settings_removed =
          mFileManager->RemoveFileAtPath(Join(system_directory, name->mString)) && settings_removed;
    }
    // Every site is forgotten, as one removed alone is: added again, it
    // starts from its defaults.
    for (auto it = mDomainSettings.begin(); it != mDomainSettings.end(); ++it) {
      if (IsMasterDomain(it->mKey)) continue;
      // Pointers into the old map may still be held: it is kept, not freed.
      mRetiredSettings.push_back(it->mValue);
      it->mValue = new SettingsMap;
      FileStateOf(it->mKey).identity = FileIdentity();
    }
    const SDIVector empty;
    const SettingDataItem registry(kDomainsKey, kSettingsDataTypeArray, &empty);
    settings_removed = SetSetting(&registry, kDomainsKey, MasterDomain()) && settings_removed;
    // A registration of the player's met meanwhile would be kept by the
    // write; delete all leaves none.
    if (settings_removed && !SiteNames().empty()) {
      settings_removed = SetSetting(&registry, kDomainsKey, MasterDomain());
    }
  }

  bool storage_removed = true;
  if (remove_local_storage) {
    // Every entry below "#SharedObjects", not only the root in use.
    const SimpleString parent = Join(mBaseDirectory, kSharedObjectsDirectory);
    if (IsLinkNotWalked(parent)) return false;
    std::unique_ptr<SortableStringVector> listing(
        mFileManager->CreateNewListOfDirectoryContents(parent));
    storage_removed = WasListed(parent, listing.get());
    const uint32_t count = listing != nullptr ? listing->mCount : 0;
    for (uint32_t i = 0; i < count; ++i) {
      const auto* name = static_cast<const SimpleString*>(listing->mElements[i]);
      storage_removed =
          mFileManager->RemoveFileAtPath(Join(parent, name->mString)) && storage_removed;
    }
  }
  return settings_removed && storage_removed;
}

bool SettingsManager::RemoveAssetCache() const {
  return mFileManager->RemoveFileAtPath(mFileManager->GetAssetCacheDirectory());
}

}  // namespace SASM
