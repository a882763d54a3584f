#include "editors/settings_reset.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "store/core/simple_string.h"
#include "store/manager/settings_manager.h"

namespace {

using SASM::SettingDataItem;

// True when the `count` items from `a` hold what those from `b` hold.
bool SameSettings(const SettingDataItem* a, const SettingDataItem* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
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
    : mStore(store),
      mForgetMark(store->ForgetMark()),
      mGlobalKey(global_key),
      mSiteKeys(std::move(site_keys)) {
  for (const char* key : mSiteKeys) mSiteKeyNames.push_back(SASM::SimpleString::SharedOrCopy(key));
  const SASM::SimpleString key(global_key);
  if (const SettingDataItem* global =
          mStore->GetSetting(key, SASM::SettingsManager::MasterDomain())) {
    mGlobalBefore.push_back(*global);
  }
  // Sized once: a change of every site records every site, and lists
  // that grow by doubling would hold half again as much at their peak.
  const std::vector<SASM::SimpleString> sites = mStore->SiteDomains();
  mDomains.reserve(sites.size());
  mBefore.reserve(sites.size() * mSiteKeys.size());
  for (const SASM::SimpleString& domain : sites) {
    if (Read(domain, &mBefore)) mDomains.push_back(domain);
  }
}

bool SettingsReset::Read(const SASM::SimpleString& domain,
                         std::vector<SettingDataItem>* items) const {
  const size_t start = items->size();
  for (const SASM::SimpleString& key : mSiteKeyNames) {
    const SettingDataItem* item = mStore->PeekSetting(key, domain);
    if (item == nullptr) {
      items->resize(start);
      return false;
    }
    items->push_back(*item);
  }
  return true;
}

size_t SettingsReset::KeepChangedSites() {
  const size_t keys = mSiteKeys.size();
  // Sized once for every site, then cut to those kept: lists that grew
  // by doubling would hold up to twice as much at their peak.
  std::vector<SASM::SimpleString> domains;
  std::vector<SettingDataItem> before, after;
  domains.reserve(mDomains.size());
  before.reserve(mBefore.size());
  after.reserve(mBefore.size() + keys);
  for (size_t i = 0; i < mDomains.size(); ++i) {
    const size_t mark = after.size();
    if (!Read(mDomains[i], &after)) continue;
    if (SameSettings(&mBefore[i * keys], &after[mark], keys)) {
      after.resize(mark);
      continue;
    }
    domains.push_back(mDomains[i]);
    before.insert(before.end(), mBefore.begin() + i * keys, mBefore.begin() + (i + 1) * keys);
  }
  // Cut only when most of the room went unused: a cut copies the lists.
  const auto cut = [](auto& list) {
    if (list.size() < list.capacity() / 2) list.shrink_to_fit();
  };
  cut(domains);
  cut(before);
  cut(after);
  mDomains = std::move(domains);
  mBefore = std::move(before);
  mAfter = std::move(after);
  return mDomains.size();
}

bool SettingsReset::UndoGlobal() {
  if (mGlobalBefore.empty()) return true;
  return mStore->SetSetting(&mGlobalBefore[0], SASM::SimpleString(mGlobalKey.c_str()),
                            SASM::SettingsManager::MasterDomain());
}

std::vector<SASM::SiteChange> SettingsReset::SiteChangesBack() const {
  const std::vector<SASM::SimpleString> sites = mStore->SiteDomains();
  std::unordered_set<std::string_view> listed;
  for (const SASM::SimpleString& site : sites) listed.insert(site.mString);
  const size_t keys = mSiteKeys.size();
  std::vector<SASM::SiteChange> changes;
  std::vector<SettingDataItem> now;
  for (size_t i = 0; i < mDomains.size(); ++i) {
    now.clear();
    if (listed.count(mDomains[i].mString) == 0 ||
        mStore->ForgottenSince(mDomains[i], mForgetMark) || !Read(mDomains[i], &now) ||
        !SameSettings(now.data(), &mAfter[i * keys], keys))
      continue;
    changes.push_back(
        {mDomains[i].mString, std::vector<SettingDataItem>(mBefore.begin() + i * keys,
                                                           mBefore.begin() + (i + 1) * keys)});
  }
  return changes;
}

SASM::GlobalChange SettingsReset::UndoChange() const {
  SASM::GlobalChange change;
  change.undo = true;
  change.has_global = !mGlobalBefore.empty();
  if (change.has_global) change.global = mGlobalBefore[0];
  for (SASM::SiteChange& site : SiteChangesBack()) {
    change.site_changes.emplace_back(std::move(site.domain), std::move(site.items));
  }
  return change;
}
