#include "settings/permission_setting.h"

#include "store/core/setting_data_item.h"
#include "store/manager/settings_manager.h"

PermissionSetting::PermissionSetting(char const* alwaysKey, char const* allowKey,
                                     SASM::SimpleString domain)
    : SettingBase(SASM::SimpleString(""), domain), mAlwaysKey(alwaysKey), mAllowKey(allowKey) {}

PermissionSetting::_SettingsPermissionState PermissionSetting::getState() {
  if (!getBoolValue(mAlwaysKey)) return kSettingsPermissionAsk;
  return getBoolValue(mAllowKey) ? kSettingsPermissionAllow : kSettingsPermissionBlock;
}

std::vector<SASM::SettingDataItem> PermissionSetting::itemsFor(
    _SettingsPermissionState state) const {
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
  const SASM::SettingDataItem* const pointers[] = {&items[0], &items[1]};
  mSettingsManager->SetSettings(pointers, 2, mDomain);
}
