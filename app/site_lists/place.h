// The user's place in a list that the page refresh rebuilds from the store:
// which rows are selected, where the cursor is and how far the view is
// scrolled. The refresh empties the list and fills it anew, which loses
// all three; a handler reads the place before its change and puts it back
// after the refresh.
//
// Rows are told by the text of one column of the view's model (a site's
// domain, a trusted location's path): the rows' positions change with
// every removal, their names do not. The view's model is used as it is,
// whether it is the list itself or a filtered or sorted view of it.
#ifndef ZINTAR_APP_SITE_LISTS_PLACE_H_
#define ZINTAR_APP_SITE_LISTS_PLACE_H_

#include <gtk/gtk.h>

#include <string>
#include <vector>

class ListPlace {
 public:
  // Reads the place of `tree_view` now; `name_column` names each row.
  ListPlace(GtkTreeView* tree_view, int name_column);
  ListPlace(const ListPlace&) = delete;
  ListPlace& operator=(const ListPlace&) = delete;

  // After a change of the rows' values: the same rows selected, the cursor
  // on the same row and column, the view scrolled as far as before, and
  // the focus in the list.
  void Keep() const;
  // After the selected rows were removed: the cursor on the row that
  // followed the last of them (or, when none followed, the one before the
  // last), selected alone and scrolled into view, and the focus in the
  // list.
  void MoveOnFromSelection() const;

 private:
  GtkTreeView* mTreeView;
  int mNameColumn;
  std::vector<std::string> mSelected;
  bool mHasCursor = false;
  std::string mCursor;
  GtkTreeViewColumn* mCursorColumn = nullptr;
  // The row a removal moves on to.
  bool mHasNext = false;
  std::string mNext;
  int mNextPosition = 0;  // where to go when no row has that name
  double mScroll = 0.0;
};

// Puts the cursor on the row named `name` (of rows named alike, the one
// nearest to position `near`), selects that row alone, scrolls it into view
// and focuses the list. False when no row has that name.
bool select_named_row(GtkTreeView* tree_view, int name_column, const char* name, int near = 0);

#endif  // ZINTAR_APP_SITE_LISTS_PLACE_H_
