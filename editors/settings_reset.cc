#include "editors/settings_reset.h"

#include <cstring>
#include <unordered_set>
#include <utility>

#include "store/core/simple_string.h"
#include "store/manager/settings_manager.h"

namespace {

using SASM::SettingDataItem;

bool SameSettings(const std::vector<SettingDataItem>& a, const std::vector<SettingDataItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameSetting(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

bool SameSetting(const SettingDataItem& a, const SettingDataItem& b) {
  if (a.mType != b.mType) return false;
  switch (a.mType) {
    case SASM::kSettingsDataTypeNumber:
      // Bit for bit: the value written back must be the one read.
      return memcmp(&a.mData.number, &b.mData.number, sizeof(double)) == 0;
    case SASM::kSettingsDataTypeBoolean:
      return a.mData.boolean == b.mData.boolean;
    case SASM::kSettingsDataTypeString:
      return strcmp(a.mData.string->mString, b.mData.string->mString) == 0;
    default:
      // Arrays and foreign types: never the keys of a permission.
      return false;
  }
}

SettingsReset::SettingsReset(SASM::SettingsManager* store, const char* global_key,
                             std::vector<const char*> site_keys)
    : mStore(store), mGlobalKey(global_key), mSiteKeys(std::move(site_keys)) {
  const SASM::SimpleString key(global_key);
  if (const SettingDataItem* global =
          mStore->GetSetting(key, SASM::SettingsManager::MasterDomain())) {
    mGlobalBefore.push_back(*global);
  }
  for (const std::string& domain : mStore->SiteNames()) {
    Site site{domain, {}, {}};
    if (Read(domain, &site.before)) mSites.push_back(std::move(site));
  }
}

bool SettingsReset::Read(const std::string& domain, std::vector<SettingDataItem>* items) const {
  items->clear();
  for (const char* key : mSiteKeys) {
    const SettingDataItem* item =
        mStore->GetSetting(SASM::SimpleString(key), SASM::SimpleString(domain.c_str()));
    if (item == nullptr) return false;
    items->push_back(*item);
  }
  return true;
}

size_t SettingsReset::KeepChangedSites() {
  std::vector<Site> changed;
  for (Site& site : mSites) {
    if (Read(site.domain, &site.after) && !SameSettings(site.before, site.after)) {
      changed.push_back(std::move(site));
    }
  }
  mSites = std::move(changed);
  return mSites.size();
}

bool SettingsReset::UndoGlobal() {
  if (mGlobalBefore.empty()) return true;
  return mStore->SetSetting(&mGlobalBefore[0], SASM::SimpleString(mGlobalKey.c_str()),
                            SASM::SettingsManager::MasterDomain());
}

std::vector<SASM::SiteChange> SettingsReset::SiteChangesBack() const {
  const std::vector<std::string> names = mStore->SiteNames();
  const std::unordered_set<std::string> listed(names.begin(), names.end());
  std::vector<SASM::SiteChange> changes;
  for (const Site& site : mSites) {
    std::vector<SettingDataItem> now;
    if (listed.count(site.domain) == 0 || !Read(site.domain, &now) ||
        !SameSettings(now, site.after))
      continue;
    changes.push_back({site.domain, site.before});
  }
  return changes;
}

bool SettingsReset::Undo() {
  const bool global = UndoGlobal();
  const auto batch = mStore->StartBatch(SiteChangesBack());
  return mStore->RunBatch(batch.get()) && global;
}
