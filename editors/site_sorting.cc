/*
 * Turns clicks on column headers into sort requests on the list stores, and keeps the header
 * arrows in step with the order each store reports. A fixed table ties every header to its list
 * and store column, and both the click handler and the arrow drawing work from it. A click only
 * asks the store for a new order; the store's sort change then comes back through a callback,
 * which shows the list sorted and moves the arrow. The heap records handed to the callbacks belong
 * to the store or to the signal connection, and are freed with it.
 */
#include "editors/site_sorting.h"

#include <cstring>

#include "app/refresh.h"
#include "app/site_lists/filter.h"
#include "app/site_lists/sort_state.h"

namespace {

struct Header {
  // The id by which the builder finds the header's GtkTreeViewColumn.
  const char* column_id;
  SiteListKind kind;
  // Counts within the store of `kind` only: the two permission lists share the same numbers, so a
  // column number without its kind does not name one header.
  int sort_column;
};

// Handlers keep pointers to these entries for as long as they are connected, so the table has to
// stay static.
const Header kHeaders[] = {
    {"site_storage_site_column", kStorageList, kStorageDomain},
    {"site_storage_used_column", kStorageList, kStorageUsedBytes},
    {"site_storage_permission_column", kStorageList, kStorageState},
    {"site_privacy_site_column", kCameraAndMicList, kPermissionDomain},
    {"site_privacy_cam_and_mic_column", kCameraAndMicList, kPermissionState},
    {"site_p2p_site_column", kPeerAssistedList, kPermissionDomain},
    {"site_p2p_permission_column", kPeerAssistedList, kPermissionState},
};

const char* StoreId(SiteListKind kind) {
  switch (kind) {
    case kStorageList:
      return "site_storage_list";
    case kCameraAndMicList:
      return "site_privacy_list";
    case kPeerAssistedList:
      return "site_p2p_list";
  }
  return "";
}

// Null when the interface definition has no such store; the installer then leaves that list out
// and a click does nothing.
GtkListStore* Store(_GnomeVZCapplet* context, SiteListKind kind) {
  GObject* object = gtk_builder_get_object(context->builder, StoreId(kind));
  return object != nullptr ? GTK_LIST_STORE(object) : nullptr;
}

// What a header's click and a store's sort change are handed.
struct SortOf {
  _GnomeVZCapplet* context;
  const Header* header;  // null for a store
  SiteListKind kind;
};

void FreeSortOf(gpointer data, GClosure* /*closure*/) { delete static_cast<SortOf*>(data); }

// The same release as FreeSortOf, in the one-argument form that object data asks for; a signal
// connection passes its closure too.
void FreeStoreSortOf(gpointer data) { delete static_cast<SortOf*>(data); }

// The arrow on the header of the sorted column alone, in the list's order.
void ShowSortArrows(_GnomeVZCapplet* context, SiteListKind kind) {
  const SiteListSort sort = site_list_sort(Store(context, kind));
  for (const Header& header : kHeaders) {
    if (header.kind != kind) continue;
    GObject* object = gtk_builder_get_object(context->builder, header.column_id);
    if (object == nullptr) continue;
    GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(object);
    // At most one header of a list matches, since its entries have different sort columns; the
    // others get their arrow taken away below.
    const bool sorted = sort.column == header.sort_column;
    if (sorted) gtk_tree_view_column_set_sort_order(column, sort.order);
    gtk_tree_view_column_set_sort_indicator(column, sorted ? TRUE : FALSE);
  }
}

void SortChanged(gpointer data) {
  const auto* sort = static_cast<const SortOf*>(data);
  // The rows come first and the arrows after: showing the list may give the view a model, which
  // clears the arrows.
  show_site_list_sorted(sort->context, sort->kind);
  ShowSortArrows(sort->context, sort->kind);
}

// The toolkit takes every column's sort arrow away when the list is given
// a model, as the search and the refresh do: the arrow is shown again.
void ModelChanged(GObject* /*view*/, GParamSpec* /*property*/, gpointer data) {
  const auto* sort = static_cast<const SortOf*>(data);
  ShowSortArrows(sort->context, sort->kind);
}

const char* TreeViewId(SiteListKind kind) {
  switch (kind) {
    case kStorageList:
      return "site_storage_treeview";
    case kCameraAndMicList:
      return "site_privacy_treeview";
    case kPeerAssistedList:
      return "site_p2p_treeview";
  }
  return "";
}

// Connected with a table entry each time, so `header` is never null here, unlike in the records
// made for stores and views.
void HeaderClicked(GtkTreeViewColumn* /*column*/, gpointer data) {
  const auto* click = static_cast<const SortOf*>(data);
  GtkListStore* store = Store(click->context, click->kind);
  if (store == nullptr) return;
  const SiteListSort now = site_list_sort(store);
  const int column = click->header->sort_column;
  // Only a second click on an ascending column gives descending. Clicks on the site header, again
  // on it, then on the permission header give ascending, descending, ascending: a change of column
  // starts afresh.
  const GtkSortType order = now.column == column && now.order == GTK_SORT_ASCENDING
                                ? GTK_SORT_DESCENDING
                                : GTK_SORT_ASCENDING;
  // The arrow is not touched here; it follows from the store's sort change, so an order set by
  // other means than a click shows it as well.
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), column, order);
}

}  // namespace

int site_list_sort_column(const char* column_id) {
  if (column_id == nullptr) return -1;
  for (const Header& header : kHeaders) {
    if (strcmp(header.column_id, column_id) == 0) return header.sort_column;
  }
  return -1;
}

void install_site_sorting(_GnomeVZCapplet* context) {
  for (SiteListKind kind : {kStorageList, kCameraAndMicList, kPeerAssistedList}) {
    GtkListStore* store = Store(context, kind);
    if (store == nullptr) continue;
    // The store owns what its sort changes are handed.
    auto* sort = new SortOf{context, nullptr, kind};
    g_object_set_data_full(G_OBJECT(store), "zintar-sort-of", sort, FreeStoreSortOf);
    // Registered after the record is attached to the store, which keeps `sort` alive as long as
    // the store can report changes.
    keep_sort_requests(store, SortChanged, sort);
    GObject* view = gtk_builder_get_object(context->builder, TreeViewId(kind));
    if (view != nullptr) {
      // The view gets a record of its own, because it may outlive the store whose data holds the
      // other one.
      g_signal_connect_data(view, "notify::model", G_CALLBACK(ModelChanged),
                            new SortOf{context, nullptr, kind}, FreeSortOf,
                            static_cast<GConnectFlags>(0));
    }
  }
  for (const Header& header : kHeaders) {
    GObject* object = gtk_builder_get_object(context->builder, header.column_id);
    if (object == nullptr) continue;
    gtk_tree_view_column_set_clickable(GTK_TREE_VIEW_COLUMN(object), TRUE);
    g_signal_connect_data(object, "clicked", G_CALLBACK(HeaderClicked),
                          new SortOf{context, &header, header.kind}, FreeSortOf,
                          static_cast<GConnectFlags>(0));
  }
}
