#include "app/site_lists/place.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace {

std::string NameOf(GtkTreeModel* model, GtkTreeIter* row, int column) {
  gchar* text = nullptr;
  gtk_tree_model_get(model, row, column, &text, -1);
  std::string name = text != nullptr ? text : "";
  g_free(text);
  return name;
}

// Calls `visit(row, position, name)` for every row of the view's model, in
// view order, until it returns false.
template <typename Visit>
void ForEachRow(GtkTreeView* tree_view, int column, Visit visit) {
  GtkTreeModel* model = gtk_tree_view_get_model(tree_view);
  GtkTreeIter row;
  if (model == nullptr || !gtk_tree_model_get_iter_first(model, &row)) return;
  int position = 0;
  do {
    if (!visit(&row, position++, NameOf(model, &row, column))) return;
  } while (gtk_tree_model_iter_next(model, &row));
}

void SetCursor(GtkTreeView* tree_view, int position, GtkTreeViewColumn* column) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(position, -1);
  // Selects the row alone and scrolls it into view.
  gtk_tree_view_set_cursor(tree_view, path, column, FALSE);
  gtk_tree_path_free(path);
}

// The refresh emptied the list, which took the view back to its top, and
// the new rows have no height yet: an offset beyond what the view knows to
// be its height would be cut down to it. The sizes are worked out first.
void ScrollTo(GtkTreeView* tree_view, double offset) {
  GtkAdjustment* adjustment = gtk_tree_view_get_vadjustment(tree_view);
  if (adjustment == nullptr) return;
  if (gtk_widget_get_realized(GTK_WIDGET(tree_view))) {
    GtkRequisition requisition;
    gtk_widget_size_request(GTK_WIDGET(tree_view), &requisition);
  }
  gtk_tree_view_scroll_to_point(tree_view, -1, static_cast<gint>(offset));
  // The adjustment may have kept its value through the refresh while the
  // view went back to its top: the view follows the value only when told.
  gtk_adjustment_value_changed(adjustment);
}

void Focus(GtkTreeView* tree_view) {
  if (gtk_widget_get_visible(GTK_WIDGET(tree_view))) gtk_widget_grab_focus(GTK_WIDGET(tree_view));
}

}  // namespace

ListPlace::ListPlace(GtkTreeView* tree_view, int name_column)
    : mTreeView(tree_view), mNameColumn(name_column) {
  if (mTreeView == nullptr) return;
  // Only the selected rows' names are read: a list of 50,000 sites is not
  // walked row by row for a few selected ones.
  GtkTreeSelection* selection = gtk_tree_view_get_selection(mTreeView);
  GtkTreeModel* selected_model = nullptr;
  GList* paths = gtk_tree_selection_get_selected_rows(selection, &selected_model);
  const int count =
      selected_model != nullptr ? gtk_tree_model_iter_n_children(selected_model, nullptr) : 0;
  std::vector<bool> is_selected(static_cast<size_t>(count), false);
  std::vector<int> positions;
  for (GList* node = paths; node != nullptr; node = node->next) {
    auto* path = static_cast<GtkTreePath*>(node->data);
    if (gtk_tree_path_get_depth(path) >= 1) {
      const int position = gtk_tree_path_get_indices(path)[0];
      if (position >= 0 && position < count) {
        is_selected[static_cast<size_t>(position)] = true;
        positions.push_back(position);
      }
    }
  }
  g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  // In list order, as the rows show.
  std::sort(positions.begin(), positions.end());
  for (int position : positions) {
    GtkTreeIter selected;
    if (gtk_tree_model_iter_nth_child(selected_model, &selected, nullptr, position)) {
      mSelected.push_back(NameOf(selected_model, &selected, mNameColumn));
    }
  }
  // A removal moves on to the first row after the last selected one; at
  // the end of the list, to the nearest row before it.
  int last = -1;
  if (!positions.empty()) last = positions.back();
  int next = -1;
  for (int i = last + 1; last >= 0 && i < static_cast<int>(is_selected.size()) && next < 0; ++i) {
    if (!is_selected[i]) next = i;
  }
  for (int i = last - 1; last >= 0 && i >= 0 && next < 0; --i) {
    if (!is_selected[i]) next = i;
  }
  GtkTreeModel* model = gtk_tree_view_get_model(mTreeView);
  GtkTreeIter row;
  if (next >= 0 && gtk_tree_model_iter_nth_child(model, &row, nullptr, next)) {
    mHasNext = true;
    mNext = NameOf(model, &row, mNameColumn);
    mNextPosition = next;
    for (int i = 0; i < next; ++i) mNextPosition -= is_selected[i] ? 1 : 0;
  }
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(mTreeView, &cursor, &mCursorColumn);
  if (cursor != nullptr && model != nullptr && gtk_tree_model_get_iter(model, &row, cursor)) {
    mHasCursor = true;
    mCursor = NameOf(model, &row, mNameColumn);
  }
  if (cursor != nullptr) gtk_tree_path_free(cursor);
  GtkAdjustment* adjustment = gtk_tree_view_get_vadjustment(mTreeView);
  if (adjustment != nullptr) mScroll = gtk_adjustment_get_value(adjustment);
}

void ListPlace::Keep() const {
  if (mTreeView == nullptr) return;
  int cursor = -1;
  ForEachRow(mTreeView, mNameColumn, [&](GtkTreeIter*, int position, const std::string& name) {
    if (mHasCursor && name == mCursor) cursor = position;
    return cursor < 0;
  });
  // The cursor first: setting it selects its row alone.
  if (cursor >= 0) SetCursor(mTreeView, cursor, mCursorColumn);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(mTreeView);
  gtk_tree_selection_unselect_all(selection);
  const std::unordered_set<std::string> selected(mSelected.begin(), mSelected.end());
  if (!selected.empty()) {
    ForEachRow(mTreeView, mNameColumn, [&](GtkTreeIter* row, int, const std::string& name) {
      if (selected.count(name) != 0) gtk_tree_selection_select_iter(selection, row);
      return true;
    });
  }
  Focus(mTreeView);
  ScrollTo(mTreeView, mScroll);
}

void ListPlace::MoveOnFromSelection() const {
  if (mTreeView == nullptr) return;
  // Nothing was removed.
  if (mSelected.empty()) return Keep();
  GtkTreeModel* model = gtk_tree_view_get_model(mTreeView);
  const int rows = model != nullptr ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
  if (rows == 0) return;
  // Where the row should be now, most often: no other row can be nearer.
  GtkTreeIter expected;
  if (mHasNext && gtk_tree_model_iter_nth_child(model, &expected, nullptr, mNextPosition) &&
      NameOf(model, &expected, mNameColumn) == mNext) {
    ScrollTo(mTreeView, mScroll);
    SetCursor(mTreeView, mNextPosition, nullptr);
    Focus(mTreeView);
    return;
  }
  int next = -1;
  int distance = 0;
  ForEachRow(mTreeView, mNameColumn, [&](GtkTreeIter*, int position, const std::string& name) {
    // Of rows named alike (a location listed twice), the one nearest to
    // where the row should be now.
    if (mHasNext && name == mNext && (next < 0 || std::abs(position - mNextPosition) < distance)) {
      next = position;
      distance = std::abs(position - mNextPosition);
    }
    return true;
  });
  if (next < 0) next = mNextPosition < rows ? mNextPosition : rows - 1;
  // From where the view was, so that it moves no further than the row needs.
  ScrollTo(mTreeView, mScroll);
  SetCursor(mTreeView, next, nullptr);
  Focus(mTreeView);
}

bool select_named_row(GtkTreeView* tree_view, int name_column, const char* name, int near) {
  if (tree_view == nullptr || name == nullptr) return false;
  int found = -1;
  ForEachRow(tree_view, name_column, [&](GtkTreeIter*, int position, const std::string& row_name) {
    if (row_name == name && (found < 0 || std::abs(position - near) < std::abs(found - near))) {
      found = position;
    }
    return true;
  });
  if (found < 0) return false;
  SetCursor(tree_view, found, nullptr);
  Focus(tree_view);
  return true;
}
