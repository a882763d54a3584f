// The settings manager catching up with what another writer (the player, a
// second panel) put on disk while nothing was being written here: a file
// whose identity changed is read again and replaces the cached map. Nothing
// is ever written, set aside or created on the way.
#include <sys/stat.h>

#include <string>

#include "platform/link_safety.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

// A master map the panel can show: one with a registry. A file without one
// is left to the next write, which completes it.
bool HasRegistry(const SettingsMap& settings) {
  auto registry = settings.find(keys::kDomains);
  return registry != settings.end() && registry->mValue.mType == kSettingsDataTypeArray;
}

}  // namespace

SimpleString SettingsManager::MasterSettingsFolder() const { return SystemDirectory(); }

bool SettingsManager::ReloadDomainFile(const SimpleString& domain, const FileIdentity& on_disk) {
  FileState& state = FileStateOf(domain);
  if (!on_disk.present || on_disk.SameFileAs(state.identity)) return false;
  // Seen there a moment ago: missing now, the player is rewriting it.
  LoadedFile fresh = ReadSettingsFile(SettingsFilePath(domain), true);
  if (fresh.settings == nullptr) return false;
  if (IsMasterDomain(domain) && !HasRegistry(*fresh.settings)) {
    delete fresh.settings;
    return false;
  }
  ReplaceCachedSettings(domain, fresh.settings);
  state.identity = fresh.identity;
  Remembered(&state);
  if (IsMasterDomain(domain)) {
    // Memory is the file again: no edit of the lists is left to make on it.
    ForgetListEdits();
    // A master replaced may come with its whole folder replaced: the sites
    // are loaded in the folder its path leads to now.
    DropSystemFolderForLoading();
    // Loaded on first use, a site without a file would get one written.
    LoadListedSitesWithoutWriting();
  }
  return true;
}

void SettingsManager::LoadListedSitesWithoutWriting() {
  for (const std::string& name : SiteNames()) {
    const SimpleString site(name.c_str());
    if (!CanNameSiteFolder(site) || LoadedEntry(site) != nullptr) continue;
    LoadedFile file = ReadSettingsFile(SettingsFilePath(site), false);
    CacheNewSettings(site, file.settings != nullptr ? file.settings : new SettingsMap);
    FileState& state = FileStateOf(site);
    state.identity = file.settings != nullptr ? file.identity : FileIdentity();
    state.unreadable = file.not_now;
  }
}

bool SettingsManager::ReloadMasterIfChanged() {
  const CacheScope scope(this);
  const SimpleString& master = MasterDomain();
  // Never loaded: the first use loads it anyway.
  if (LoadedEntry(master) == nullptr) return false;
  struct stat status;
  FileIdentity on_disk;
  // Followed like the writes follow it: the master's folder is the store's.
  if (stat(SettingsFilePath(master).mString, &status) == 0) on_disk = IdentityOf(status);
  return ReloadDomainFile(master, on_disk);
}

std::vector<std::string> SettingsManager::ReloadChangedSites(
    const std::vector<std::string>& sites) {
  const CacheScope scope(this);
  std::vector<std::string> changed;
  const Descriptor system = OpenFolder(SystemDirectory().mString, LastLink::kFollow);
  if (!system.valid()) return changed;
  std::string folder;
  std::string file;
  for (const std::string& name : sites) {
    const SimpleString site(name.c_str());
    if (IsMasterDomain(site) || !CanNameSiteFolder(site)) continue;
    if (LoadedEntry(site) == nullptr) continue;
    folder.assign(layout::kSiteFolderPrefix).append(name);
    file.assign(folder).append("/").append(layout::kSettingsFileName);
    // The one status call for a site that did not change. Only the site's
    // own folder could lead elsewhere; what lies behind it is never read
    // (a file reached through a link in its place is another file: it shows
    // as changed and is refused below).
    struct stat status;
    FileIdentity on_disk;
    if (fstatat(system.get(), file.c_str(), &status, 0) == 0) on_disk = IdentityOf(status);
    if (!on_disk.present || on_disk.SameFileAs(FileStateOf(site).identity)) continue;
    struct stat folder_status;
    if (!EntryStatus(system.get(), folder.c_str(), &folder_status) ||
        !S_ISDIR(folder_status.st_mode)) {
      continue;
    }
    if (ReloadDomainFile(site, on_disk)) changed.push_back(name);
  }
  return changed;
}

}  // namespace SASM
