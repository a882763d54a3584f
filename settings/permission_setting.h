// PermissionSetting: two boolean settings of a domain seen as one
// three-valued permission.
//
// `mAlwaysKey` is true when a lasting decision exists, `mAllowKey` when that
// decision is allow. The pairs in use are ("always", "allow") for camera and
// microphone and ("p2palways", "p2pallow") for peer-assisted networking.
#ifndef ZINTAR_SETTINGS_PERMISSION_SETTING_H_
#define ZINTAR_SETTINGS_PERMISSION_SETTING_H_

#include <vector>

#include "settings/setting_base.h"
#include "store/core/setting_data_item.h"

class PermissionSetting : public SettingBase {
 public:
  // The numbers are also the "permission_enum" column of the permission
  // choice model, whose rows are Block, Ask, Allow.
  enum _SettingsPermissionState {
    kSettingsPermissionUnknown = 0,
    kSettingsPermissionBlock = 1,
    kSettingsPermissionAsk = 2,
    kSettingsPermissionAllow = 3,
  };

  PermissionSetting(char const* alwaysKey, char const* allowKey, SASM::SimpleString domain);
  ~PermissionSetting() = default;

  // Ask unless a lasting decision exists; never Unknown.
  _SettingsPermissionState getState();
  // Stores the "always" key, then the "allow" key, and writes the
  // domain's file once; any value but Ask and Allow is written as Block.
  void setState(_SettingsPermissionState state);
  // The two items setState stores for `state`, in that order: one site's
  // part of a change of many sites.
  std::vector<SASM::SettingDataItem> itemsFor(_SettingsPermissionState state) const;

  SASM::SimpleString mAlwaysKey;
  SASM::SimpleString mAllowKey;
};

#endif  // ZINTAR_SETTINGS_PERMISSION_SETTING_H_
