#include "app/site_lists/sort.h"

#include <algorithm>
#include <cstdint>

#include "app/site_lists/model.h"
#include "app/site_lists/order.h"
#include "app/site_lists/sort_state.h"
#include "app/site_lists/store_columns.h"
#include "store/core/interned_names.h"

namespace {

// What a list's model was last given to show, in registry order, and the
// sort it shows them in; `valid` while the model holds exactly those rows
// in that sort: `changes` is the model's count of changes then, so that a
// change by anyone else takes it back.
struct LastShown {
  bool valid = false;
  guint changes = 0;
  SiteListSort sort{-1, GTK_SORT_ASCENDING};
  std::vector<const char*> domains;  // the names' shared copies
  std::vector<int> states;
  std::vector<guint64> bytes;
};

LastShown* LastShownOf(GtkListStore* store) {
  static const char kLastShownKey[] = "zintar-last-shown";
  auto* last = static_cast<LastShown*>(g_object_get_data(G_OBJECT(store), kLastShownKey));
  if (last != nullptr) return last;
  last = new LastShown;
  g_object_set_data_full(G_OBJECT(store), kLastShownKey, last,
                         [](gpointer kept) { delete static_cast<LastShown*>(kept); });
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
  SiteListModel* model = site_list_model_on(store, columns);
  if (last->valid && last->changes == site_list_model_changes(model) &&
      SameSort(last->sort, sort) && last->domains == rows.domains && last->states == rows.states &&
      last->bytes == rows.bytes) {
    return false;
  }
  const std::vector<int> order = RowOrder(store, columns, rows, true);
  bool changed = true;
  if (site_list_model_holds(model, rows)) {
    changed = site_list_model_order(model) != order;
    if (changed) {
      changing();
      site_list_model_set_order(model, order);
    }
  } else {
    changing();
    site_list_model_set_rows(model, rows, order);
  }
  last->valid = AllShared(rows.domains);
  last->changes = site_list_model_changes(model);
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
  SiteListModel* model = site_list_model_on(store, columns);
  // The rows in the order they show now, read from the model: a header's
  // sort keeps that order among ties.
  const std::vector<int> shown = site_list_model_order(model);
  SiteRows rows;
  rows.domains.reserve(shown.size());
  rows.states.reserve(shown.size());
  for (int site : shown) {
    rows.domains.push_back(site_list_model_name(model, site));
    rows.states.push_back(site_list_model_state(model, site));
    if (columns.bytes >= 0) rows.bytes.push_back(site_list_model_bytes(model, site));
  }
  const std::vector<int> sorted = RowOrder(store, columns, rows, false);
  std::vector<int> order(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) order[i] = shown[static_cast<size_t>(sorted[i])];
  // The same rows, now in the new sort.
  LastShown* last = LastShownOf(store);
  // Still the rows the refresh gave, if it was so before.
  const bool kept = last->changes == site_list_model_changes(model);
  if (order != shown) site_list_model_set_order(model, order);
  if (kept) last->changes = site_list_model_changes(model);
  last->sort = site_list_sort(store);
}
