#include "editors/add_site_dialog.h"

#include <cstring>

#include "app/localize.h"
#include "app/refresh.h"
#include "editors/site_dialogs.h"
#include "editors/store_feedback.h"
#include "store/core/simple_string.h"
#include "store/manager/settings_manager.h"

namespace {

using State = PermissionSetting::_SettingsPermissionState;

// Why a text was not taken as a site, one line under the entry.
struct Refusal {
  int32_t string_id;
  const char* fallback;
};
constexpr Refusal kBlank = {95000, "A domain name cannot be blank."};
constexpr Refusal kControlCharacters = {
    95001, "A domain name cannot contain tabs, line breaks or other control characters."};
constexpr Refusal kSlash = {95002, "A domain name cannot contain a slash."};
constexpr Refusal kReservedName = {95003, "This name cannot be used for a site."};
constexpr Refusal kNotSaved = {95004,
                               "The site could not be added, because its settings could not be "
                               "saved. The name may be too long."};

// Null when `text` can name a site. Which names can be a site's folder is
// the store's rule; the dialog adds its own: a name must not look blank,
// nor hold a control character (a tab or a line break would become part
// of a folder's name), nor be the master domain's, which the store takes
// for the global settings.
const Refusal* RefusalOf(const char* text) {
  if (text == nullptr) return &kBlank;
  bool blank = true;
  const bool utf8 = g_utf8_validate(text, -1, nullptr);
  // The entry gives UTF-8; other bytes are judged one by one.
  for (const char* at = text; *at != '\0'; at = utf8 ? g_utf8_next_char(at) : at + 1) {
    const gunichar character = utf8 ? g_utf8_get_char(at) : static_cast<unsigned char>(*at);
    const bool control =
        utf8 ? g_unichar_iscntrl(character) : character < 0x20 || character == 0x7f;
    if (control) return &kControlCharacters;
    if (utf8 ? !g_unichar_isspace(character) : !g_ascii_isspace(*at)) blank = false;
  }
  if (blank) return &kBlank;
  if (!SASM::SettingsManager::CanNameSiteFolder(SASM::SimpleString(text)) ||
      strcmp(text, SASM::SettingsManager::MasterDomain().mString) == 0) {
    // Not empty here: the store refused a "/", or "." or "..".
    return strchr(text, '/') != nullptr ? &kSlash : &kReservedName;
  }
  return nullptr;
}

void HideRefusal(_GnomeVZCapplet* context) {
  GtkWidget* reason = get_widget(context->builder, "new_site_reason_label");
  if (reason != nullptr) gtk_widget_hide(reason);
}

void OpenNewSiteDialog(_GnomeVZCapplet* context, SiteListKind kind) {
  const SiteList* list = find_site_list(kind);
  set_sensitive(context, "new_site_add_button", false);
  set_combo_permission_enum(context, "new_site_permission", list->initial_state());
  set_label_text(context, "new_site_permission_label", list->label_string_id, nullptr, nullptr);
  GtkWidget* entry = get_widget(context->builder, "new_site_entry");
  GtkWidget* dialog = get_widget(context->builder, "new_site_dialog");
  if (entry != nullptr) {
    gtk_entry_set_text(GTK_ENTRY(entry), "");
    HideRefusal(context);
    if (dialog != nullptr) gtk_window_set_focus(GTK_WINDOW(dialog), entry);
  }
  show_transient_dialog(context, "new_site_dialog", list->dialog_id, list->title_string_id);
  context->new_site_target = list->kind;
}

// The Add button's response has hidden the dialog already; show it again
// with the refused text selected and the reason under it, so the user sees
// it was not taken, and why.
void KeepNewSiteDialogOpen(_GnomeVZCapplet* context, GtkWidget* entry, const Refusal& refusal) {
  GtkWidget* dialog = get_widget(context->builder, "new_site_dialog");
  if (dialog == nullptr) return;
  GtkWidget* reason = get_widget(context->builder, "new_site_reason_label");
  if (reason != nullptr) {
    gtk_label_set_text(GTK_LABEL(reason),
                       localized_text(context, refusal.string_id, refusal.fallback));
    gtk_widget_show(reason);
  }
  gtk_widget_show(dialog);
  gtk_widget_grab_focus(entry);
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
}

}  // namespace

void set_combo_permission_enum(_GnomeVZCapplet* context, const char* combo_id, State state) {
  GtkWidget* combo = get_widget(context->builder, combo_id);
  if (combo != nullptr) gtk_combo_box_set_active(GTK_COMBO_BOX(combo), state - 1);
}

State get_combo_permission_enum(_GnomeVZCapplet* context, const char* combo_id) {
  GtkWidget* combo = get_widget(context->builder, combo_id);
  GtkTreeIter row;
  if (combo == nullptr || !gtk_combo_box_get_active_iter(GTK_COMBO_BOX(combo), &row)) {
    return PermissionSetting::kSettingsPermissionUnknown;
  }
  int state = PermissionSetting::kSettingsPermissionUnknown;
  gtk_tree_model_get(gtk_combo_box_get_model(GTK_COMBO_BOX(combo)), &row, kChoiceState, &state, -1);
  return static_cast<State>(state);
}

int32_t site_domain_refusal(const char* text) {
  const Refusal* refusal = RefusalOf(text);
  return refusal != nullptr ? refusal->string_id : 0;
}

extern "C" {

G_MODULE_EXPORT void on_add_site_storage_setting_button_clicked(GtkButton* /*button*/,
                                                                _GnomeVZCapplet* context) {
  OpenNewSiteDialog(context, kStorageList);
}

G_MODULE_EXPORT void on_add_site_privacy_setting_button_clicked(GtkButton* /*button*/,
                                                                _GnomeVZCapplet* context) {
  OpenNewSiteDialog(context, kCameraAndMicList);
}

G_MODULE_EXPORT void on_add_site_p2p_setting_button_clicked(GtkButton* /*button*/,
                                                            _GnomeVZCapplet* context) {
  OpenNewSiteDialog(context, kPeerAssistedList);
}

G_MODULE_EXPORT void on_new_site_entry_changed(GtkEditable* entry, _GnomeVZCapplet* context) {
  // The reason was about the text as it was.
  HideRefusal(context);
  set_sensitive(context, "new_site_add_button", gtk_entry_get_text(GTK_ENTRY(entry))[0] != '\0');
}

G_MODULE_EXPORT void on_new_site_add_button_clicked(GtkButton* /*button*/,
                                                    _GnomeVZCapplet* context) {
  const SiteList* list = find_site_list(context->new_site_target);
  GtkWidget* entry = get_widget(context->builder, "new_site_entry");
  if (list == nullptr || entry == nullptr) return;
  // As typed: no trimming, no change of case.
  const SASM::SimpleString domain(gtk_entry_get_text(GTK_ENTRY(entry)));
  const State state = get_combo_permission_enum(context, "new_site_permission");
  bool data_left_behind = false;
  if (const Refusal* refusal = RefusalOf(domain.mString)) {
    KeepNewSiteDialogOpen(context, entry, *refusal);
  } else if (!context->settings_manager->AddDomainWithDefaultSettings(domain)) {
    // Not registered (a name too long for a folder, a full disk): the
    // dialog says so itself, in place of the general failed-save message.
    context->settings_manager->TakeWriteFailure();
    KeepNewSiteDialogOpen(context, entry, kNotSaved);
  } else if (is_permission(state)) {
    // A listed domain stays as it is; only its permission of this kind
    // changes.
    data_left_behind = !list->apply(domain, state);
  }
  finish_store_change(context, data_left_behind);
}

}  // extern "C"
