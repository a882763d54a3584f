#include "app/site_lists/sort_state.h"

namespace {

constexpr char kSortKey[] = "zintar-site-sort";

// The resting state: unsorted, in an order no sorting caller asks for.
constexpr GtkSortType kRestingOrder = GTK_SORT_DESCENDING;

struct KeptSort {
  SiteListSort sort;
  bool resting;  // true while the store is being put back to unsorted
  void (*changed)(gpointer);
  gpointer data;
};

void FreeKeptSort(gpointer kept) { delete static_cast<KeptSort*>(kept); }

// Runs as the store takes a new sort column, before it sorts: put back to
// unsorted meanwhile, the store finds nothing to sort.
void SortRequested(GtkTreeSortable* sortable, gpointer data) {
  auto* kept = static_cast<KeptSort*>(data);
  if (kept->resting) return;
  gint column = GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID;
  GtkSortType order = GTK_SORT_ASCENDING;
  const bool sorted = gtk_tree_sortable_get_sort_column_id(sortable, &column, &order);
  const SiteListSort asked{sorted ? column : -1, sorted ? order : GTK_SORT_ASCENDING};
  kept->resting = true;
  gtk_tree_sortable_set_sort_column_id(sortable, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                       kRestingOrder);
  kept->resting = false;
  if (asked.column == kept->sort.column && asked.order == kept->sort.order) return;
  kept->sort = asked;
  if (kept->changed != nullptr) kept->changed(kept->data);
}

}  // namespace

void keep_sort_requests(GtkListStore* store, void (*changed)(gpointer data), gpointer data) {
  if (g_object_get_data(G_OBJECT(store), kSortKey) != nullptr) return;
  auto* kept = new KeptSort{{-1, GTK_SORT_ASCENDING}, false, changed, data};
  g_object_set_data_full(G_OBJECT(store), kSortKey, kept, FreeKeptSort);
  g_signal_connect(store, "sort-column-changed", G_CALLBACK(SortRequested), kept);
  // A sort asked before now is taken over.
  SortRequested(GTK_TREE_SORTABLE(store), kept);
}

SiteListSort site_list_sort(GtkListStore* store) {
  const auto* kept =
      store != nullptr ? static_cast<const KeptSort*>(g_object_get_data(G_OBJECT(store), kSortKey))
                       : nullptr;
  return kept != nullptr ? kept->sort : SiteListSort{-1, GTK_SORT_ASCENDING};
}
