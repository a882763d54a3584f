#include "app/site_lists/sort.h"

#include <algorithm>
#include <cstdint>

#include "app/site_lists/order.h"
#include "app/site_lists/sort_state.h"
#include "app/site_lists/store_columns.h"
#include "store/core/interned_names.h"

namespace {

// What a store was last given to show, in registry order, and the sort it
// shows them in; `valid` while the store holds exactly those rows in that
// sort. The store's own signals take it back when anyone else changes
// the store.
struct LastShown {
  bool valid = false;
  bool writing = false;  // our own change of the store, which keeps it
  SiteListSort sort{-1, GTK_SORT_ASCENDING};
  std::vector<const char*> domains;  // the names' shared copies
  std::vector<int> states;
  std::vector<guint64> bytes;
};

void StoreChanged(LastShown* last) {
  if (!last->writing) last->valid = false;
}

void RowChanged(GtkTreeModel*, GtkTreePath*, GtkTreeIter*, gpointer last) {
  StoreChanged(static_cast<LastShown*>(last));
}

void RowDeleted(GtkTreeModel*, GtkTreePath*, gpointer last) {
  StoreChanged(static_cast<LastShown*>(last));
}

void RowsReordered(GtkTreeModel*, GtkTreePath*, GtkTreeIter*, gpointer, gpointer last) {
  StoreChanged(static_cast<LastShown*>(last));
}

LastShown* LastShownOf(GtkListStore* store) {
  static const char kLastShownKey[] = "zintar-last-shown";
  auto* last = static_cast<LastShown*>(g_object_get_data(G_OBJECT(store), kLastShownKey));
  if (last != nullptr) return last;
  last = new LastShown;
  g_object_set_data_full(G_OBJECT(store), kLastShownKey, last,
                         [](gpointer kept) { delete static_cast<LastShown*>(kept); });
  g_signal_connect(store, "row-changed", G_CALLBACK(RowChanged), last);
  g_signal_connect(store, "row-inserted", G_CALLBACK(RowChanged), last);
  g_signal_connect(store, "row-deleted", G_CALLBACK(RowDeleted), last);
  g_signal_connect(store, "rows-reordered", G_CALLBACK(RowsReordered), last);
  return last;
}

bool SameSort(const SiteListSort& a, const SiteListSort& b) {
  return a.column == b.column && (a.column < 0 || a.order == b.order);
}

// True when every name is its shared copy: two rows of the same pointer
// then name the same site, and the pointer stays valid for the run.
bool AllShared(const std::vector<const char*>& domains) {
  return std::all_of(domains.begin(), domains.end(),
                     [](const char* domain) { return SASM::IsInternedName(domain); });
}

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

bool show_sorted_site_rows(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows,
                           const std::function<void()>& changing) {
  LastShown* last = LastShownOf(store);
  const SiteListSort sort = site_list_sort(store);
  if (last->valid && SameSort(last->sort, sort) && last->domains == rows.domains &&
      last->states == rows.states && last->bytes == rows.bytes) {
    return false;
  }
  const std::vector<int> order = RowOrder(store, columns, rows, true);
  last->writing = true;
  const bool changed = show_site_rows(store, columns, rows, order, changing);
  last->writing = false;
  last->valid = AllShared(rows.domains);
  last->sort = sort;
  if (last->valid) {
    last->domains = rows.domains;
    last->states = rows.states;
    last->bytes = rows.bytes;
  } else {
    last->domains = {};
    last->states = {};
    last->bytes = {};
  }
  return changed;
}

void sort_site_list_store(GtkListStore* store, SiteListKind kind) {
  if (site_list_sort(store).column < 0) return;
  const SiteRowColumns columns = site_row_columns(kind);
  LastShown* last = LastShownOf(store);
  const std::vector<int>& shown = site_rows_shown_order(store);
  SiteRows rows;
  std::vector<gchar*> names;
  if (last->valid && shown.size() == last->domains.size()) {
    // The rows as the store shows them, from what it was given: nothing to
    // read from the store or copy.
    rows.domains.reserve(shown.size());
    rows.states.reserve(shown.size());
    for (int i : shown) {
      rows.domains.push_back(last->domains[i]);
      rows.states.push_back(last->states[i]);
      if (columns.bytes >= 0) rows.bytes.push_back(last->bytes[i]);
    }
  } else {
    GtkTreeModel* model = GTK_TREE_MODEL(store);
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
  }
  std::vector<int> order = RowOrder(store, columns, rows, false);
  for (gchar* name : names) g_free(name);
  // The same rows, now in the new sort.
  last->writing = true;
  if (order.size() > 1) gtk_list_store_reorder(store, order.data());
  last->writing = false;
  last->sort = site_list_sort(store);
  note_site_rows_reordered(store, order);
}
