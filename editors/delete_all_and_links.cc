#include "editors/delete_all_and_links.h"

#include "app/batch_run.h"
#include "app/refresh.h"
#include "app/web_page.h"
#include "editors/removal_undo.h"
#include "editors/store_feedback.h"
#include "editors/stored_amount.h"
#include "settings/site_batches.h"
#include "store/manager/settings_batch.h"
#include "store/manager/settings_manager.h"
#include "strings/string_manager.h"

namespace {

constexpr int32_t kUpdatePageAddress = 13009;

}  // namespace

extern "C" {

G_MODULE_EXPORT void on_clear_site_storage_button_clicked(GtkButton* /*button*/,
                                                          _GnomeVZCapplet* context) {
  // A box cleared last time must not carry over to this one.
  set_toggle(context, "clear_site_data_checkbutton", true);
  // Cancel takes Enter: a stray key must not delete everything.
  set_default_and_focus(context, "clear_site_data_dialog", "clear_site_data_button2");
  show_storage_amount(context, "clear_site_data_dialog");
  if (!run_dialog(context, "clear_site_data_dialog")) return;

  GtkWidget* box = get_widget(context->builder, "clear_site_data_checkbutton");
  if (box == nullptr || !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box))) {
    refresh_page(context, -1);
    return;
  }
  SASM::SettingsManager* manager = context->settings_manager;
  // False also when the new master could not be written.
  const auto removal = StartDeleteAll();
  run_batch(context, nullptr, removal.get(), BatchWords::kDeleting);
  const bool sites_removed = removal->all_succeeded();
  std::unique_ptr<SASM::HeldRemoval> held = removal->TakeHeld();
  // Tried even when the sites could not all go.
  const bool cache_removed = manager->HoldAssetCache(held.get());
  finish_store_change(context, !sites_removed || !cache_removed);
  offer_removal_undo(context, nullptr, {std::move(held), nullptr, {}});
}

G_MODULE_EXPORT void on_clear_site_data_checkbutton_toggled(GtkToggleButton* box,
                                                            _GnomeVZCapplet* context) {
  // With nothing to delete, "Delete Data" would only close the dialog.
  set_sensitive(context, "clear_site_data_button1", gtk_toggle_button_get_active(box));
}

G_MODULE_EXPORT void on_check_now_button_clicked(GtkButton* button, _GnomeVZCapplet* context) {
  open_web_page(context, GTK_WIDGET(button),
                context->string_manager->GetString(kUpdatePageAddress));
}

}  // extern "C"
