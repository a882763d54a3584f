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

void PermissionSetting::setState(_SettingsPermissionState state) {
  // Both keys in one write of the domain's file: the bytes are those that
  // storing first "always" and then "allow" leaves, and a change of every
  // site's permission writes each site's file once.
  const bool always = state != kSettingsPermissionAsk;
  const bool allow = state == kSettingsPermissionAllow;
  const SASM::SettingDataItem always_item(mAlwaysKey, SASM::kSettingsDataTypeBoolean, &always);
  const SASM::SettingDataItem allow_item(mAllowKey, SASM::kSettingsDataTypeBoolean, &allow);
  const SASM::SettingDataItem* const items[] = {&always_item, &allow_item};
  mSettingsManager->SetSettings(items, 2, mDomain);
}
