#include "editors/global_defaults.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/batch_run.h"
#include "app/refresh.h"
#include "editors/removal_undo.h"
#include "editors/settings_reset.h"
#include "editors/store_feedback.h"
#include "editors/stored_amount.h"
#include "editors/undo_bar.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "settings/storage_setting.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_batch.h"
#include "store/manager/settings_manager.h"

namespace {

using State = PermissionSetting::_SettingsPermissionState;

// The pages whose choices reset the sites' own settings, where the bar that
// undoes it shows.
constexpr char kStoragePage[] = "storage_vbox";
constexpr char kCameraAndMicPage[] = "privacy_vbox";

// The master limit and every registered site's, the sites' files written
// with the window alive; for Block their local storage goes too. False
// when blocking left some site's local storage behind.
// `held`, when given, receives what the removal of a Block took.
bool CommitGlobalStorage(_GnomeVZCapplet* context, State state,
                         std::unique_ptr<SASM::HeldRemoval>* held = nullptr) {
  return StorageSetting::globalLimit().setPermissionState(state).commit(
      [context, held](SASM::SettingsBatch* batch, bool deleting) {
        run_batch(context, nullptr, batch, deleting ? BatchWords::kDeleting : BatchWords::kSaving);
        if (deleting && held != nullptr) *held = batch->TakeHeld();
      });
}

// Every global choice is a change of the same kind: the bars of the one
// before go.
void DropGlobalUndos(_GnomeVZCapplet* context) {
  hide_reset_undo_bars(context);
  drop_global_removal_undo(context);
}

// The global limit and every site's, as they are before a change of the
// storage policy.
std::unique_ptr<SettingsReset> StorageBefore(_GnomeVZCapplet* context) {
  return std::make_unique<SettingsReset>(context->settings_manager, SASM::keys::kDefaultLimit,
                                         std::vector<const char*>{SASM::keys::kLimit});
}

void SetGlobalStorage(GtkToggleButton* button, _GnomeVZCapplet* context, State state) {
  if (context->refreshing) return;
  if (!gtk_toggle_button_get_active(button)) return;
  DropGlobalUndos(context);
  std::unique_ptr<SettingsReset> reset = StorageBefore(context);
  CommitGlobalStorage(context, state);
  // Allow and Ask delete nothing.
  context->keep_storage_sizes = true;
  finish_store_change(context);
  offer_reset_undo(context, kStoragePage, std::move(reset));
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
  std::unique_ptr<SettingsReset> reset;
  std::unique_ptr<SASM::HeldRemoval> held;
  // A warning of what cannot be undone: a screen reader announces it as an
  // alert, as it does a message window.
  if (GtkWidget* warning = get_widget(context->builder, "deny_all_storage_prompt_dialog")) {
    atk_object_set_role(gtk_widget_get_accessible(warning), ATK_ROLE_ALERT);
  }
  // Cancel takes Enter: a stray key must not block every site and delete
  // all local storage.
  set_default_and_focus(context, "deny_all_storage_prompt_dialog", "deny_all_storage_button1");
  show_storage_amount(context, "deny_all_storage_prompt_dialog");
  // A cancel leaves the bars of the change before.
  if (run_dialog(context, "deny_all_storage_prompt_dialog")) {
    DropGlobalUndos(context);
    reset = StorageBefore(context);
    removed = CommitGlobalStorage(context, PermissionSetting::kSettingsPermissionBlock, &held);
  }
  // After a cancel this turns the stored policy's button back on.
  finish_store_change(context, !removed);
  if (reset == nullptr) return;
  // The data is held until the undo goes: its undo gives back the limits
  // and the data.
  if (held != nullptr) {
    reset->KeepChangedSites();
    offer_removal_undo(context, nullptr, {std::move(held), std::move(reset), {}});
  } else {
    offer_reset_undo(context, kStoragePage, std::move(reset));
  }
}

G_MODULE_EXPORT void on_site_privacy_always_deny_rbutton_toggled(GtkToggleButton* button,
                                                                 _GnomeVZCapplet* context) {
  if (context->refreshing) return;
  DropGlobalUndos(context);
  auto reset = std::make_unique<SettingsReset>(
      context->settings_manager, SASM::keys::kDefaultAlways,
      std::vector<const char*>{SASM::keys::kAlways, SASM::keys::kAllow});
  const bool blocked = gtk_toggle_button_get_active(button);
  // "Ask" resets every site, also one that was allowed.
  PermissionSetting::commitCameraAndMicPolicy(blocked, [context](SASM::SettingsBatch* batch, bool) {
    run_batch(context, nullptr, batch, BatchWords::kSaving);
  });
  finish_store_change(context);
  offer_reset_undo(context, kCameraAndMicPage, std::move(reset));
}

G_MODULE_EXPORT void on_site_p2p_always_deny_rbutton_toggled(GtkToggleButton* button,
                                                             _GnomeVZCapplet* context) {
  if (context->refreshing) return;
  DropGlobalUndos(context);
  SettingBase* uplink = context->disallow_p2p_uplink;
  uplink->setBoolValue(gtk_toggle_button_get_active(button), uplink->mName);
  finish_store_change(context);
}

}  // extern "C"
