/*
 * Keeps one constant table of builder ids, a row for each list kind, and finds rows in it by kind
 * or by tree view id. Results point into the table and stay valid for the program's run; only the
 * search text is read from a live widget.
 */
#include "app/site_lists/widgets.h"

#include <cstring>

#include "app/site_lists/store_columns.h"

namespace {

// Filled by position, in the field order of SiteListWidgets: a field added there needs its value
// at the same place in each row.
const SiteListWidgets kLists[] = {
    {kStorageList, "storage_by_site_dialog", "site_storage_list", "site_storage_treeview",
     "site_storage_search_label", "site_storage_search_entry", "site_storage_count_label",
     "site_storage_total_label", "site_storage_used_column", "site_storage_permission_column",
     "cellrenderer_storage_permission_settings_combo", kStorageState},
    {kCameraAndMicList, "cam_and_mic_by_site_dialog", "site_privacy_list", "site_privacy_treeview",
     "site_privacy_search_label", "site_privacy_search_entry", "site_privacy_count_label", nullptr,
     nullptr, "site_privacy_cam_and_mic_column", "site_privacy_permission_settings_combo",
     kPermissionState},
    {kPeerAssistedList, "p2p_by_site_dialog", "site_p2p_list", "site_p2p_treeview",
     "site_p2p_search_label", "site_p2p_search_entry", "site_p2p_count_label", nullptr, nullptr,
     "site_p2p_permission_column", "cellrenderer_p2p_permission_settings_combo", kPermissionState},
};

}  // namespace

const SiteListWidgets& site_list_widgets(SiteListKind kind) {
  for (const SiteListWidgets& list : kLists) {
    if (list.kind == kind) return list;
  }
  // A kind without a row gets the storage list's, so the reference always has something to refer
  // to.
  return kLists[0];
}

const SiteListWidgets* site_list_widgets_of_view(const char* tree_view_id) {
  for (const SiteListWidgets& list : kLists) {
    // The null test comes first because strcmp needs a real string.
    if (tree_view_id != nullptr && strcmp(list.tree_view, tree_view_id) == 0) return &list;
  }
  return nullptr;
}

// The text belongs to the entry: copy it if it must outlast the next edit.
const char* site_search_text(_GnomeVZCapplet* context, const SiteListWidgets& list) {
  GtkWidget* entry = get_widget(context->builder, list.search_entry);
  return entry != nullptr ? gtk_entry_get_text(GTK_ENTRY(entry)) : "";
}

const char* site_filter_entry_id(SiteListKind kind) { return site_list_widgets(kind).search_entry; }

const char* site_filter_tree_view_id(SiteListKind kind) {
  return site_list_widgets(kind).tree_view;
}

const char* site_filter_dialog_id(SiteListKind kind) { return site_list_widgets(kind).dialog; }
