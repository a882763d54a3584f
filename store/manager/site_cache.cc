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
#include "store/manager/site_record.h"

namespace SASM {

SettingsManager::FileState& SettingsManager::FileStateOf(const SimpleString& domain) {
  auto found = mDomainSettings.find(domain);
  if (found == mDomainSettings.end()) found = mDomainSettings.insert(domain, CachedSettings());
  return found->mValue.file;
}

namespace {

// The flags of a cached site's record.
constexpr uint8_t kPinned = 1;   // a pointer into its map was handed out
constexpr uint8_t kPending = 2;  // listed in mPendingSites
constexpr uint8_t kLoaded = 4;   // the map or the record holds its settings

}  // namespace

SettingsManager::CachedSettings* SettingsManager::LoadedEntry(const SimpleString& domain) {
  auto found = mDomainSettings.find(domain);
  if (found == mDomainSettings.end() || (found->mValue.record.flags & kLoaded) == 0) return nullptr;
  return &found->mValue;
}

void SettingsManager::ReplaceCachedSettings(const SimpleString& domain, SettingsMap* settings) {
  CachedSettings* entry = LoadedEntry(domain);
  if (entry == nullptr) {
    CacheNewSettings(domain, settings);
    return;
  }
  // Pointers into the old map may still be held: it is kept, not freed.
  CachedSettings& cached = *entry;
  if (cached.map != nullptr) mRetiredSettings.push_back(cached.map);
  cached.map = settings;
  // Nothing was handed out of the new map yet.
  cached.record.flags &= static_cast<uint8_t>(~kPinned);
  MarkPending(domain, &cached);
}

void SettingsManager::CacheNewSettings(const SimpleString& domain, SettingsMap* settings) {
  FileStateOf(domain);
  CachedSettings& cached = mDomainSettings.find(domain)->mValue;
  cached.map = settings;
  cached.record.flags = kLoaded;
  MarkPending(domain, &cached);
}

void SettingsManager::UnloadAll() {
  for (auto it = mDomainSettings.begin(); it != mDomainSettings.end(); ++it) {
    CachedSettings& cached = it->mValue;
    if (cached.map != nullptr) mRetiredSettings.push_back(cached.map);
    cached.map = nullptr;
    cached.record = SiteRecord();
  }
  mPendingSites.clear();
  mPinnedSites.clear();
}

void SettingsManager::MarkPending(const SimpleString& domain, CachedSettings* cached) {
  if (IsMasterDomain(domain) || (cached->record.flags & kPending) != 0) return;
  cached->record.flags |= kPending;
  mPendingSites.push_back(SimpleString::SharedOrCopy(domain.mString));
}

SettingsMap* SettingsManager::LoadedSettings(const SimpleString& domain) {
  if (CachedSettings* cached = LoadedEntry(domain)) WholeMap(domain, cached);
  return LoadWholeSettings(domain);
}

SettingsMap* SettingsManager::WholeMap(const SimpleString& domain, CachedSettings* cached) {
  if (cached->map == nullptr) {
    cached->map = SettingsOfRecord(cached->record);
    MarkPending(domain, cached);
  }
  return cached->map;
}

void SettingsManager::Pin(const SimpleString& domain) {
  CachedSettings* cached = LoadedEntry(domain);
  if (cached == nullptr || IsMasterDomain(domain)) return;
  if ((cached->record.flags & kPinned) != 0) return;
  cached->record.flags |= kPinned;
  mPinnedSites.push_back(SimpleString::SharedOrCopy(domain.mString));
}

bool SettingsManager::KeepAsRecord(const SimpleString& domain, CachedSettings* cached) {
  if (cached->map == nullptr) return true;
  if (IsMasterDomain(domain) || (cached->record.flags & kPinned) != 0) return false;
  if (!RecordSettings(*cached->map, &cached->record)) return false;
  delete cached->map;
  cached->map = nullptr;
  return true;
}

void SettingsManager::SettleAsRecord(const SimpleString& domain) {
  CachedSettings* cached = LoadedEntry(domain);
  if (cached == nullptr || !KeepAsRecord(domain, cached)) return;
  // Most often the last one listed: then it leaves the list too.
  if ((cached->record.flags & kPending) != 0 && !mPendingSites.empty() &&
      strcmp(mPendingSites.back().mString, domain.mString) == 0) {
    mPendingSites.pop_back();
    cached->record.flags &= static_cast<uint8_t>(~kPending);
  }
}

void SettingsManager::KeepPendingAsRecords() {
  for (const SimpleString& domain : mPendingSites) {
    auto found = mDomainSettings.find(domain);
    if (found == mDomainSettings.end()) continue;
    found->mValue.record.flags &= static_cast<uint8_t>(~kPending);
    KeepAsRecord(domain, &found->mValue);
  }
  mPendingSites.clear();
  if (mPendingSites.capacity() > 1024) mPendingSites.shrink_to_fit();
}

void SettingsManager::ReleaseRetiredSettings() {
  for (SettingsMap* map : mRetiredSettings) delete map;
  mRetiredSettings.clear();
  mRetiredSettings.shrink_to_fit();
  // No pointer into a site's map is held now: each can be a record again.
  for (const SimpleString& domain : mPinnedSites) {
    auto found = mDomainSettings.find(domain);
    if (found == mDomainSettings.end()) continue;
    found->mValue.record.flags &= static_cast<uint8_t>(~kPinned);
    MarkPending(domain, &found->mValue);
  }
  mPinnedSites.clear();
  mPinnedSites.shrink_to_fit();
  if (mCacheDepth == 0) KeepPendingAsRecords();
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
  auto found = mDomainSettings.find(domain);
  return found != mDomainSettings.end() && found->mValue.file.forgotten_at > mark;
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
  // Loaded already: a record stays one.
  const CachedSettings* cached = LoadedEntry(domain);
  if (cached == nullptr || (mForgottenSites != 0 && cached->file.forgotten)) {
    const CacheScope scope(this);
    LoadedSettings(domain);
  }
  const FileState& state = FileStateOf(domain);
  return state.unreadable && !state.identity.present;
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
    if ((it->mValue.record.flags & kLoaded) != 0 && !IsMasterDomain(it->mKey)) {
      ForgetCachedSite(it->mKey);
    }
  }
  const SDIVector empty;
  const SettingDataItem registry(keys::kDomains, kSettingsDataTypeArray, &empty);
  LoadedSettings(MasterDomain())->insert(registry.mName, registry);
}

std::vector<std::string> SettingsManager::SiteNames() {
  const CachedSettings* master = LoadedEntry(MasterDomain());
  if (master == nullptr) return {};
  const SettingsMap* settings = master->map;
  if (settings == nullptr) return {};
  auto registry = settings->find(keys::kDomains);
  if (registry == settings->end() || registry->mValue.mType != kSettingsDataTypeArray) {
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
