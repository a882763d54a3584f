/*
 * Translates between a storage permission and the number stored for it, and words the space a
 * domain uses. commit and startForSites both take the waiting permission out of the object, turn
 * it into a number with limitFor and pass it to the settings manager; a commit that blocks deletes
 * local storage only after the new limit is saved. The texts for sizes are shared by all objects
 * and loaded by the first one constructed.
 */
#include "settings/storage_setting.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "settings/global_change.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "strings/string_manager.h"

// Null until the first StorageSetting is constructed. The static formatSpaceUsed uses these
// without loading them, so some storage setting must have been made before it is called.
const char* StorageSetting::mNoneString = nullptr;
const char* StorageSetting::mBytesFormat = nullptr;
const char* StorageSetting::mKBFormat = nullptr;
const char* StorageSetting::mMBFormat = nullptr;
const char* StorageSetting::mGBFormat = nullptr;

namespace {

// Limits written for each permission, in kilobytes.
constexpr double kAllowLimit = 100.0;
// Also what getDoubleValue returns for a missing setting, so a stored Block and no limit at all
// look alike to getPermissionState.
constexpr double kBlockLimit = -1.0;
constexpr double kAskLimit = 0.0;
// The one negative limit that allows storage: no limit at all.
constexpr double kUnlimited = -2.0;

constexpr double kKilobyte = 1024.0;
constexpr double kMegabyte = 1048576.0;
constexpr double kGigabyte = 1073741824.0;

}  // namespace

StorageSetting::StorageSetting(char const* key, SASM::SimpleString domain)
    : SettingBase(SASM::SimpleString(key), domain),
      mPermissionState(PermissionSetting::kSettingsPermissionUnknown),
      mIsMasterDomain(strcmp(mDomain.mString, SASM::SettingsManager::MasterDomain().mString) == 0) {
  // mNoneString stands for all five texts: they are loaded together, once.
  if (mNoneString == nullptr) LoadTexts();
}

StorageSetting StorageSetting::siteLimit(SASM::SimpleString domain) {
  return StorageSetting(SASM::keys::kLimit, domain);
}

StorageSetting StorageSetting::globalLimit() {
  return StorageSetting(SASM::keys::kDefaultLimit, SASM::SettingsManager::MasterDomain());
}

// The pointers stay in use after the local StringManager is gone, so the texts must outlive it.
void StorageSetting::LoadTexts() {
  StringManager strings;
  mNoneString = strings.GetString(21200);
  mBytesFormat = strings.GetString(21201);
  mKBFormat = strings.GetString(21202);
  mMBFormat = strings.GetString(21203);
  mGBFormat = strings.GetString(21204);
}

StorageSetting& StorageSetting::setPermissionState(_SettingsPermissionState state) {
  mPermissionState = state;
  return *this;
}

StorageSetting::_SettingsPermissionState StorageSetting::getPermissionState() {
  if (mPermissionState != PermissionSetting::kSettingsPermissionUnknown) return mPermissionState;
  const double limit = getDoubleValue();
  // Unlimited has to be tested before the sign: -2 gives Allow here, while -1 falls through to
  // Block and 100 is Allow by being positive.
  if (limit > 0.0 || limit == kUnlimited) return PermissionSetting::kSettingsPermissionAllow;
  if (limit < 0.0) return PermissionSetting::kSettingsPermissionBlock;
  // Zero, and a stored value that is not a number.
  return PermissionSetting::kSettingsPermissionAsk;
}

// Unknown would come out as 100, the Allow limit, so both callers deal with Unknown themselves.
double StorageSetting::limitFor(_SettingsPermissionState state) {
  if (state == PermissionSetting::kSettingsPermissionBlock) return kBlockLimit;
  if (state == PermissionSetting::kSettingsPermissionAsk) return kAskLimit;
  return kAllowLimit;
}

bool StorageSetting::commit() {
  return commit([](SASM::SettingsBatch* batch, bool) { mSettingsManager->RunBatch(batch); });
}

bool StorageSetting::commit(const BatchRunner& run) {
  const _SettingsPermissionState state = mPermissionState;
  if (state == PermissionSetting::kSettingsPermissionUnknown) return true;
  // Cleared before the write, so a second commit does nothing, even when this save fails;
  // setPermissionState has to be called again to retry.
  mPermissionState = PermissionSetting::kSettingsPermissionUnknown;
  const double limit = limitFor(state);
  // A failed save is the store's record (TakeWriteFailure); the result
  // tells only of data that should have gone and did not.
  const bool block = state == PermissionSetting::kSettingsPermissionBlock;
  // The same number goes out under two keys: for Block, -1 under mName in the master and -1 under
  // kLimit in each site, with the last member asking for the sites' local storage to be removed.
  if (mIsMasterDomain) {
    // The global limit, and every registered site's, made so that a run
    // killed in the middle is finished at the next start.
    return CommitGlobalChange(
        {SASM::SettingDataItem(mName, SASM::kSettingsDataTypeNumber, &limit),
         {SASM::SettingDataItem(SASM::keys::kLimit, SASM::kSettingsDataTypeNumber, &limit)},
         block},
        run);
  }
  // The limit goes first: when Block cannot be saved, the site's local storage is left alone.
  const bool saved = setDoubleValue(limit);
  if (block && saved) return mSettingsManager->RemoveDomainInformation(mDomain, false, true);
  return true;
}

std::unique_ptr<SASM::SettingsBatch> StorageSetting::startForSites(
    std::vector<SASM::SimpleString> sites) {
  const _SettingsPermissionState state = mPermissionState;
  mPermissionState = PermissionSetting::kSettingsPermissionUnknown;
  // Without this, limitFor would turn Unknown into 100 and the batch would allow storage on every
  // site passed in.
  if (state == PermissionSetting::kSettingsPermissionUnknown) sites.clear();
  const double limit = limitFor(state);
  return mSettingsManager->StartBatch(
      std::move(sites), {SASM::SettingDataItem(mName, SASM::kSettingsDataTypeNumber, &limit)});
}

std::unique_ptr<SASM::SettingsBatch> StorageSetting::startStorageRemoval(
    std::vector<SASM::SimpleString> sites) {
  const StorageSetting any = siteLimit();  // the settings manager made
  return mSettingsManager->StartRemovalBatch(std::move(sites), SASM::BatchKind::kRemoveStorage);
}

std::vector<SASM::SiteChange> StorageSetting::limitsOf(
    const std::vector<SASM::SimpleString>& sites) {
  std::vector<SASM::SiteChange> limits;
  // Supplies the key, and makes sure the settings manager exists before the loop uses it.
  const StorageSetting any = siteLimit();
  for (const SASM::SimpleString& site : sites) {
    if (const SASM::SettingDataItem* limit = mSettingsManager->PeekSetting(any.mName, site)) {
      limits.push_back({site.mString, {*limit}});
    }
  }
  return limits;
}

double StorageSetting::spaceUsed() {
  if (mIsMasterDomain) return 0.0;
  return static_cast<double>(mSettingsManager->SizeOfLocalStorage(mDomain));
}

void StorageSetting::formatSpaceUsed(char* buffer, int size) {
  // Checked here as well, so that local storage is not sized for a buffer that can hold nothing.
  if (size <= 0) return;
  formatSpaceUsed(spaceUsed(), buffer, size);
}

// The largest unit that fits is chosen: 1048576 bytes is 1.0 in the megabyte text, one byte less
// is still in kilobytes and rounds to 1024. The gigabyte and megabyte texts are given a double,
// the other two an int, so the conversions in each language's texts must match.
void StorageSetting::formatSpaceUsed(double used, char* buffer, int size) {
  if (size <= 0) return;
  if (used == 0.0) {
    strncpy(buffer, mNoneString, static_cast<size_t>(size));
    // strncpy writes no NUL when the text fills the buffer; snprintf in the other branches ends
    // its text itself.
    buffer[size - 1] = '\0';
  } else if (used >= kGigabyte) {
    snprintf(buffer, static_cast<size_t>(size), mGBFormat,
             static_cast<double>(static_cast<float>(used / kGigabyte)));
  } else if (used >= kMegabyte) {
    snprintf(buffer, static_cast<size_t>(size), mMBFormat,
             static_cast<double>(static_cast<float>(used / kMegabyte)));
  } else if (used >= kKilobyte) {
    // Rounds to the nearest whole number, halves upward: 1536 bytes is 1.5 and shows as 2.
    snprintf(buffer, static_cast<size_t>(size), mKBFormat,
             static_cast<int>(lround(used / kKilobyte)));
  } else {
    snprintf(buffer, static_cast<size_t>(size), mBytesFormat, static_cast<int>(used));
  }
}
