#include "app/site_lists/sort.h"

#include <cstdint>

#include "app/site_lists/order.h"
#include "app/site_lists/sort_state.h"
#include "app/site_lists/store_columns.h"

namespace {

// `use_memo` false sorts in a memo of its own (a header's sort, of the rows
// in the order they show), leaving the refresh's memo as it is.
std::vector<int> RowOrder(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows,
                          bool use_memo) {
  const SiteListSort sort = site_list_sort(store);
  const bool descending = sort.order == GTK_SORT_DESCENDING;
  if (sort.column >= 0) {
    static const char kMemoKey[] = "zintar-sort-memo";
    SortMemo own;
    auto* memo =
        use_memo ? static_cast<SortMemo*>(g_object_get_data(G_OBJECT(store), kMemoKey)) : &own;
    if (memo == nullptr) {
      memo = new SortMemo;
      g_object_set_data_full(G_OBJECT(store), kMemoKey, memo,
                             [](gpointer kept) { delete static_cast<SortMemo*>(kept); });
    }
    if (sort.column == columns.domain) return memo->ByDomain(rows.domains, descending);
    if (sort.column == columns.state) {
      // The state's 32 bits as an unsigned number.
      std::vector<uint64_t> keys(rows.states.size());
      for (size_t i = 0; i < rows.states.size(); ++i)
        keys[i] = static_cast<uint32_t>(rows.states[i]);
      return memo->ByNumber(keys, descending);
    }
    if (columns.bytes >= 0 && sort.column == columns.bytes) {
      return memo->ByNumber(std::vector<uint64_t>(rows.bytes.begin(), rows.bytes.end()),
                            descending);
    }
  }
  std::vector<int> order(rows.domains.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  return order;
}

}  // namespace

SiteRowColumns site_row_columns(SiteListKind kind) {
  if (kind == kStorageList) return {kStorageDomain, kStorageState, kStorageUsedBytes};
  return {kPermissionDomain, kPermissionState, -1};
}

std::vector<int> site_rows_order(GtkListStore* store, const SiteRowColumns& columns,
                                 const SiteRows& rows) {
  return RowOrder(store, columns, rows, true);
}

void sort_site_list_store(GtkListStore* store, SiteListKind kind) {
  if (site_list_sort(store).column < 0) return;
  const SiteRowColumns columns = site_row_columns(kind);
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  std::vector<gchar*> names;
  SiteRows rows;
  GtkTreeIter row;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &row); more;
       more = gtk_tree_model_iter_next(model, &row)) {
    gchar* name = nullptr;
    gint state = 0;
    gtk_tree_model_get(model, &row, columns.domain, &name, columns.state, &state, -1);
    names.push_back(name);
    rows.states.push_back(state);
    if (columns.bytes >= 0) {
      guint64 used = 0;
      gtk_tree_model_get(model, &row, columns.bytes, &used, -1);
      rows.bytes.push_back(used);
    }
  }
  rows.domains.assign(names.begin(), names.end());
  std::vector<int> order = RowOrder(store, columns, rows, false);
  for (gchar* name : names) g_free(name);
  if (order.size() > 1) gtk_list_store_reorder(store, order.data());
  note_site_rows_reordered(store, order);
}
