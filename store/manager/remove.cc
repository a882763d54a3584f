// The settings manager's removals: a site's local storage, a site with its
// settings and registry entry, everything at once, the asset cache.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/file_manager.h"
#include "platform/link_safety.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

// Nothing is removed through a link at the top of local storage: what lies
// behind it is outside the store. Says so in one line.
bool IsLinkNotWalked(const SimpleString& path) {
  if (!IsLink(path.mString)) return false;
  fprintf(stderr,
          "SMSettingsManager: Local storage folder is a link, nothing removed through it: %s\n",
          path.mString);
  return true;
}

}  // namespace

bool SettingsManager::DeleteDomainSettingsFile(const SimpleString& domain,
                                               bool only_settings_file) {
  if (!CanNameSiteFolder(domain)) return false;
  const SimpleString path = IsMasterDomain(domain) || only_settings_file
                                ? SettingsFilePath(domain)
                                : SettingsDirectory(domain);
  return mFileManager->RemoveFileAtPath(path);
}

bool SettingsManager::DeleteDomainStorage(const SimpleString& domain) {
  // An empty domain would name the local storage root itself, ".." its
  // parent: such a domain never reaches the disk.
  if (!CanNameSiteFolder(domain)) return false;
  const SimpleString parent = Join(mBaseDirectory, layout::kSharedObjectsDirectory);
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
  if (!ForgetSite(domain)) return false;
  // Merged: sites the player registered meanwhile stay.
  return WriteRegistry(RegistryRule::kMerge);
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
      const SimpleString* name = listing->stringAt(i);
      if (strcmp(name->mString, layout::kSettingsFileName) == 0) continue;
      settings_removed =
          mFileManager->RemoveFileAtPath(Join(system_directory, name->mString)) && settings_removed;
    }
    ForgetAllSites();
    // Replaced, not merged: a registration of the player's met meanwhile
    // would be kept by a merge, and delete all leaves none.
    settings_removed = WriteRegistry(RegistryRule::kReplace) && settings_removed;
  }

  bool storage_removed = true;
  if (remove_local_storage) {
    // Every entry below "#SharedObjects", not only the root in use.
    const SimpleString parent = Join(mBaseDirectory, layout::kSharedObjectsDirectory);
    if (IsLinkNotWalked(parent)) return false;
    const FolderListing listing = ListFolderForRemoval(*mFileManager, parent);
    storage_removed = listing.complete;
    for (uint32_t i = 0; i < listing.entries->mCount; ++i) {
      const SimpleString* name = listing.entries->stringAt(i);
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
