// The settings manager's removals: a site's local storage, a site with its
// settings and registry entry, everything at once, the asset cache.
#include <cstring>
#include <memory>

#include "platform/file_manager.h"
#include "store/manager/settings_manager.h"

namespace SASM {

namespace {

constexpr const char* kDomainsKey = "domains";
constexpr const char* kSharedObjectsDirectory = "#SharedObjects";

}  // namespace

bool SettingsManager::DeleteDomainStorage(const SimpleString& domain) {
  // An empty domain would name the local storage root itself, ".." its
  // parent: such a domain never reaches the disk.
  if (!CanNameDirectory(domain)) return false;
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
    const SimpleString system_directory = SystemDirectory();
    settings_removed = mFileManager->RemoveFileAtPath(system_directory);
    mFileManager->CreateDirectoryAtPath(system_directory, ".");
    // The global settings stay in memory and go back to disk with an empty
    // registry.
    const SDIVector empty;
    const SettingDataItem registry(kDomainsKey, kSettingsDataTypeArray, &empty);
    SetSetting(&registry, kDomainsKey, MasterDomain());
    SynchronizeSettingsForDomain(MasterDomain());
  }

  bool storage_removed = true;
  if (remove_local_storage) {
    // Every entry below "#SharedObjects", not only the root in use.
    const SimpleString parent = Join(mBaseDirectory, kSharedObjectsDirectory);
    std::unique_ptr<SortableStringVector> listing(
        mFileManager->CreateNewListOfDirectoryContents(parent));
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
