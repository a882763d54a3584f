// The settings cache beyond loading: the per-file state of each domain,
// maps replaced and released, sites forgotten, and the sites the registry
// lists as the panel walks them.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "store/manager/registry_merge.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"

namespace SASM {

SettingsManager::FileState& SettingsManager::FileStateOf(const SimpleString& domain) {
  auto found = mFileStates.find(domain);
  if (found == mFileStates.end()) found = mFileStates.insert(domain, FileState());
  return found->mValue;
}

void SettingsManager::ReplaceCachedSettings(const SimpleString& domain, SettingsMap* settings) {
  auto found = mDomainSettings.find(domain);
  if (found == mDomainSettings.end()) {
    mDomainSettings.insert(domain, settings);
    return;
  }
  // Pointers into the old map may still be held: it is kept, not freed.
  mRetiredSettings.push_back(found->mValue);
  found->mValue = settings;
}

void SettingsManager::ReleaseRetiredSettings() {
  for (SettingsMap* map : mRetiredSettings) delete map;
  mRetiredSettings.clear();
  mRetiredSettings.shrink_to_fit();
}

void SettingsManager::ForgetCachedSite(const SimpleString& domain) {
  // Nothing the panel held of it is the site's any more, and reading it
  // meanwhile writes no file back.
  ReplaceCachedSettings(domain, new SettingsMap);
  FileState& state = FileStateOf(domain);
  state.identity = FileIdentity();
  state.unreadable = false;
  if (!state.forgotten) ++mForgottenSites;
  state.forgotten = true;
  state.forgotten_at = ++mForgetCount;
}

void SettingsManager::Remembered(FileState* state) {
  if (!state->forgotten) return;
  state->forgotten = false;
  --mForgottenSites;
}

bool SettingsManager::ForgottenSince(const SimpleString& domain, uint64_t mark) {
  auto found = mFileStates.find(domain);
  return found != mFileStates.end() && found->mValue.forgotten_at > mark;
}

void SettingsManager::ReadForgottenSite(const SimpleString& domain, FileState* state) {
  struct stat status;
  if (stat(SettingsFilePath(domain).mString, &status) != 0) return;
  // There: read once, whatever it holds. A file that cannot be read
  // leaves the stand-in, and the next write deals with the file.
  LoadedFile file = ReadSettingsFile(SettingsFilePath(domain), false);
  Remembered(state);
  if (file.settings == nullptr) return;
  ReplaceCachedSettings(domain, file.settings);
  state->identity = file.identity;
}

bool SettingsManager::SiteCouldNotBeRead(const SimpleString& domain) {
  EnsureSettingsAreLoadedForDomain(domain);
  auto found = mFileStates.find(domain);
  return found != mFileStates.end() && found->mValue.unreadable && !found->mValue.identity.present;
}

bool SettingsManager::ForgetSite(const SimpleString& domain) {
  ForgetCachedSite(domain);
  SDIVector* domains = GetDomains();
  if (domains == nullptr) return false;
  // Every entry of a domain listed twice goes: the user wants it gone.
  for (uint32_t i = domains->mCount; i-- > 0;) {
    if (strcmp(domains->itemAt(i)->mName.mString, domain.mString) == 0) {
      domains->removeElementAtIndex(i);
    }
  }
  mRegistryEdits.push_back(RemoveSiteEdit(domain.mString));
  return true;
}

void SettingsManager::ForgetAllSites() {
  // Replacing a cached map adds no entry to the table: the walk stays valid.
  for (auto it = mDomainSettings.begin(); it != mDomainSettings.end(); ++it) {
    if (!IsMasterDomain(it->mKey)) ForgetCachedSite(it->mKey);
  }
  const SDIVector empty;
  const SettingDataItem registry(keys::kDomains, kSettingsDataTypeArray, &empty);
  EnsureSettingsAreLoadedForDomain(MasterDomain())->insert(registry.mName, registry);
}

std::vector<std::string> SettingsManager::SiteNames() {
  auto master = mDomainSettings.find(MasterDomain());
  if (master == mDomainSettings.end()) return {};
  auto registry = master->mValue->find(keys::kDomains);
  if (registry == master->mValue->end() || registry->mValue.mType != kSettingsDataTypeArray) {
    return {};
  }
  std::vector<std::string> names = NamesOf(*registry->mValue.mData.array);
  // An entry named like the master domain (the player's, or met in a
  // merge) is no site: a walk over the sites never writes into the global
  // settings. It stays in the registry, and so in the file.
  names.erase(std::remove(names.begin(), names.end(), std::string(MasterDomain().mString)),
              names.end());
  return names;
}

std::vector<SimpleString> SettingsManager::SiteDomains() {
  std::vector<SimpleString> domains;
  const SDIVector* registry = GetDomains();
  if (registry == nullptr) return domains;
  domains.reserve(registry->mCount);
  for (uint32_t i = 0; i < registry->mCount; ++i) {
    const SimpleString& name = registry->itemAt(i)->mName;
    // As in SiteNames: an entry named like the master domain is no site.
    if (!IsMasterDomain(name)) domains.push_back(name);
  }
  return domains;
}

}  // namespace SASM
