#include "editors/site_dialogs.h"

#include <cstdint>
#include <cstring>

#include "app/localize.h"
#include "app/refresh.h"
#include "editors/store_feedback.h"
#include "settings/setting_base.h"
#include "settings/storage_setting.h"
#include "store/manager/settings_manager.h"

namespace {

using State = PermissionSetting::_SettingsPermissionState;

// Column of the domain in every site list, and of the state in the
// "permission_settings" choice model.
constexpr int kDomainColumn = 0;
constexpr int kChoiceStateColumn = 2;

const SASM::SimpleString& Master() { return SASM::SettingsManager::MasterDomain(); }

// Set by a removal of the current handler that left data behind; the
// handler's end tells the user once and clears it.
bool g_data_left_behind = false;

void FinishChange(_GnomeVZCapplet* context) {
  finish_store_change(context, g_data_left_behind);
  g_data_left_behind = false;
}

bool IsPermission(int state) {
  return state >= PermissionSetting::kSettingsPermissionBlock &&
         state <= PermissionSetting::kSettingsPermissionAllow;
}

// Block also deletes the site's local storage, in the commit.
void ApplyStorage(const SASM::SimpleString& domain, State state) {
  if (!StorageSetting("klimit", domain).setPermissionState(state).commit()) {
    g_data_left_behind = true;
  }
}

void ApplyCameraAndMic(const SASM::SimpleString& domain, State state) {
  PermissionSetting("always", "allow", domain).setState(state);
}

void ApplyPeerAssisted(const SASM::SimpleString& domain, State state) {
  PermissionSetting("p2palways", "p2pallow", domain).setState(state);
}

State StorageInitialState() {
  return StorageSetting("defaultklimit", Master()).getPermissionState();
}

State CameraAndMicInitialState() {
  SettingBase always("defaultalways", Master());
  return always.getBoolValue(always.mName) ? PermissionSetting::kSettingsPermissionBlock
                                           : PermissionSetting::kSettingsPermissionAsk;
}

State PeerAssistedInitialState() { return PermissionSetting::kSettingsPermissionAllow; }

// One row per kind of per-site dialog: its widgets, the texts and initial
// permission of the add-site dialog it opens, and how a permission reaches
// a site.
struct SiteKind {
  NewSiteTarget target;
  const char* dialog_id;
  const char* tree_view_id;
  const char* remove_button_id;
  int32_t title_string_id;
  int32_t label_string_id;
  State (*initial_state)();
  GtkTreeSelectionForeachFunc change_row;
  void (*apply)(const SASM::SimpleString& domain, State state);
};

const SiteKind kSiteKinds[] = {
    {kNewSiteCameraAndMic, "cam_and_mic_by_site_dialog", "site_privacy_treeview",
     "remove_site_privacy_setting_button", 31006, 31007, CameraAndMicInitialState,
     domain_privacy_cb, ApplyCameraAndMic},
    {kNewSiteStorage, "storage_by_site_dialog", "site_storage_treeview",
     "remove_site_storage_setting_button", 21107, 21108, StorageInitialState,
     domain_storage_choice_cb, ApplyStorage},
    {kNewSitePeerAssisted, "p2p_by_site_dialog", "site_p2p_treeview",
     "remove_site_p2p_setting_button", 41200, 41201, PeerAssistedInitialState, domain_p2p_cb,
     ApplyPeerAssisted},
};

// Null for a target no dialog uses.
const SiteKind* FindKind(int target) {
  for (const SiteKind& kind : kSiteKinds) {
    if (kind.target == target) return &kind;
  }
  return nullptr;
}

// A row the per-site edits may touch. A registry entry named like the
// master domain (which only another program can have put there) is left
// alone: a "site" change to it would reach the global settings, and its
// removal would delete the global settings file.
bool IsSiteRow(const SASM::SimpleString& domain) {
  return domain.mString[0] != '\0' && strcmp(domain.mString, Master().mString) != 0;
}

void ApplyToRow(GtkTreeModel* model, GtkTreeIter* iterator, gpointer data,
                void (*apply)(const SASM::SimpleString&, State)) {
  const auto* change = static_cast<const SitePermissionChange*>(data);
  const SASM::SimpleString domain = get_domain_field(change->context, model, iterator);
  if (IsSiteRow(domain)) apply(domain, static_cast<State>(change->state));
}

// Column 2 of the chosen row of the combo cell's model; -1 when it cannot
// be read.
int ChosenState(GtkCellRendererCombo* renderer, GtkTreeIter* iterator) {
  GtkTreeModel* model = nullptr;
  g_object_get(renderer, "model", &model, nullptr);
  if (model == nullptr) return -1;
  int state = -1;
  if (iterator != nullptr && gtk_tree_model_get_n_columns(model) > kChoiceStateColumn &&
      gtk_tree_model_get_column_type(model, kChoiceStateColumn) == G_TYPE_INT) {
    gtk_tree_model_get(model, iterator, kChoiceStateColumn, &state, -1);
  }
  g_object_unref(model);
  return state;
}

void ChangeSelectedRows(_GnomeVZCapplet* context, NewSiteTarget target,
                        GtkCellRendererCombo* renderer, GtkTreeIter* iterator) {
  const SiteKind* kind = FindKind(target);
  SitePermissionChange change = {context, ChosenState(renderer, iterator)};
  // A choice that is not a permission would be written as some other one.
  if (IsPermission(change.state)) {
    for_each_selected(context, kind->tree_view_id, kind->change_row, &change);
  }
  FinishChange(context);
}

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

// Null when `text` can name a site.
const Refusal* RefusalOf(const char* text) {
  if (text == nullptr) return &kBlank;
  bool blank = true;
  const bool utf8 = g_utf8_validate(text, -1, nullptr);
  // The entry gives UTF-8; other bytes are judged one by one.
  for (const char* at = text; *at != '\0'; at = utf8 ? g_utf8_next_char(at) : at + 1) {
    const gunichar character = utf8 ? g_utf8_get_char(at) : static_cast<unsigned char>(*at);
    // A tab or a line break would become part of a folder's name.
    const bool control =
        utf8 ? g_unichar_iscntrl(character) : character < 0x20 || character == 0x7f;
    if (control) return &kControlCharacters;
    if (utf8 ? !g_unichar_isspace(character) : !g_ascii_isspace(*at)) blank = false;
  }
  if (blank) return &kBlank;
  if (strchr(text, '/') != nullptr) return &kSlash;
  if (strcmp(text, ".") == 0 || strcmp(text, "..") == 0 || strcmp(text, Master().mString) == 0) {
    return &kReservedName;
  }
  return nullptr;
}

void HideRefusal(_GnomeVZCapplet* context) {
  GtkWidget* reason = get_widget(context->builder, "new_site_reason_label");
  if (reason != nullptr) gtk_widget_hide(reason);
}

// Remove is for selected rows only: the cursor alone (focusing the list
// puts it on the first row) selects nothing.
void FollowSelection(_GnomeVZCapplet* context, const SiteKind* kind) {
  set_sensitive(context, kind->remove_button_id, has_selected_row(context, kind->tree_view_id));
}

void ShowSiteDialog(_GnomeVZCapplet* context, NewSiteTarget target) {
  show_transient_dialog(context, FindKind(target)->dialog_id, "velmora_zintar_dialog", 0);
}

void OpenNewSiteDialog(_GnomeVZCapplet* context, NewSiteTarget target) {
  const SiteKind* kind = FindKind(target);
  set_sensitive(context, "new_site_add_button", false);
  set_combo_permission_enum(context, "new_site_permission", kind->initial_state());
  set_label_text(context, "new_site_permission_label", kind->label_string_id, nullptr, nullptr);
  GtkWidget* entry = get_widget(context->builder, "new_site_entry");
  GtkWidget* dialog = get_widget(context->builder, "new_site_dialog");
  if (entry != nullptr) {
    gtk_entry_set_text(GTK_ENTRY(entry), "");
    HideRefusal(context);
    if (dialog != nullptr) gtk_window_set_focus(GTK_WINDOW(dialog), entry);
  }
  show_transient_dialog(context, "new_site_dialog", kind->dialog_id, kind->title_string_id);
  context->new_site_target = kind->target;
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

void for_each_selected(_GnomeVZCapplet* context, const char* tree_view_id,
                       GtkTreeSelectionForeachFunc callback, gpointer data) {
  GtkWidget* tree_view = get_widget(context->builder, tree_view_id);
  if (tree_view == nullptr) return;
  gtk_tree_selection_selected_foreach(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree_view)),
                                      callback, data);
}

SASM::SimpleString get_domain_field(_GnomeVZCapplet* /*context*/, GtkTreeModel* model,
                                    GtkTreeIter* iterator) {
  gchar* text = nullptr;
  gtk_tree_model_get(model, iterator, kDomainColumn, &text, -1);
  const SASM::SimpleString domain(text);  // null gives the empty string
  g_free(text);
  return domain;
}

void domain_storage_choice_cb(GtkTreeModel* model, GtkTreePath* /*path*/, GtkTreeIter* iterator,
                              gpointer data) {
  ApplyToRow(model, iterator, data, ApplyStorage);
}

void domain_privacy_cb(GtkTreeModel* model, GtkTreePath* /*path*/, GtkTreeIter* iterator,
                       gpointer data) {
  ApplyToRow(model, iterator, data, ApplyCameraAndMic);
}

void domain_p2p_cb(GtkTreeModel* model, GtkTreePath* /*path*/, GtkTreeIter* iterator,
                   gpointer data) {
  ApplyToRow(model, iterator, data, ApplyPeerAssisted);
}

void delete_domain_cb(GtkTreeModel* model, GtkTreePath* /*path*/, GtkTreeIter* iterator,
                      gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  const SASM::SimpleString domain = get_domain_field(context, model, iterator);
  // A failed removal leaves the site registered; the refresh shows it.
  if (IsSiteRow(domain) &&
      !context->settings_manager->RemoveDomainInformation(domain, true, true)) {
    g_data_left_behind = true;
  }
}

void delete_selected_domains(_GnomeVZCapplet* context, const char* tree_view_id) {
  for_each_selected(context, tree_view_id, delete_domain_cb, context);
  FinishChange(context);
}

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
  gtk_tree_model_get(gtk_combo_box_get_model(GTK_COMBO_BOX(combo)), &row, kChoiceStateColumn,
                     &state, -1);
  return static_cast<State>(state);
}

int32_t site_domain_refusal(const char* text) {
  const Refusal* refusal = RefusalOf(text);
  return refusal != nullptr ? refusal->string_id : 0;
}

extern "C" {

G_MODULE_EXPORT void on_site_storage_button_clicked(GtkButton* /*button*/,
                                                    _GnomeVZCapplet* context) {
  ShowSiteDialog(context, kNewSiteStorage);
}

G_MODULE_EXPORT void on_site_privacy_button_clicked(GtkButton* /*button*/,
                                                    _GnomeVZCapplet* context) {
  ShowSiteDialog(context, kNewSiteCameraAndMic);
}

G_MODULE_EXPORT void on_site_p2p_button_clicked(GtkButton* /*button*/, _GnomeVZCapplet* context) {
  ShowSiteDialog(context, kNewSitePeerAssisted);
}

G_MODULE_EXPORT void on_site_storage_choice_changed(GtkCellRendererCombo* renderer, gchar* /*path*/,
                                                    GtkTreeIter* iterator,
                                                    _GnomeVZCapplet* context) {
  ChangeSelectedRows(context, kNewSiteStorage, renderer, iterator);
}

G_MODULE_EXPORT void on_site_privacy_changed(GtkCellRendererCombo* renderer, gchar* /*path*/,
                                             GtkTreeIter* iterator, _GnomeVZCapplet* context) {
  ChangeSelectedRows(context, kNewSiteCameraAndMic, renderer, iterator);
}

G_MODULE_EXPORT void on_site_p2p_perm_changed(GtkCellRendererCombo* renderer, gchar* /*path*/,
                                              GtkTreeIter* iterator, _GnomeVZCapplet* context) {
  ChangeSelectedRows(context, kNewSitePeerAssisted, renderer, iterator);
}

G_MODULE_EXPORT void on_site_storage_treeview_cursor_changed(GtkTreeView* /*tree_view*/,
                                                             _GnomeVZCapplet* context) {
  FollowSelection(context, FindKind(kNewSiteStorage));
}

G_MODULE_EXPORT void on_site_privacy_treeview_cursor_changed(GtkTreeView* /*tree_view*/,
                                                             _GnomeVZCapplet* context) {
  FollowSelection(context, FindKind(kNewSiteCameraAndMic));
}

G_MODULE_EXPORT void on_site_p2p_treeview_cursor_changed(GtkTreeView* /*tree_view*/,
                                                         _GnomeVZCapplet* context) {
  FollowSelection(context, FindKind(kNewSitePeerAssisted));
}

G_MODULE_EXPORT void on_remove_site_storage_setting_button_clicked(GtkButton* /*button*/,
                                                                   _GnomeVZCapplet* context) {
  delete_selected_domains(context, FindKind(kNewSiteStorage)->tree_view_id);
}

G_MODULE_EXPORT void on_remove_site_privacy_setting_button_clicked(GtkButton* /*button*/,
                                                                   _GnomeVZCapplet* context) {
  delete_selected_domains(context, FindKind(kNewSiteCameraAndMic)->tree_view_id);
}

G_MODULE_EXPORT void on_remove_site_p2p_setting_button_clicked(GtkButton* /*button*/,
                                                               _GnomeVZCapplet* context) {
  delete_selected_domains(context, FindKind(kNewSitePeerAssisted)->tree_view_id);
}

G_MODULE_EXPORT void on_add_site_storage_setting_button_clicked(GtkButton* /*button*/,
                                                                _GnomeVZCapplet* context) {
  OpenNewSiteDialog(context, kNewSiteStorage);
}

G_MODULE_EXPORT void on_add_site_privacy_setting_button_clicked(GtkButton* /*button*/,
                                                                _GnomeVZCapplet* context) {
  OpenNewSiteDialog(context, kNewSiteCameraAndMic);
}

G_MODULE_EXPORT void on_add_site_p2p_setting_button_clicked(GtkButton* /*button*/,
                                                            _GnomeVZCapplet* context) {
  OpenNewSiteDialog(context, kNewSitePeerAssisted);
}

G_MODULE_EXPORT void on_new_site_entry_changed(GtkEditable* entry, _GnomeVZCapplet* context) {
  // The reason was about the text as it was.
  HideRefusal(context);
  set_sensitive(context, "new_site_add_button", gtk_entry_get_text(GTK_ENTRY(entry))[0] != '\0');
}

G_MODULE_EXPORT void on_new_site_add_button_clicked(GtkButton* /*button*/,
                                                    _GnomeVZCapplet* context) {
  const SiteKind* kind = FindKind(context->new_site_target);
  GtkWidget* entry = get_widget(context->builder, "new_site_entry");
  if (kind == nullptr || entry == nullptr) return;
  // As typed: no trimming, no change of case.
  const SASM::SimpleString domain(gtk_entry_get_text(GTK_ENTRY(entry)));
  const State state = get_combo_permission_enum(context, "new_site_permission");
  if (const Refusal* refusal = RefusalOf(domain.mString)) {
    KeepNewSiteDialogOpen(context, entry, *refusal);
  } else if (!context->settings_manager->AddDomainWithDefaultSettings(domain)) {
    // Not registered (a name too long for a folder, a full disk): the
    // dialog says so itself, in place of the general failed-save message.
    context->settings_manager->TakeWriteFailure();
    KeepNewSiteDialogOpen(context, entry, kNotSaved);
  } else if (IsPermission(state)) {
    // A listed domain stays as it is; only its permission of this kind
    // changes.
    kind->apply(domain, state);
  }
  FinishChange(context);
}

}  // extern "C"
