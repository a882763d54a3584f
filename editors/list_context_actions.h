// What the lists' context menus' items do: the lists they act on and the
// choices an item hands to the main loop when it is chosen.
#ifndef ZINTAR_EDITORS_LIST_CONTEXT_ACTIONS_H_
#define ZINTAR_EDITORS_LIST_CONTEXT_ACTIONS_H_

#include <gtk/gtk.h>

#include "editors/list_context_menu.h"

namespace list_context_actions {

// One site list: its view, its store (whose sort requests the headers
// make too), its permission cell and its Remove button.
struct SiteListWidgets {
  const char* tree_view_id;
  const char* store_id;
  const char* renderer_id;
  const char* remove_button_id;
};

inline constexpr SiteListWidgets kSiteLists[] = {
    {"site_storage_treeview", "site_storage_list", "cellrenderer_storage_permission_settings_combo",
     "remove_site_storage_setting_button"},
    {"site_privacy_treeview", "site_privacy_list", "site_privacy_permission_settings_combo",
     "remove_site_privacy_setting_button"},
    {"site_p2p_treeview", "site_p2p_list", "cellrenderer_p2p_permission_settings_combo",
     "remove_site_p2p_setting_button"},
};

inline constexpr char kTrustedView[] = "trusted_locations_treeview";

const SiteListWidgets* SiteListOf(const char* tree_view_id);

enum class Action {
  kRemove,      // a site list's or the trusted list's Remove button
  kPermission,  // `value` is the state
  kSortColumn,  // `value` is the store column
  kSortOrder,   // `value` is the GtkSortType
  kAddFile,
  kAddFolder,
  kRename,
};

// What an item does, handed to the main loop when it is chosen.
struct Choice {
  _GnomeVZCapplet* context;
  const char* tree_view_id;
  Action action;
  int value;
};

void FreeChoice(gpointer data, GClosure* closure);

GtkListStore* StoreOf(_GnomeVZCapplet* context, const SiteListWidgets& list);

// Hands the item's choice to the main loop.
void ItemActivated(GtkMenuItem* item, gpointer data);

}  // namespace list_context_actions

#endif  // ZINTAR_EDITORS_LIST_CONTEXT_ACTIONS_H_
