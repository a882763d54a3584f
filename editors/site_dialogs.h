// The three per-site dialogs (local storage, camera and microphone,
// peer-assisted networking) and the add-site dialog they share.
//
// The lists are filled by the page refresh; these handlers only read the
// selection, change the store, and refresh. A permission chosen in one
// row's combo cell applies to every selected row.
#ifndef ZINTAR_EDITORS_SITE_DIALOGS_H_
#define ZINTAR_EDITORS_SITE_DIALOGS_H_

#include <gtk/gtk.h>

#include "app/context.h"
#include "settings/permission_setting.h"
#include "store/core/simple_string.h"

// Calls `callback` for every selected row of the tree view `tree_view_id`,
// in list order. The callback must not change the list.
void for_each_selected(_GnomeVZCapplet* context, const char* tree_view_id,
                       GtkTreeSelectionForeachFunc callback, gpointer data);

// A copy of the row's domain (column 0); empty when the cell is empty.
SASM::SimpleString get_domain_field(_GnomeVZCapplet* context, GtkTreeModel* model,
                                    GtkTreeIter* iterator);

// What the per-row callbacks of a permission change receive as data.
struct SitePermissionChange {
  _GnomeVZCapplet* context;
  int state;  // a PermissionSetting::_SettingsPermissionState
};

// Per-row callbacks of a permission change; `data` is a
// SitePermissionChange. Rows without a domain are skipped.
void domain_storage_choice_cb(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iterator,
                              gpointer data);
void domain_privacy_cb(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iterator,
                       gpointer data);
void domain_p2p_cb(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iterator, gpointer data);

// Per-row callback of a removal; `data` is the context.
void delete_domain_cb(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iterator, gpointer data);
// Removes every selected site of the tree view with its settings and local
// storage, then refreshes.
void delete_selected_domains(_GnomeVZCapplet* context, const char* tree_view_id);

// Makes row `state` - 1 of the permission combo box active (1, 2, 3:
// Block, Ask, Allow).
void set_combo_permission_enum(_GnomeVZCapplet* context, const char* combo_id,
                               PermissionSetting::_SettingsPermissionState state);
// The "permission_enum" column of the active row; Unknown when no row is
// active.
PermissionSetting::_SettingsPermissionState get_combo_permission_enum(_GnomeVZCapplet* context,
                                                                      const char* combo_id);

// 0 for a text that can name a site, else the string id of the reason it
// cannot: blank (empty or white space only), holding a control character
// (a tab, a line break) or "/", or "." or "..", or the master domain's
// name. Any other text is taken exactly as typed.
int32_t site_domain_refusal(const char* text);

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
// refresh, which empties the selection, makes it insensitive again.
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

// Opening the add-site dialog for one kind.
G_MODULE_EXPORT void on_add_site_storage_setting_button_clicked(GtkButton* button,
                                                                _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_add_site_privacy_setting_button_clicked(GtkButton* button,
                                                                _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_add_site_p2p_setting_button_clicked(GtkButton* button,
                                                            _GnomeVZCapplet* context);

// Add is sensitive exactly while the entry holds text.
G_MODULE_EXPORT void on_new_site_entry_changed(GtkEditable* entry, _GnomeVZCapplet* context);
// Registers the typed domain, exactly as typed, with the chosen permission
// of the kind that opened the dialog. A text that cannot name a site is
// refused, and nothing is written; a registration that fails is no
// success either. Then the dialog stays open with the text selected and
// the reason under it, for the user to correct it.
G_MODULE_EXPORT void on_new_site_add_button_clicked(GtkButton* button, _GnomeVZCapplet* context);
}

#endif  // ZINTAR_EDITORS_SITE_DIALOGS_H_
