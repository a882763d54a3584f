#include "app/site_lists/rows.h"

#include <cstring>

namespace {

// True when the store's row `iter` holds row `i` of `rows`. The values are
// read one by one, each copied once, into its value: this runs for every
// row at every refresh.
bool RowHolds(GtkTreeModel* model, GtkTreeIter* iter, const SiteRowColumns& columns,
              const SiteRows& rows, size_t i) {
  GValue number = G_VALUE_INIT;
  gtk_tree_model_get_value(model, iter, columns.state, &number);
  const bool same_state = g_value_get_int(&number) == rows.states[i];
  g_value_unset(&number);
  if (!same_state) return false;
  if (columns.bytes >= 0) {
    gtk_tree_model_get_value(model, iter, columns.bytes, &number);
    const bool same_bytes = g_value_get_uint64(&number) == rows.bytes[i];
    g_value_unset(&number);
    if (!same_bytes) return false;
  }
  GValue value = G_VALUE_INIT;
  gtk_tree_model_get_value(model, iter, columns.domain, &value);
  const gchar* domain = g_value_get_string(&value);
  const char* wanted = rows.domains[i] != nullptr ? rows.domains[i] : "";
  const bool same = strcmp(domain != nullptr ? domain : "", wanted) == 0;
  g_value_unset(&value);
  return same;
}

// The columns and values of row `i`, for the store's vector calls.
class RowValues {
 public:
  RowValues(const SiteRowColumns& columns, const SiteRows& rows, size_t i) {
    mColumns[0] = columns.domain;
    g_value_init(&mValues[0], G_TYPE_STRING);
    g_value_set_static_string(&mValues[0], rows.domains[i]);
    mColumns[1] = columns.state;
    g_value_init(&mValues[1], G_TYPE_INT);
    g_value_set_int(&mValues[1], rows.states[i]);
    mCount = 2;
    if (columns.bytes >= 0) {
      mColumns[2] = columns.bytes;
      g_value_init(&mValues[2], G_TYPE_UINT64);
      g_value_set_uint64(&mValues[2], rows.bytes[i]);
      mCount = 3;
    }
  }
  ~RowValues() {
    for (int i = 0; i < mCount; ++i) g_value_unset(&mValues[i]);
  }
  RowValues(const RowValues&) = delete;
  RowValues& operator=(const RowValues&) = delete;

  gint* columns() { return mColumns; }
  GValue* values() { return mValues; }
  int count() const { return mCount; }

 private:
  gint mColumns[3] = {0, 0, 0};
  GValue mValues[3] = {G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT};
  int mCount = 0;
};

}  // namespace

bool site_rows_shown(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows) {
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  if (gtk_tree_model_iter_n_children(model, nullptr) != static_cast<gint>(rows.domains.size())) {
    return false;
  }
  GtkTreeIter iter;
  gboolean more = gtk_tree_model_get_iter_first(model, &iter);
  for (size_t i = 0; more && i < rows.domains.size(); ++i) {
    if (!RowHolds(model, &iter, columns, rows, i)) return false;
    more = gtk_tree_model_iter_next(model, &iter);
  }
  return true;
}

void write_site_rows(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows) {
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  GtkTreeIter iter;
  gboolean more = gtk_tree_model_get_iter_first(model, &iter);
  size_t i = 0;
  for (; more && i < rows.domains.size(); ++i) {
    if (!RowHolds(model, &iter, columns, rows, i)) {
      RowValues values(columns, rows, i);
      gtk_list_store_set_valuesv(store, &iter, values.columns(), values.values(), values.count());
    }
    more = gtk_tree_model_iter_next(model, &iter);
  }
  // Rows past the new end; gtk_list_store_remove moves on to the next.
  while (more) more = gtk_list_store_remove(store, &iter);
  for (; i < rows.domains.size(); ++i) {
    RowValues values(columns, rows, i);
    gtk_list_store_insert_with_valuesv(store, nullptr, -1, values.columns(), values.values(),
                                       values.count());
  }
}

namespace {

constexpr char kShownKey[] = "zintar-shown-rows";

// The registry position of the row each store row shows.
std::vector<int>* Shown(GtkListStore* store) {
  auto* shown = static_cast<std::vector<int>*>(g_object_get_data(G_OBJECT(store), kShownKey));
  if (shown == nullptr) {
    shown = new std::vector<int>;
    g_object_set_data_full(G_OBJECT(store), kShownKey, shown,
                           [](gpointer kept) { delete static_cast<std::vector<int>*>(kept); });
  }
  return shown;
}

SiteRows InOrder(const SiteRowColumns& columns, const SiteRows& rows,
                 const std::vector<int>& order) {
  SiteRows ordered;
  ordered.domains.reserve(order.size());
  ordered.states.reserve(order.size());
  for (int i : order) {
    ordered.domains.push_back(rows.domains[i]);
    ordered.states.push_back(rows.states[i]);
    if (columns.bytes >= 0) ordered.bytes.push_back(rows.bytes[i]);
  }
  return ordered;
}

}  // namespace

bool show_site_rows(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows,
                    const std::vector<int>& order, const std::function<void()>& changing) {
  std::vector<int>* shown = Shown(store);
  if (shown->size() == order.size() &&
      site_rows_shown(store, columns, InOrder(columns, rows, *shown))) {
    if (*shown == order) return false;
    // The same rows in another order.
    std::vector<int> position(order.size());
    for (size_t i = 0; i < shown->size(); ++i) position[(*shown)[i]] = static_cast<int>(i);
    std::vector<int> new_order(order.size());
    for (size_t i = 0; i < order.size(); ++i) new_order[i] = position[order[i]];
    changing();
    gtk_list_store_reorder(store, new_order.data());
    *shown = order;
    return true;
  }
  const SiteRows ordered = InOrder(columns, rows, order);
  *shown = order;
  if (site_rows_shown(store, columns, ordered)) return false;
  changing();
  write_site_rows(store, columns, ordered);
  return true;
}

const std::vector<int>& site_rows_shown_order(GtkListStore* store) { return *Shown(store); }

void note_site_rows_reordered(GtkListStore* store, const std::vector<int>& new_order) {
  std::vector<int>* shown = Shown(store);
  if (shown->size() != new_order.size()) {
    shown->clear();
    return;
  }
  std::vector<int> moved(new_order.size());
  for (size_t i = 0; i < new_order.size(); ++i) moved[i] = (*shown)[new_order[i]];
  *shown = moved;
}
