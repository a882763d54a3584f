#include "editors/site_dialogs.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/batch_run.h"
#include "app/refresh.h"
#include "app/site_lists/filter.h"
#include "app/site_lists/place.h"
#include "editors/removal_confirmation.h"
#include "editors/removal_undo.h"
#include "editors/site_search_focus.h"
#include "editors/store_feedback.h"
#include "settings/permission_setting.h"
#include "settings/site_batches.h"
#include "settings/storage_setting.h"
#include "store/manager/settings_batch.h"
#include "store/manager/settings_manager.h"

namespace {

using State = PermissionSetting::_SettingsPermissionState;

const SASM::SimpleString& Master() { return SASM::SettingsManager::MasterDomain(); }

// Block also deletes the site's local storage, in the commit.
bool ApplyStorage(const SASM::SimpleString& domain, State state) {
  return StorageSetting::siteLimit(domain).setPermissionState(state).commit();
}

bool ApplyCameraAndMic(const SASM::SimpleString& domain, State state) {
  PermissionSetting::cameraAndMic(domain).setState(state);
  return true;
}

bool ApplyPeerAssisted(const SASM::SimpleString& domain, State state) {
  PermissionSetting::peerAssisted(domain).setState(state);
  return true;
}

// The limit only: a Block's removal of local storage follows on its own
// (block_site_storage).
std::unique_ptr<SASM::SettingsBatch> StorageForSites(std::vector<SASM::SimpleString> sites,
                                                     State state) {
  return StorageSetting::siteLimit().setPermissionState(state).startForSites(std::move(sites));
}

std::unique_ptr<SASM::SettingsBatch> CameraAndMicForSites(std::vector<SASM::SimpleString> sites,
                                                          State state) {
  return PermissionSetting::cameraAndMic().startForSites(std::move(sites), state);
}

std::unique_ptr<SASM::SettingsBatch> PeerAssistedForSites(std::vector<SASM::SimpleString> sites,
                                                          State state) {
  return PermissionSetting::peerAssisted().startForSites(std::move(sites), state);
}

State StorageInitialState() { return StorageSetting::globalLimit().getPermissionState(); }

State CameraAndMicInitialState() {
  return PermissionSetting::cameraAndMicBlockedForAll()
             ? PermissionSetting::kSettingsPermissionBlock
             : PermissionSetting::kSettingsPermissionAsk;
}

State PeerAssistedInitialState() { return PermissionSetting::kSettingsPermissionAllow; }

const SiteList kSiteLists[] = {
    {kCameraAndMicList, "cam_and_mic_by_site_dialog", "site_privacy_treeview",
     "remove_site_privacy_setting_button", 31006, 31007, CameraAndMicInitialState,
     CameraAndMicForSites, ApplyCameraAndMic},
    {kStorageList, "storage_by_site_dialog", "site_storage_treeview",
     "remove_site_storage_setting_button", 21107, 21108, StorageInitialState, StorageForSites,
     ApplyStorage},
    {kPeerAssistedList, "p2p_by_site_dialog", "site_p2p_treeview", "remove_site_p2p_setting_button",
     41200, 41201, PeerAssistedInitialState, PeerAssistedForSites, ApplyPeerAssisted},
};

// A row the per-site edits may touch. A registry entry named like the
// master domain (which only another program can have put there) is left
// alone: a "site" change to it would reach the global settings, and its
// removal would delete the global settings file.
bool IsSiteRow(const SASM::SimpleString& domain) {
  return domain.mString[0] != '\0' && strcmp(domain.mString, Master().mString) != 0;
}

// The state of the chosen row of the combo cell's model; -1 when it cannot
// be read.
int ChosenState(GtkCellRendererCombo* renderer, GtkTreeIter* iterator) {
  GtkTreeModel* model = nullptr;
  g_object_get(renderer, "model", &model, nullptr);
  if (model == nullptr) return -1;
  int state = -1;
  if (iterator != nullptr && gtk_tree_model_get_n_columns(model) > kChoiceState &&
      gtk_tree_model_get_column_type(model, kChoiceState) == G_TYPE_INT) {
    gtk_tree_model_get(model, iterator, kChoiceState, &state, -1);
  }
  g_object_unref(model);
  return state;
}

// Selection walk: the row's domain into the std::vector<std::string> `data`.
void CollectName(GtkTreeModel* model, GtkTreePath* /*path*/, GtkTreeIter* iterator, gpointer data) {
  gchar* text = nullptr;
  gtk_tree_model_get(model, iterator, kSiteDomain, &text, -1);
  static_cast<std::vector<std::string>*>(data)->push_back(text != nullptr ? text : "");
  g_free(text);
}

// The sites of the selected rows of the tree view, in list order, sharing
// the registry's copies of their names.
std::vector<SASM::SimpleString> SelectedSites(_GnomeVZCapplet* context, const char* tree_view_id) {
  std::vector<std::string> names;
  for_each_selected(context, tree_view_id, CollectName, &names);
  std::vector<SASM::SimpleString> sites;
  for (const std::string& name : names) {
    SASM::SimpleString site = SASM::SimpleString::SharedOrCopy(name.c_str());
    if (IsSiteRow(site)) sites.push_back(site);
  }
  return sites;
}

}  // namespace

void block_site_storage(_GnomeVZCapplet* context, GtkWidget* window,
                        const std::vector<SASM::SimpleString>& sites) {
  std::vector<SASM::SiteChange> before = StorageSetting::limitsOf(sites);
  const auto written = find_site_list(kStorageList)
                           ->start_for_sites(sites, PermissionSetting::kSettingsPermissionBlock);
  run_batch(context, window, written.get(), BatchWords::kSaving);
  context->keep_storage_sizes = true;
  // A block deletes the storage of the sites it was stored for; the
  // other sites' sizes stay as shown.
  const std::vector<SASM::SimpleString> blocked = written->succeeded();
  context->storage_touched = &blocked;
  const auto removal = StorageSetting::startStorageRemoval(blocked);
  run_batch(context, window, removal.get(), BatchWords::kDeleting);
  finish_site_change(context, !removal->all_succeeded());
  context->storage_touched = nullptr;
  offer_removal_undo(context, window, {removal->TakeHeld(), nullptr, std::move(before)});
}

namespace {

// Gives every selected site the chosen permission, the sites' files
// written with the window alive; a Block of local storage then deletes
// the storage of the sites whose block was stored.
void ChangeSelectedRows(_GnomeVZCapplet* context, SiteListKind kind, GtkCellRendererCombo* renderer,
                        GtkTreeIter* iterator) {
  const SiteList* list = find_site_list(kind);
  const int state = ChosenState(renderer, iterator);
  GtkWidget* tree_view = get_widget(context->builder, list->tree_view_id);
  const ListPlace place(tree_view != nullptr ? GTK_TREE_VIEW(tree_view) : nullptr, kSiteDomain);
  // A choice that is not a permission would be written as some other one.
  if (tree_view != nullptr && kind == kStorageList &&
      state == PermissionSetting::kSettingsPermissionBlock) {
    block_site_storage(context, gtk_widget_get_toplevel(tree_view),
                       SelectedSites(context, list->tree_view_id));
    place.Keep();
    return;
  }
  bool data_left_behind = false;
  if (tree_view != nullptr && is_permission(state)) {
    GtkWidget* window = gtk_widget_get_toplevel(tree_view);
    const auto written = list->start_for_sites(SelectedSites(context, list->tree_view_id),
                                               static_cast<State>(state));
    run_batch(context, window, written.get(), BatchWords::kSaving);
    context->keep_storage_sizes = true;
  }
  finish_site_change(context, data_left_behind);
  place.Keep();
}

// The list is given its rows, its search emptied, before the dialog shows:
// the dialog's size is worked out as it shows, with the list's scroll bar.
void ShowSiteDialog(_GnomeVZCapplet* context, SiteListKind kind) {
  empty_site_search(context, find_site_list(kind)->dialog_id);
  give_site_list_rows(context, kind);
  show_transient_dialog(context, find_site_list(kind)->dialog_id, "velmora_zintar_dialog", 0);
}

void FollowSelection(_GnomeVZCapplet* context, SiteListKind kind) {
  const SiteList* list = find_site_list(kind);
  follow_selection(context, list->tree_view_id, list->remove_button_id);
}

}  // namespace

const SiteList* find_site_list(int kind) {
  for (const SiteList& list : kSiteLists) {
    if (list.kind == kind) return &list;
  }
  return nullptr;
}

bool is_permission(int state) {
  return state >= PermissionSetting::kSettingsPermissionBlock &&
         state <= PermissionSetting::kSettingsPermissionAllow;
}

void for_each_selected(_GnomeVZCapplet* context, const char* tree_view_id,
                       GtkTreeSelectionForeachFunc callback, gpointer data) {
  // The rows the user can see: never one a search hides.
  for_each_shown_selected(context, tree_view_id, callback, data);
}

SASM::SimpleString get_domain_field(_GnomeVZCapplet* /*context*/, GtkTreeModel* model,
                                    GtkTreeIter* iterator) {
  gchar* text = nullptr;
  gtk_tree_model_get(model, iterator, kSiteDomain, &text, -1);
  const SASM::SimpleString domain(text);  // null gives the empty string
  g_free(text);
  return domain;
}

void delete_selected_domains(_GnomeVZCapplet* context, const char* tree_view_id) {
  GtkWidget* tree_view = get_widget(context->builder, tree_view_id);
  if (tree_view == nullptr) return;
  std::vector<std::string> names;
  for_each_selected(context, tree_view_id, CollectName, &names);
  // Nothing the user can see is selected: nothing to remove, and no place
  // to move on from.
  if (names.empty()) return;
  GtkWidget* window = gtk_widget_get_toplevel(tree_view);
  if (!confirm_site_removal(context, window, names)) return;
  const ListPlace place(GTK_TREE_VIEW(tree_view), kSiteDomain);
  const auto removal = StartSiteRemoval(SelectedSites(context, tree_view_id));
  run_batch(context, window, removal.get(), BatchWords::kDeleting);
  // The removed sites leave the list, the others' sizes stay as shown;
  // after a failure, whatever part of a site's storage went, all are
  // sized anew.
  context->keep_storage_sizes = removal->all_succeeded();
  // A failed removal leaves the site registered; the refresh shows it.
  finish_site_change(context, !removal->all_succeeded());
  place.MoveOnFromSelection();
  offer_removal_undo(context, window, {removal->TakeHeld(), nullptr, {}});
}

extern "C" {

G_MODULE_EXPORT void on_site_storage_button_clicked(GtkButton* /*button*/,
                                                    _GnomeVZCapplet* context) {
  ShowSiteDialog(context, kStorageList);
}

G_MODULE_EXPORT void on_site_privacy_button_clicked(GtkButton* /*button*/,
                                                    _GnomeVZCapplet* context) {
  ShowSiteDialog(context, kCameraAndMicList);
}

G_MODULE_EXPORT void on_site_p2p_button_clicked(GtkButton* /*button*/, _GnomeVZCapplet* context) {
  ShowSiteDialog(context, kPeerAssistedList);
}

G_MODULE_EXPORT void on_site_storage_choice_changed(GtkCellRendererCombo* renderer, gchar* /*path*/,
                                                    GtkTreeIter* iterator,
                                                    _GnomeVZCapplet* context) {
  ChangeSelectedRows(context, kStorageList, renderer, iterator);
}

G_MODULE_EXPORT void on_site_privacy_changed(GtkCellRendererCombo* renderer, gchar* /*path*/,
                                             GtkTreeIter* iterator, _GnomeVZCapplet* context) {
  ChangeSelectedRows(context, kCameraAndMicList, renderer, iterator);
}

G_MODULE_EXPORT void on_site_p2p_perm_changed(GtkCellRendererCombo* renderer, gchar* /*path*/,
                                              GtkTreeIter* iterator, _GnomeVZCapplet* context) {
  ChangeSelectedRows(context, kPeerAssistedList, renderer, iterator);
}

G_MODULE_EXPORT void on_site_storage_treeview_cursor_changed(GtkTreeView* /*tree_view*/,
                                                             _GnomeVZCapplet* context) {
  FollowSelection(context, kStorageList);
}

G_MODULE_EXPORT void on_site_privacy_treeview_cursor_changed(GtkTreeView* /*tree_view*/,
                                                             _GnomeVZCapplet* context) {
  FollowSelection(context, kCameraAndMicList);
}

G_MODULE_EXPORT void on_site_p2p_treeview_cursor_changed(GtkTreeView* /*tree_view*/,
                                                         _GnomeVZCapplet* context) {
  FollowSelection(context, kPeerAssistedList);
}

G_MODULE_EXPORT void on_remove_site_storage_setting_button_clicked(GtkButton* /*button*/,
                                                                   _GnomeVZCapplet* context) {
  delete_selected_domains(context, find_site_list(kStorageList)->tree_view_id);
}

G_MODULE_EXPORT void on_remove_site_privacy_setting_button_clicked(GtkButton* /*button*/,
                                                                   _GnomeVZCapplet* context) {
  delete_selected_domains(context, find_site_list(kCameraAndMicList)->tree_view_id);
}

G_MODULE_EXPORT void on_remove_site_p2p_setting_button_clicked(GtkButton* /*button*/,
                                                               _GnomeVZCapplet* context) {
  delete_selected_domains(context, find_site_list(kPeerAssistedList)->tree_view_id);
}

}  // extern "C"
