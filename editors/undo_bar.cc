#include "editors/undo_bar.h"

#include <string>
#include <utility>

#include "app/batch_run.h"
#include "app/count_text.h"
#include "app/localize.h"
#include "app/message_bar.h"
#include "app/window_size.h"
#include "editors/store_feedback.h"
#include "settings/global_change.h"
#include "store/manager/settings_batch.h"
#include "strings/string_manager.h"

namespace {

// The pages that can show a bar.
const char* const kPages[] = {"storage_vbox", "privacy_vbox"};

// One text per plural form, in the order of app/count_text.h.
constexpr int32_t kResetForms[kPluralForms] = {97402, 97403, 97404};
constexpr char kBarKey[] = "zintar-reset-undo-bar";
constexpr char kResetKey[] = "zintar-reset";

void DeleteReset(gpointer reset) { delete static_cast<SettingsReset*>(reset); }

void HideBar(GtkWidget* bar) {
  g_object_set_data(G_OBJECT(bar), kResetKey, nullptr);
  gtk_widget_hide(bar);
}

void OnResponse(GtkInfoBar* bar, gint response, gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  if (response != GTK_RESPONSE_ACCEPT) return;
  auto* reset = static_cast<SettingsReset*>(g_object_get_data(G_OBJECT(bar), kResetKey));
  if (reset == nullptr) return;
  // Recorded as the global changes are: a kill in its middle is finished
  // at the next start.
  CommitGlobalChange(reset->UndoChange(), [context](SASM::SettingsBatch* batch, bool) {
    run_batch(context, nullptr, batch, BatchWords::kSaving);
  });
  // An undo writes values back and deletes nothing.
  context->keep_storage_sizes = true;
  HideBar(GTK_WIDGET(bar));
  // The buttons go back to the global value; the refresh sets them
  // without their handlers running.
  finish_store_change(context);
}

// The page's bar, made the first time: an information bar above the
// page's other widgets, a wrapping message and the Undo button.
GtkWidget* EnsureBar(_GnomeVZCapplet* context, const char* page_id) {
  GtkWidget* page = get_widget(context->builder, page_id);
  if (page == nullptr || !GTK_IS_BOX(page)) return nullptr;
  if (auto* bar = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(page), kBarKey))) return bar;
  GtkWidget* label = nullptr;
  GtkWidget* bar = add_message_bar(GTK_BOX(page), GTK_MESSAGE_INFO, &label);
  add_undo_button(context, GTK_INFO_BAR(bar));
  g_signal_connect(bar, "response", G_CALLBACK(OnResponse), context);
  restore_window_size_when_hidden(bar);
  g_object_set_data(G_OBJECT(page), kBarKey, bar);
  return bar;
}

}  // namespace

void offer_reset_undo(_GnomeVZCapplet* context, const char* page_id,
                      std::unique_ptr<SettingsReset> reset) {
  hide_reset_undo_bars(context);
  const size_t count = reset->KeepChangedSites();
  if (count == 0) return;
  GtkWidget* bar = EnsureBar(context, page_id);
  if (bar == nullptr) return;
  const int32_t language = context->string_manager != nullptr
                               ? context->string_manager->GetCurrentSystemLanguageID()
                               : 0;
  const int form = plural_form(language, count);
  const char* english =
      form == 0 ? "{n} site’s own setting was reset." : "{n} sites’ own settings were reset.";
  const std::string text = replace_placeholder(localized_text(context, kResetForms[form], english),
                                               "n", grouped_number(language, count));
  gtk_label_set_text(GTK_LABEL(message_bar_label(bar)), text.c_str());
  atk_object_set_name(gtk_widget_get_accessible(bar), text.c_str());
  g_object_set_data_full(G_OBJECT(bar), kResetKey, reset.release(), DeleteReset);
  gtk_widget_show(bar);
}

void hide_reset_undo_bars(_GnomeVZCapplet* context) {
  for (const char* page_id : kPages) {
    if (GtkWidget* bar = reset_undo_bar(context, page_id)) HideBar(bar);
  }
}

GtkWidget* reset_undo_bar(_GnomeVZCapplet* context, const char* page_id) {
  GtkWidget* page = get_widget(context->builder, page_id);
  return page != nullptr ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(page), kBarKey))
                         : nullptr;
}
