/*
 * Compares a list store with a set of site rows and brings it into line with as few writes as a
 * comparison by position allows. Both public functions walk the store and the arrays side by side
 * and use RowHolds to tell whether a row already matches; site_rows_shown stops at the first
 * difference, while write_site_rows overwrites it and goes on. The state array, and the bytes
 * array when there is a bytes column, need an element for every domain.
 */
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
  // Unsetting returns the value to its empty state, which lets the bytes column reuse it with
  // another type.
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
  // A null name and an empty one count as equal on both sides, so such a row is not rewritten at
  // every refresh.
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
    // The name is borrowed, not copied, so `rows` must outlive this object.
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
    // Only the values initialised above are unset; without a bytes column the third was never
    // given a type.
    for (int i = 0; i < mCount; ++i) g_value_unset(&mValues[i]);
  }
  // A copy would share the contents of the values, and both destructors would unset them.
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
  // With the counts equal, the walk below can't miss extra rows on either side. Two empty lists
  // match.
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

// Rows are matched by position, not by name: a store of A, B, C given A, X leaves A alone, writes
// X over B and removes C. Removing the first site thus rewrites each later row whose values differ
// from its successor's.
void write_site_rows(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows) {
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  GtkTreeIter iter;
  gboolean more = gtk_tree_model_get_iter_first(model, &iter);
  size_t i = 0;
  for (; more && i < rows.domains.size(); ++i) {
    // Rows that already match are not set, which spares the views a row-changed signal for each.
    if (!RowHolds(model, &iter, columns, rows, i)) {
      RowValues values(columns, rows, i);
      gtk_list_store_set_valuesv(store, &iter, values.columns(), values.values(), values.count());
    }
    more = gtk_tree_model_iter_next(model, &iter);
  }
  // Rows past the new end; gtk_list_store_remove moves on to the next.
  while (more) more = gtk_list_store_remove(store, &iter);
  // `i` goes on from where the first loop stopped. If store rows were left over, it has already
  // reached the end and nothing is appended. Inserting with the values announces a filled row
  // instead of an empty one followed by a change.
  for (; i < rows.domains.size(); ++i) {
    RowValues values(columns, rows, i);
    gtk_list_store_insert_with_valuesv(store, nullptr, -1, values.columns(), values.values(),
                                       values.count());
  }
}
