// The settings manager's removals: a site's local storage, a site with its
// settings and registry entry, everything at once, the asset cache.
//
// Every removal below the store's base directory works relative to folders
// opened without following a link, and the checks that a folder is no link
// are made on the very descriptors the removal then works through: a folder
// swapped for a link between a check and its use cannot lead a removal out
// of the store.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/link_safety.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_folders.h"
#include "store/manager/store_layout.h"

namespace SASM {

bool SettingsManager::DeleteDomainSettingsFile(const SimpleString& domain,
                                               bool only_settings_file) {
  RemovalFailure failure;
  const bool removed = DeleteDomainSettingsFileIn(domain, only_settings_file, &failure);
  NoteRemovalFailure(domain, failure);
  return removed;
}

bool SettingsManager::DeleteDomainSettingsFileIn(const SimpleString& domain,
                                                 bool only_settings_file, RemovalFailure* failure) {
  if (!CanNameSiteFolder(domain)) return false;
  const SimpleString system_path = SystemDirectory();
  const OpenedFolder system = OpenSystemFolder(mBaseDirectory, FolderUse::kAtCallsOnly, failure);
  if (!system.folder.valid()) return system.missing;
  if (IsMasterDomain(domain)) {
    return RemoveTreeIn(system.folder.get(), system_path, layout::kSettingsFileName, failure);
  }
  SimpleString site_folder(layout::kSiteFolderPrefix);
  site_folder.AppendString(domain.mString);
  // The whole folder goes as it is, a link as a link.
  if (!only_settings_file) {
    return RemoveTreeIn(system.folder.get(), system_path, site_folder.mString, failure);
  }
  const SimpleString site_path = SettingsDirectory(domain);
  const OpenedFolder site = OpenStoreFolder(system.folder.get(), site_folder.mString, site_path,
                                            FolderUse::kAtCallsOnly, kSiteLinkLine, failure);
  if (!site.folder.valid()) return site.missing;
  return RemoveTreeIn(site.folder.get(), site_path, layout::kSettingsFileName, failure);
}

bool SettingsManager::DeleteDomainStorage(const SimpleString& domain) {
  RemovalFailure failure;
  const bool removed = DeleteDomainStorageIn(domain, &failure);
  NoteRemovalFailure(domain, failure);
  return removed;
}

bool SettingsManager::DeleteDomainStorageIn(const SimpleString& domain, RemovalFailure* failure) {
  // An empty domain would name the local storage root itself, ".." its
  // parent: such a domain never reaches the disk.
  if (!CanNameSiteFolder(domain)) return false;
  const OpenedFolder root = OpenStorageRoot(failure);
  if (!root.folder.valid()) return root.missing;
  return RemoveTreeIn(root.folder.get(), mLocalStorageDirectory, domain.mString, failure);
}

OpenedFolder SettingsManager::OpenStorageRoot(RemovalFailure* failure) const {
  OpenedFolder base = OpenTrustedFolder(mBaseDirectory, FolderUse::kAtCallsOnly, failure);
  if (!base.folder.valid()) return base;
  const SimpleString shared_path = Join(mBaseDirectory, layout::kSharedObjectsDirectory);
  OpenedFolder shared =
      OpenStoreFolder(base.folder.get(), layout::kSharedObjectsDirectory, shared_path,
                      FolderUse::kAtCallsOnly, kStorageLinkLine, failure);
  if (!shared.folder.valid()) return shared;
  // The root is "#SharedObjects" itself when it holds no folder, else its
  // first folder, found at start.
  const size_t shared_length = strlen(shared_path.mString);
  const char* root_name = mLocalStorageDirectory.mString + shared_length;
  if (strncmp(mLocalStorageDirectory.mString, shared_path.mString, shared_length) != 0 ||
      (*root_name != '\0' && *root_name != '/')) {
    return OpenedFolder();
  }
  if (*root_name == '\0') return shared;
  return OpenStoreFolder(shared.folder.get(), root_name + 1, mLocalStorageDirectory,
                         FolderUse::kAtCallsOnly, kStorageLinkLine, failure);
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
  if (WriteRegistry(RegistryRule::kMerge)) return true;
  // The site's files went, but it stays listed: the removal did not
  // finish, for the reason its write gave.
  if (!mRemovalFailed) {
    mRemovalFailed = true;
    mRemovalFailure = {domain.mString, SystemDirectory().mString, mWriteError, true};
  }
  return false;
}

bool SettingsManager::RemoveAllSettingsAndOrLocalStorage(bool remove_settings,
                                                         bool remove_local_storage) {
  RemovalFailure failure;
  bool settings_removed = true;
  if (remove_settings) {
    // Everything in the system folder but what KeptByDeleteAll keeps. The
    // master file is replaced afterwards with the global settings and an
    // empty registry: if that write fails, the old master stays. A system
    // folder that cannot be listed leaves nothing to remove here; the
    // master's write then says what is wrong.
    const SimpleString system_path = SystemDirectory();
    // A link on the way is refused, and told.
    const OpenedFolder system =
        OpenSystemFolder(mBaseDirectory, FolderUse::kList, &failure, /*quiet=*/true);
    if (failure.link) settings_removed = false;
    std::vector<std::string> names;
    if (system.folder.valid()) ListFolder(system.folder.get(), &names);
    for (const std::string& name : names) {
      if (KeptByDeleteAll(name)) continue;
      settings_removed = RemoveTreeIn(system.folder.get(), system_path, name.c_str(), &failure) &&
                         settings_removed;
    }
    ForgetAllSites();
    // Replaced, not merged: a registration of the player's met meanwhile
    // would be kept by a merge, and delete all leaves none.
    settings_removed = WriteRegistry(RegistryRule::kReplace) && settings_removed;
  }

  bool storage_removed = true;
  if (remove_local_storage) {
    storage_removed = RemoveAllLocalStorage(&failure);
  }
  NoteRemovalFailure("", failure);
  return settings_removed && storage_removed;
}

bool SettingsManager::RemoveAllLocalStorage(RemovalFailure* failure) {
  // Every entry below "#SharedObjects", not only the root in use, listed
  // and removed through the one descriptor that was checked to be no
  // link.
  const OpenedFolder base = OpenTrustedFolder(mBaseDirectory, FolderUse::kAtCallsOnly, failure);
  if (!base.folder.valid()) return base.missing;
  const SimpleString shared_path = Join(mBaseDirectory, layout::kSharedObjectsDirectory);
  const OpenedFolder shared =
      OpenStoreFolder(base.folder.get(), layout::kSharedObjectsDirectory, shared_path,
                      FolderUse::kList, kStorageLinkLine, failure);
  if (!shared.folder.valid()) return shared.missing;
  bool removed = true;
  std::vector<std::string> names;
  if (!ListFolder(shared.folder.get(), &names)) {
    failure->Note(shared_path.mString, errno);
    perror("RemoveFilesRecursively: open dir");
    removed = false;
  }
  for (const std::string& name : names) {
    removed = RemoveTreeIn(shared.folder.get(), shared_path, name.c_str(), failure) && removed;
  }
  return removed;
}

void SettingsManager::NoteRemovalFailure(const SimpleString& site, const RemovalFailure& failure) {
  if (!failure.failed || mRemovalFailed) return;
  mRemovalFailed = true;
  mRemovalFailure = {site.mString, failure.path, failure.error};
  if (failure.link) mRemovalFailure.link = failure.path;
}

bool SettingsManager::TakeRemovalFailure(StoreFailure* failure) {
  const bool failed = mRemovalFailed;
  if (failure != nullptr) *failure = failed ? mRemovalFailure : StoreFailure();
  mRemovalFailed = false;
  mRemovalFailure = StoreFailure();
  return failed;
}

bool SettingsManager::RemoveAssetCache() {
  // The way to the cache is followed; the cache itself, when it is a link,
  // is neither removed nor removed through.
  const std::string cache = mFileManager->GetAssetCacheDirectory().mString;
  const size_t slash = cache.rfind('/');
  if (slash != std::string::npos && slash > 0 && slash + 1 < cache.size()) {
    const Descriptor parent =
        OpenFolder(cache.substr(0, slash).c_str(), LastLink::kFollow, FolderUse::kAtCallsOnly);
    if (parent.valid() && EntryIsLink(parent.get(), cache.c_str() + slash + 1)) {
      fprintf(stderr, "%s: %s\n", kStoreFolderLinkLine, cache.c_str());
      RemovalFailure failure;
      failure.NoteLink(cache);
      NoteRemovalFailure("", failure);
      return false;
    }
  }
  return mFileManager->RemoveFileAtPath(mFileManager->GetAssetCacheDirectory());
}

}  // namespace SASM
