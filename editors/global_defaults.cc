#include "editors/global_defaults.h"

#include <string>

#include "app/refresh.h"
#include "editors/store_feedback.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "settings/storage_setting.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"

namespace {

using State = PermissionSetting::_SettingsPermissionState;

// The master limit and, through the commit, every registered site's. False
// when blocking left some site's local storage behind.
bool CommitGlobalStorage(State state) {
  StorageSetting global(SASM::keys::kDefaultLimit, SASM::SettingsManager::MasterDomain());
  return global.setPermissionState(state).commit();
}

void SetGlobalStorage(GtkToggleButton* button, _GnomeVZCapplet* context, State state) {
  if (context->refreshing) return;
  if (!gtk_toggle_button_get_active(button)) return;
  CommitGlobalStorage(state);
  finish_store_change(context);
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void on_storage_allow_radiobutton_toggled(GtkToggleButton* button,
                                                          _GnomeVZCapplet* context) {
  SetGlobalStorage(button, context, PermissionSetting::kSettingsPermissionAllow);
}

G_MODULE_EXPORT void on_storage_prompt_radiobutton_toggled(GtkToggleButton* button,
                                                           _GnomeVZCapplet* context) {
  SetGlobalStorage(button, context, PermissionSetting::kSettingsPermissionAsk);
}

G_MODULE_EXPORT void on_storage_block_radiobutton_toggled(GtkToggleButton* button,
                                                          _GnomeVZCapplet* context) {
  if (context->refreshing) return;
  if (!gtk_toggle_button_get_active(button)) return;
  bool removed = true;
  // Cancel takes Enter: a stray key must not block every site and delete
  // all local storage.
  set_default_and_focus(context, "deny_all_storage_prompt_dialog", "deny_all_storage_button1");
  if (run_dialog(context, "deny_all_storage_prompt_dialog")) {
    removed = CommitGlobalStorage(PermissionSetting::kSettingsPermissionBlock);
  }
  // After a cancel this turns the stored policy's button back on.
  finish_store_change(context, !removed);
}

G_MODULE_EXPORT void on_site_privacy_always_deny_rbutton_toggled(GtkToggleButton* button,
                                                                 _GnomeVZCapplet* context) {
  if (context->refreshing) return;
  const bool blocked = gtk_toggle_button_get_active(button);
  SettingBase always(SASM::keys::kDefaultAlways, SASM::SettingsManager::MasterDomain());
  always.setBoolValue(blocked, always.mName);
  // "Ask" resets every site, also one that was allowed.
  const State state = blocked ? PermissionSetting::kSettingsPermissionBlock
                              : PermissionSetting::kSettingsPermissionAsk;
  for (const std::string& site : context->settings_manager->SiteNames()) {
    PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, site.c_str()).setState(state);
  }
  finish_store_change(context);
}

G_MODULE_EXPORT void on_site_p2p_always_deny_rbutton_toggled(GtkToggleButton* button,
                                                             _GnomeVZCapplet* context) {
  if (context->refreshing) return;
  SettingBase* uplink = context->disallow_p2p_uplink;
  uplink->setBoolValue(gtk_toggle_button_get_active(button), uplink->mName);
  finish_store_change(context);
}

}  // extern "C"
