// PermissionSetting: two boolean settings of a domain seen as one
// three-valued permission.
//
// `mAlwaysKey` is true when a lasting decision exists, `mAllowKey` when that
// decision is allow. The pairs in use are ("always", "allow") for camera and
// microphone and ("p2palways", "p2pallow") for peer-assisted networking;
// cameraAndMic and peerAssisted make them, so that no caller spells a key.
//
// The same change for many sites at once (startForSites) is a batch of the
// store, which the caller runs: to its end, or with its window alive.
#ifndef ZINTAR_SETTINGS_PERMISSION_SETTING_H_
#define ZINTAR_SETTINGS_PERMISSION_SETTING_H_

#include <memory>
#include <vector>

#include "settings/global_change.h"
#include "settings/setting_base.h"
#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"
#include "store/manager/settings_batch.h"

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

  // The camera and microphone permission of `domain`, and its
  // peer-assisted networking permission. A change of many sites names no
  // domain.
  static PermissionSetting cameraAndMic(SASM::SimpleString domain = "");
  static PermissionSetting peerAssisted(SASM::SimpleString domain = "");

  // Ask unless a lasting decision exists; never Unknown.
  _SettingsPermissionState getState();
  // Stores the "always" key, then the "allow" key, and writes the
  // domain's file once; any value but Ask and Allow is written as Block.
  void setState(_SettingsPermissionState state);
  // The two items setState stores for `state`, in that order: one site's
  // part of a change of many sites.
  std::vector<SASM::SettingDataItem> itemsFor(_SettingsPermissionState state) const;
  // What setState(state) stores, for every site of `sites` (the object's
  // own domain aside): the batch, not yet run. Each site's file is written
  // once, with the bytes setState would leave.
  std::unique_ptr<SASM::SettingsBatch> startForSites(std::vector<SASM::SimpleString> sites,
                                                     _SettingsPermissionState state) const;

  // The global camera and microphone choice: Block for every site, or Ask
  // (which resets a site that was allowed too). Stored in the master and
  // carried over to every registered site as a global change is (see
  // settings/global_change.h); `run` runs the sites' batch.
  static void commitCameraAndMicPolicy(bool blocked, const SiteBatchRunner& run);
  // True when the master's camera and microphone choice is Block.
  static bool cameraAndMicBlockedForAll();

  SASM::SimpleString mAlwaysKey;
  SASM::SimpleString mAllowKey;
};

#endif  // ZINTAR_SETTINGS_PERMISSION_SETTING_H_
