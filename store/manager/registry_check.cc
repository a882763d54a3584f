// The registry check: each listed site's file looked for, one status call
// each relative to the open system folder, and an entry without one
// dropped; for the whole registry at once, or entry by entry as the sites
// are read after the window shows.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/file_manager.h"
#include "platform/link_safety.h"
#include "store/manager/registry_merge.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

bool SettingsManager::ListedSiteHasFile(const SimpleString& site) {
  // No site, but the player's entry: it stays, in memory and in the file.
  if (IsMasterDomain(site)) return true;
  // A name that cannot be a directory has no settings file on disk.
  if (!CanNameSiteFolder(site)) return false;
  // Every site's file is sized relative to the open system directory: one
  // status call each, without walking the whole path down again.
  const int system = SystemFolderForLoading();
  if (system < 0) return mFileManager->SizeOfFileAtPath(SettingsFilePath(site)) != 0;
  std::string relative;
  relative.assign(layout::kSiteFolderPrefix)
      .append(site.mString)
      .append("/")
      .append(layout::kSettingsFileName);
  struct stat status;
  if (!EntryStatus(system, relative.c_str(), &status)) {
    // Only a file that is not there drops the entry: one that cannot be
    // reached now (a folder without permission, an input error) is still
    // the site's.
    return errno != ENOENT && errno != ENOTDIR;
  }
  // Not a file at all; sized as a tree, as any path is.
  if (S_ISDIR(status.st_mode)) return mFileManager->SizeOfFileAtPath(SettingsFilePath(site)) != 0;
  return status.st_size != 0;
}

void SettingsManager::DropListedSite(SDIVector* domains, uint32_t index) {
  // Not the user's removal: a file written by another writer meanwhile
  // keeps the entry (the player may be about to write the site's file).
  // Added again, the site is the user's addition, at the end.
  mRegistryEdits.push_back(DroppedSiteEdit(domains->itemAt(index)->mName.mString));
  domains->removeElementAtIndex(index);
}

void SettingsManager::VerifyDomainsList() {
  mSitesChecked = true;
  SDIVector* domains = GetDomains();
  if (domains == nullptr) return;
  for (uint32_t i = domains->mCount; i-- > 0;) {
    if (!ListedSiteHasFile(domains->itemAt(i)->mName)) DropListedSite(domains, i);
  }
}

bool SettingsManager::CheckAndLoadListedSite(uint32_t* position) {
  SDIVector* domains = GetDomains();
  if (domains == nullptr || *position >= domains->mCount) return false;
  // The check already made for the whole registry is not made again.
  if (!mSitesChecked && !ListedSiteHasFile(domains->itemAt(*position)->mName)) {
    DropListedSite(domains, *position);
    return true;
  }
  // A copy: loading may write, and a write may read the registry again.
  const SimpleString site = domains->itemAt(*position)->mName;
  ++*position;
  if (IsMasterDomain(site)) return true;
  // Loaded as a look loads it: no pointer is handed out, so the site is
  // kept as a record when it can be.
  const CacheScope scope(this);
  LoadedSettings(site);
  return true;
}

}  // namespace SASM
