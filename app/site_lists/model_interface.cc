// The GtkTreeModel interface of the site lists' model: a flat list whose
// iterators name shown positions.
#include "app/site_lists/model_rows.h"

namespace site_list_model_rows {

namespace {

SiteListModel* ModelOf(GtkTreeModel* model) { return ZINTAR_SITE_LIST_MODEL(model); }

Rows& RowsOf(GtkTreeModel* model) { return *ModelOf(model)->rows; }

GtkTreeModelFlags GetFlags(GtkTreeModel*) { return GTK_TREE_MODEL_LIST_ONLY; }

gint GetNColumns(GtkTreeModel* model) { return RowsOf(model).column_count; }

// The bytes column is -1 in a list without one, so no real column index matches it there. A column
// that matches none of the three gets G_TYPE_INVALID.
GType GetColumnType(GtkTreeModel* model, gint column) {
  const SiteRowColumns& columns = RowsOf(model).columns;
  if (column == columns.domain) return G_TYPE_STRING;
  if (column == columns.state) return G_TYPE_INT;
  if (column == columns.bytes) return G_TYPE_UINT64;
  return G_TYPE_INVALID;
}

// Only a path of depth one can name a row of a flat list. SetIter checks the range, so an index
// past the last shown row fails and leaves the iterator with stamp 0.
gboolean GetIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
  if (gtk_tree_path_get_depth(path) != 1) return FALSE;
  return SetIter(ModelOf(model), iter, gtk_tree_path_get_indices(path)[0]) ? TRUE : FALSE;
}

GtkTreePath* GetPath(GtkTreeModel* model, GtkTreeIter* iter) {
  const int position = PositionOf(ModelOf(model), iter);
  if (position < 0) return nullptr;
  return gtk_tree_path_new_from_indices(position, -1);
}

void GetValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value) {
  const Rows& columns = RowsOf(model);
  const GType type = GetColumnType(model, column);
  // Initialised before the iterator is checked, so that a stale iterator still leaves the caller a
  // value of the column's type, holding its default, which can be read and unset.
  g_value_init(value, type);
  const int position = PositionOf(ModelOf(model), iter);
  if (position < 0) return;
  const Shown shown = ShownAt(ModelOf(model), position);
  // Values must come from the rows ShownAt picked, not from RowsOf(model): while a change is being
  // announced, a position past the prefix still belongs to the old rows, and `site` is an index
  // into those.
  const Rows& rows = *shown.rows;
  const int site = shown.site;
  if (column == columns.columns.domain) {
    // The stored bytes, as the list stores hold them.
    g_value_set_string(value, rows.Name(site));
  } else if (column == columns.columns.state) {
    g_value_set_int(value, rows.states[static_cast<size_t>(site)]);
  } else if (type == G_TYPE_UINT64) {
    g_value_set_uint64(value, rows.bytes[static_cast<size_t>(site)]);
  }
}

gboolean IterNext(GtkTreeModel* model, GtkTreeIter* iter) {
  const int position = PositionOf(ModelOf(model), iter);
  // Stepping past the end is left to SetIter: with 3 rows shown, an iterator at position 2 asks
  // for 3, gets stamp 0 and the walk ends. A stale iterator fails before that and is left as it
  // was.
  return position >= 0 && SetIter(ModelOf(model), iter, position + 1) ? TRUE : FALSE;
}

gboolean IterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
  if (parent != nullptr) {
    iter->stamp = 0;
    return FALSE;
  }
  return SetIter(ModelOf(model), iter, 0) ? TRUE : FALSE;
}

gboolean IterHasChild(GtkTreeModel*, GtkTreeIter*) { return FALSE; }

// A null iterator asks for the number of top-level rows; a row itself has no children. In the
// middle of an announced change this is the mixed count: with a prefix of 2 and 5 old rows taken
// from 3 on, 2 + 5 - 3 = 4.
gint IterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
  return iter == nullptr ? CountOf(ModelOf(model)) : 0;
}

gboolean IterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
  if (parent != nullptr) {
    iter->stamp = 0;
    return FALSE;
  }
  // SetIter refuses a negative `n` as well as one past the end.
  return SetIter(ModelOf(model), iter, n) ? TRUE : FALSE;
}

gboolean IterParent(GtkTreeModel*, GtkTreeIter* iter, GtkTreeIter*) {
  iter->stamp = 0;
  return FALSE;
}

}  // namespace

void ModelInterfaceInit(GtkTreeModelIface* iface) {
  iface->get_flags = GetFlags;
  iface->get_n_columns = GetNColumns;
  iface->get_column_type = GetColumnType;
  iface->get_iter = GetIter;
  iface->get_path = GetPath;
  iface->get_value = GetValue;
  iface->iter_next = IterNext;
  iface->iter_children = IterChildren;
  iface->iter_has_child = IterHasChild;
  iface->iter_n_children = IterNChildren;
  iface->iter_nth_child = IterNthChild;
  iface->iter_parent = IterParent;
}

}  // namespace site_list_model_rows
