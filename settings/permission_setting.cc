/*
 * Turns one three-valued choice into two stored booleans and back. itemsFor is the one place that
 * encodes a state; the single-domain write, the batch for many sites and the global policy all
 * take their items from it, so they store the same pair. getState is its inverse and reads through
 * the shared settings manager.
 */
#include "settings/permission_setting.h"

#include <utility>

#include "store/core/setting_data_item.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"

PermissionSetting::PermissionSetting(char const* alwaysKey, char const* allowKey,
                                     SASM::SimpleString domain)
    : SettingBase(SASM::SimpleString(""), domain), mAlwaysKey(alwaysKey), mAllowKey(allowKey) {}

PermissionSetting PermissionSetting::cameraAndMic(SASM::SimpleString domain) {
  return PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, domain);
}

PermissionSetting PermissionSetting::peerAssisted(SASM::SimpleString domain) {
  return PermissionSetting(SASM::keys::kPeerAlways, SASM::keys::kPeerAllow, domain);
}

// The "always" key is tested first, so an "allow" of true without it still gives Ask. A missing
// key reads as false, so a domain with neither key is Ask too.
PermissionSetting::_SettingsPermissionState PermissionSetting::getState() {
  if (!getBoolValue(mAlwaysKey)) return kSettingsPermissionAsk;
  return getBoolValue(mAllowKey) ? kSettingsPermissionAllow : kSettingsPermissionBlock;
}

std::vector<SASM::SettingDataItem> PermissionSetting::itemsFor(
    _SettingsPermissionState state) const {
  // Block gives true and false, Allow true and true, Ask false and false; Ask thus overwrites an
  // earlier allow.
  const bool always = state != kSettingsPermissionAsk;
  const bool allow = state == kSettingsPermissionAllow;
  std::vector<SASM::SettingDataItem> items;
  items.emplace_back(mAlwaysKey, SASM::kSettingsDataTypeBoolean, &always);
  items.emplace_back(mAllowKey, SASM::kSettingsDataTypeBoolean, &allow);
  return items;
}

void PermissionSetting::setState(_SettingsPermissionState state) {
  // Both keys in one write of the domain's file: the bytes are those that
  // storing first "always" and then "allow" leaves, and a change of every
  // site's permission writes each site's file once.
  const std::vector<SASM::SettingDataItem> items = itemsFor(state);
  // These point into `items`, which has to stay alive and unchanged until SetSettings returns.
  const SASM::SettingDataItem* const pointers[] = {&items[0], &items[1]};
  mSettingsManager->SetSettings(pointers, 2, mDomain);
}

std::unique_ptr<SASM::SettingsBatch> PermissionSetting::startForSites(
    std::vector<SASM::SimpleString> sites, _SettingsPermissionState state) const {
  return mSettingsManager->StartBatch(std::move(sites), itemsFor(state));
}

void PermissionSetting::commitCameraAndMicPolicy(bool blocked, const SiteBatchRunner& run) {
  // Lends only its two keys; itemsFor never looks at the domain.
  const PermissionSetting sites = cameraAndMic();
  CommitGlobalChange(
      {SASM::SettingDataItem(SASM::keys::kDefaultAlways, SASM::kSettingsDataTypeBoolean, &blocked),
       sites.itemsFor(blocked ? kSettingsPermissionBlock : kSettingsPermissionAsk)},
      run);
}

// With nothing stored in the master this is false.
bool PermissionSetting::cameraAndMicBlockedForAll() {
  SettingBase always(SASM::keys::kDefaultAlways, SASM::SettingsManager::MasterDomain());
  return always.getBoolValue(always.mName);
}
