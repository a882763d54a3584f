#include "settings/permission_setting.h"

PermissionSetting::PermissionSetting(char const* alwaysKey, char const* allowKey,
                                     SASM::SimpleString domain)
    : SettingBase(SASM::SimpleString(""), domain), mAlwaysKey(alwaysKey), mAllowKey(allowKey) {}

PermissionSetting::_SettingsPermissionState PermissionSetting::getState() {
  if (!getBoolValue(mAlwaysKey)) return kSettingsPermissionAsk;
  return getBoolValue(mAllowKey) ? kSettingsPermissionAllow : kSettingsPermissionBlock;
}

void PermissionSetting::setState(_SettingsPermissionState state) {
  setBoolValue(state != kSettingsPermissionAsk, mAlwaysKey);
  setBoolValue(state == kSettingsPermissionAllow, mAllowKey);
}
