#include "editors/add_site_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/count_text.h"
#include "app/localize.h"
#include "app/refresh.h"
#include "editors/removal_undo.h"
#include "editors/site_dialogs.h"
#include "editors/site_name.h"
#include "editors/store_feedback.h"
#include "store/core/simple_string.h"
#include "store/manager/settings_manager.h"

namespace {

using State = PermissionSetting::_SettingsPermissionState;

// Why a text was not taken as a site, one line under the entry.
struct Refusal {
  SiteNameRefusal reason;
  int32_t string_id;
  const char* fallback;
};
constexpr Refusal kRefusals[] = {
    {SiteNameRefusal::kBlank, 95000, "A domain name cannot be blank."},
    {SiteNameRefusal::kControlCharacter, 95001,
     "A domain name cannot contain tabs, line breaks, or other control characters."},
    {SiteNameRefusal::kSlash, 95002, "A domain name cannot contain a slash."},
    {SiteNameRefusal::kReserved, 95003, "This name cannot be used for a site."},
    {SiteNameRefusal::kSpace, 97400, "A domain name cannot contain spaces."},
    {SiteNameRefusal::kTooLong, 97401,
     "A domain name cannot be longer than {limit} characters; a letter other than a to z "
     "counts as two or more."},
    {SiteNameRefusal::kFileAddress, 97604, "This is the address of a file, not of a website."},
    {SiteNameRefusal::kWildcard, 97600, "A domain name cannot contain a wildcard (*)."},
    {SiteNameRefusal::kEmptyLabel, 97601,
     "A domain name cannot begin or end with a dot, or have two dots in a row."},
    {SiteNameRefusal::kLabelTooLong, 97602,
     "A part of a domain name between dots cannot be longer than 63 characters."},
    {SiteNameRefusal::kNotHostName, 97603,
     "A domain name can contain only letters, digits, hyphens, underscores, and dots."},
};
constexpr Refusal kNotSaved = {SiteNameRefusal::kNone, 95004,
                               "The site could not be added because its settings could not be "
                               "saved. The name may be too long."};

const Refusal* RefusalOf(const std::string& name) {
  const SiteNameRefusal reason = RefusalOfSiteName(name);
  for (const Refusal& refusal : kRefusals) {
    if (refusal.reason == reason) return &refusal;
  }
  return nullptr;
}

// The reason's line in the user's language, with the limit it names.
std::string ReasonText(_GnomeVZCapplet* context, const Refusal& refusal) {
  return replace_placeholder(localized_text(context, refusal.string_id, refusal.fallback), "limit",
                             std::to_string(LongestSiteName()));
}

// The reason line stays in the dialog with no text, so that the dialog
// neither moves nor grows when a reason comes or goes.
void HideRefusal(_GnomeVZCapplet* context) {
  GtkWidget* reason = get_widget(context->builder, "new_site_reason_label");
  if (reason != nullptr) gtk_label_set_text(GTK_LABEL(reason), "");
}

// Gives the reason line the room of its longest text: as wide as the
// widest wraps, as high as the highest at that width.
void ReserveRoomForReasons(_GnomeVZCapplet* context) {
  GtkWidget* reason = get_widget(context->builder, "new_site_reason_label");
  if (reason == nullptr) return;
  GtkLabel* label = GTK_LABEL(reason);
  gtk_widget_set_size_request(reason, -1, -1);
  gint width = 0;
  for (const Refusal& refusal : kRefusals) {
    gtk_label_set_text(label, ReasonText(context, refusal).c_str());
    GtkRequisition size;
    gtk_widget_size_request(reason, &size);
    width = MAX(width, size.width);
  }
  gtk_widget_set_size_request(reason, width, -1);
  gint height = 0;
  auto measure_height = [&](const Refusal& refusal) {
    gtk_label_set_text(label, ReasonText(context, refusal).c_str());
    GtkRequisition size;
    gtk_widget_size_request(reason, &size);
    height = MAX(height, size.height);
  };
  for (const Refusal& refusal : kRefusals) measure_height(refusal);
  measure_height(kNotSaved);
  gtk_widget_set_size_request(reason, width, height);
  gtk_label_set_text(label, "");
  gtk_widget_show(reason);
}

void OpenNewSiteDialog(_GnomeVZCapplet* context, SiteListKind kind) {
  const SiteList* list = find_site_list(kind);
  set_sensitive(context, "new_site_add_button", false);
  set_combo_permission_enum(context, "new_site_permission", list->initial_state());
  set_label_text(context, "new_site_permission_label", list->label_string_id, nullptr, nullptr);
  GtkWidget* entry = get_widget(context->builder, "new_site_entry");
  GtkWidget* dialog = get_widget(context->builder, "new_site_dialog");
  ReserveRoomForReasons(context);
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
    gtk_label_set_text(GTK_LABEL(reason), ReasonText(context, refusal).c_str());
    gtk_widget_show(reason);
  }
  gtk_widget_show(dialog);
  gtk_widget_grab_focus(entry);
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
}

// After the refresh: the site's row is the cursor's, selected, in view, and
// the list has the focus, whether the site was new or listed before.
void SelectSiteRow(_GnomeVZCapplet* context, const SiteList& list, const std::string& domain) {
  GtkWidget* view = get_widget(context->builder, list.tree_view_id);
  if (view == nullptr) return;
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
  GtkTreeIter row;
  for (gboolean more = model != nullptr && gtk_tree_model_get_iter_first(model, &row); more;
       more = gtk_tree_model_iter_next(model, &row)) {
    if (get_domain_field(context, model, &row).mString != domain) continue;
    GtkTreePath* path = gtk_tree_model_get_path(model, &row);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), path, nullptr, FALSE, 0.0F, 0.0F);
    gtk_tree_path_free(path);
    gtk_widget_grab_focus(view);
    return;
  }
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
  const Refusal* refusal = RefusalOf(NormalizeSiteName(text != nullptr ? text : ""));
  return refusal != nullptr ? refusal->string_id : 0;
}

std::string registered_site_named(_GnomeVZCapplet* context, const char* text) {
  const std::string trimmed = TrimmedSiteText(text != nullptr ? text : "");
  if (trimmed.empty()) return "";
  for (const std::string& site : context->settings_manager->SiteNames()) {
    if (site == trimmed) return site;
  }
  return "";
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
  // A name the player registered is taken as it is listed, never checked
  // nor changed. Any other text is the name it stands for: a pasted address
  // gives its host, and case and surrounding spaces do not make another
  // site.
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
  std::string name = registered_site_named(context, text);
  const bool listed = !name.empty();
  if (!listed) name = NormalizeSiteName(text);
  const SASM::SimpleString domain(name.c_str());
  const State state = get_combo_permission_enum(context, "new_site_permission");
  bool data_left_behind = false;
  bool registered = false;
  // Listed already: as the player registered it, or as the name the text
  // stands for.
  const std::vector<std::string> listed_sites = context->settings_manager->SiteNames();
  const bool listed_already =
      listed || std::find(listed_sites.begin(), listed_sites.end(), name) != listed_sites.end();
  GtkWidget* window = get_widget(context->builder, list->dialog_id);
  if (listed_already && (listed || RefusalOf(name) == nullptr) && list->kind == kStorageList &&
      state == PermissionSetting::kSettingsPermissionBlock) {
    // A block like any other: its data goes with an undo.
    block_site_storage(context, window, {domain});
    SelectSiteRow(context, *list, name);
    tell_listed_already(context, window, name, true);
    return;
  }
  if (const Refusal* refusal = listed ? nullptr : RefusalOf(name)) {
    KeepNewSiteDialogOpen(context, entry, *refusal);
  } else if (!context->settings_manager->AddDomainWithDefaultSettings(domain)) {
    // Not registered (a full disk, a folder that cannot be made): the
    // dialog says so itself, in place of the general failed-save message.
    context->settings_manager->TakeWriteFailure();
    KeepNewSiteDialogOpen(context, entry, kNotSaved);
  } else {
    registered = true;
    // A listed domain stays as it is; only its permission of this kind
    // changes.
    if (is_permission(state)) data_left_behind = !list->apply(domain, state);
  }
  finish_site_change(context, data_left_behind);
  if (registered) SelectSiteRow(context, *list, name);
  if (registered && listed_already) tell_listed_already(context, window, name, false);
}

}  // extern "C"
