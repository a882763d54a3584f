// Which column a site list is sorted by, and in which direction.
//
// A list store answers gtk_tree_sortable_set_sort_column_id as any store
// does, column headers and other callers alike, but the request is only
// kept here: the store itself is put back to unsorted at once, before the
// toolkit would sort it. A sorted store moves every row it is given into
// place, through the comparison functions, and every change of its order
// reaches its view and filter row by row; the refresh instead fills the
// store in the sorted order it works out itself (app/site_lists/order.h).
#ifndef ZINTAR_APP_SITE_LISTS_SORT_STATE_H_
#define ZINTAR_APP_SITE_LISTS_SORT_STATE_H_

#include <gtk/gtk.h>

struct SiteListSort {
  int column;  // a store column; negative: not sorted
  GtkSortType order;
};

// From now on the sort requests to `store` are kept; `changed(data)` runs
// after each request that changes the sort (not for the store's own
// return to unsorted). A request for "unsorted" in descending order is the
// store's resting state and changes nothing; ascending does.
void keep_sort_requests(GtkListStore* store, void (*changed)(gpointer data), gpointer data);

// The sort last asked of `store`; unsorted for a store that keeps none.
SiteListSort site_list_sort(GtkListStore* store);

#endif  // ZINTAR_APP_SITE_LISTS_SORT_STATE_H_
