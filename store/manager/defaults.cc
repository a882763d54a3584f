// The settings manager's defaults and the registration of sites.
#include <array>
#include <cstring>

#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"

namespace SASM {

namespace {

constexpr double kFallbackLimit = 100.0;
constexpr bool kFallbackAlways = false;

SettingDataItem Boolean(const char* name, bool value) {
  return SettingDataItem(name, kSettingsDataTypeBoolean, &value);
}

SettingDataItem Number(const char* name, double value) {
  return SettingDataItem(name, kSettingsDataTypeNumber, &value);
}

SettingDataItem EmptyArray(const char* name) {
  const SDIVector empty;
  return SettingDataItem(name, kSettingsDataTypeArray, &empty);
}

// The master defaults, in the order they are filled in; that order decides
// where each key lands within its bucket of the master file. Built on first
// use, so that no other static initialiser can see it empty.
const std::array<SettingDataItem, 10>& MasterDefaults() {
  static const std::array<SettingDataItem, 10> table = {
      Boolean(keys::kDefaultAlways, false),
      Boolean(keys::kCrossDomainAlways, true),
      Boolean(keys::kCrossDomainAllow, false),
      EmptyArray(keys::kTrustedPaths),
      Number(keys::kDefaultLimit, 100.0),
      Boolean(keys::kAllowThirdPartyAccess, true),
      Number(keys::kSecureCrossDomainCacheSize, -1.0),
      Boolean(keys::kDisallowPeerUplink, false),
      Boolean(keys::kAutoUpdateDisabled, false),
      Number(keys::kAutoUpdateInterval, 14.0),
  };
  return table;
}

// A master value of the expected type, else the fallback. The player could
// have stored either key with another type; its bytes then mean nothing.
double NumberOrFallback(const SettingDataItem* item, double fallback) {
  if (item == nullptr || item->mType != kSettingsDataTypeNumber) return fallback;
  return item->mData.number;
}

bool BooleanOrFallback(const SettingDataItem* item, bool fallback) {
  if (item == nullptr || item->mType != kSettingsDataTypeBoolean) return fallback;
  unsigned char byte;
  memcpy(&byte, &item->mData.boolean, 1);
  return byte != 0;
}

}  // namespace

bool SettingsManager::WriteOrUpdateDefaultMasterSettings() {
  const SimpleString& master = MasterDomain();
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(master);
  for (const SettingDataItem& item : MasterDefaults()) {
    if (!HasSetting(item.mName, master)) settings->insert(item.mName, item);
  }
  return SynchronizeSettingsForDomain(master);
}

bool SettingsManager::WriteOrUpdateSettingsForDomain(const SimpleString& domain) {
  const CacheScope scope(this);
  SettingsMap* settings = LoadedSettings(domain);
  const SimpleString& master = MasterDomain();
  const double limit = NumberOrFallback(GetSetting(keys::kDefaultLimit, master), kFallbackLimit);
  const bool always = BooleanOrFallback(GetSetting(keys::kDefaultAlways, master), kFallbackAlways);
  // Formed on each call: two of them follow the master's current values.
  const SettingDataItem site_defaults[] = {
      Boolean(keys::kAllow, false),      Boolean(keys::kAlways, always),
      Number(keys::kLimit, limit),       Boolean(keys::kPeerAllow, false),
      Boolean(keys::kPeerAlways, false),
  };
  for (const SettingDataItem& item : site_defaults) {
    if (!HasSetting(item.mName, domain)) settings->insert(item.mName, item);
  }
  return SynchronizeSettingsForDomain(domain);
}

bool SettingsManager::AddDomainWithDefaultSettings(const SimpleString& domain) {
  // The global settings are no site.
  if (IsMasterDomain(domain)) return false;
  const CacheScope scope(this);
  SDIVector* domains = GetDomains();
  if (domains == nullptr) return false;
  uint32_t first = domains->mCount;
  bool repeated = false;
  for (uint32_t i = domains->mCount; i-- > 0;) {
    if (strcmp(domains->itemAt(i)->mName.mString, domain.mString) != 0) continue;
    if (first != domains->mCount) {
      // Listed twice (by the player): the later entry goes.
      domains->removeElementAtIndex(first);
      repeated = true;
    }
    first = i;
  }
  if (first != domains->mCount) {
    if (!repeated) return true;
    mRegistryEdits.push_back(AddSiteEdit(*domains->itemAt(first)));
    return WriteRegistry(RegistryRule::kMerge);
  }
  // Not listed, so nothing the panel holds of it is the site's now: it
  // starts from its file as it is, or from its defaults.
  ForgetCachedSite(domain);
  if (!WriteOrUpdateSettingsForDomain(domain)) return false;
  domains = GetDomains();
  if (domains == nullptr) return false;
  const bool listed = true;
  const SettingDataItem entry(domain, kSettingsDataTypeBoolean, &listed);
  domains->addElement(&entry);
  mRegistryEdits.push_back(AddSiteEdit(entry));
  return WriteRegistry(RegistryRule::kMerge);
}

}  // namespace SASM
