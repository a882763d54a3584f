// The three per-site dialogs: local storage, camera and microphone, and
// peer-assisted networking, each with its list of sites.
//
// The lists are filled by the page refresh; these handlers only read the
// selection, change the store, and refresh. A permission chosen in one
// row's combo cell applies to every selected row. The add-site dialog that
// each of them opens is in add_site_dialog.h.
#ifndef ZINTAR_EDITORS_SITE_DIALOGS_H_
#define ZINTAR_EDITORS_SITE_DIALOGS_H_

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/context.h"
#include "settings/permission_setting.h"
#include "store/core/simple_string.h"
#include "store/manager/settings_batch.h"

// One per-site list: its widgets, the texts and initial permission of the
// add-site dialog it opens, and how a permission reaches a site.
struct SiteList {
  SiteListKind kind;
  const char* dialog_id;
  const char* tree_view_id;
  const char* remove_button_id;
  // The add-site dialog's title and the label of its permission choice.
  int32_t title_string_id;
  int32_t label_string_id;
  // The permission the add-site dialog offers first.
  PermissionSetting::_SettingsPermissionState (*initial_state)();
  // The permission for many sites at once: the batch, not yet run (for
  // local storage the limits only; a Block's removal follows on its own).
  std::unique_ptr<SASM::SettingsBatch> (*start_for_sites)(
      std::vector<SASM::SimpleString> sites, PermissionSetting::_SettingsPermissionState state);
  // Gives the site the permission; false when that left some of the
  // site's data behind (a Block of local storage that deleted not all).
  bool (*apply)(const SASM::SimpleString& domain,
                PermissionSetting::_SettingsPermissionState state);
};

// Null for a number that names no SiteListKind.
const SiteList* find_site_list(int kind);

// True for Block, Ask and Allow.
bool is_permission(int state);

// Calls `callback` for every selected row of the tree view `tree_view_id`
// that the user can see (for_each_shown_selected), in list order. The
// callback must not change the list.
void for_each_selected(_GnomeVZCapplet* context, const char* tree_view_id,
                       GtkTreeSelectionForeachFunc callback, gpointer data);

// A copy of the row's domain (column kSiteDomain); empty when the cell is
// empty.
SASM::SimpleString get_domain_field(_GnomeVZCapplet* context, GtkTreeModel* model,
                                    GtkTreeIter* iterator);

// Removes every selected site of the tree view with its settings and local
// storage, then refreshes; more than one site only once the user confirmed.
// The cursor then moves on to the row after the removed ones.
void delete_selected_domains(_GnomeVZCapplet* context, const char* tree_view_id);

// Blocks the local storage of `sites`, their storage removed and the bar
// that undoes it (limits and data) shown in `window`.
void block_site_storage(_GnomeVZCapplet* context, GtkWidget* window,
                        const std::vector<SASM::SimpleString>& sites);

extern "C" {
// Opening the per-site dialogs.
G_MODULE_EXPORT void on_site_storage_button_clicked(GtkButton* button, _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_site_privacy_button_clicked(GtkButton* button, _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_site_p2p_button_clicked(GtkButton* button, _GnomeVZCapplet* context);

// The permission combo cells: `iterator` is the chosen row of the combo's
// model; the edited row's `path` is not used.
G_MODULE_EXPORT void on_site_storage_choice_changed(GtkCellRendererCombo* renderer, gchar* path,
                                                    GtkTreeIter* iterator,
                                                    _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_site_privacy_changed(GtkCellRendererCombo* renderer, gchar* path,
                                             GtkTreeIter* iterator, _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_site_p2p_perm_changed(GtkCellRendererCombo* renderer, gchar* path,
                                              GtkTreeIter* iterator, _GnomeVZCapplet* context);

// The remove button is sensitive exactly while a row is selected; the
// refresh, which empties the selection, makes it insensitive again, until
// the handler that changed the store puts the user's selection back.
G_MODULE_EXPORT void on_site_storage_treeview_cursor_changed(GtkTreeView* tree_view,
                                                             _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_site_privacy_treeview_cursor_changed(GtkTreeView* tree_view,
                                                             _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_site_p2p_treeview_cursor_changed(GtkTreeView* tree_view,
                                                         _GnomeVZCapplet* context);

G_MODULE_EXPORT void on_remove_site_storage_setting_button_clicked(GtkButton* button,
                                                                   _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_remove_site_privacy_setting_button_clicked(GtkButton* button,
                                                                   _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_remove_site_p2p_setting_button_clicked(GtkButton* button,
                                                               _GnomeVZCapplet* context);
}

#endif  // ZINTAR_EDITORS_SITE_DIALOGS_H_
