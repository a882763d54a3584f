// Sorting of the site lists by their column headers: domains read from the
// right (shop.example.org stands with example.org, not among the names
// beginning with s), the space used by its byte count, permission states
// by number.
//
// A click on a header, or its activation from the keyboard or through the
// accessibility interface (all of which click the header's button), sorts
// the list by that column in ascending order; a click on the header of the
// column the list is sorted by turns the order round. The sorted column's
// header shows the sort arrow in the list's order. The rows are put in
// their new order by the list itself (app/site_lists/sort_state.h,
// app/site_lists/order.h), never by the toolkit.
#ifndef ZINTAR_EDITORS_SITE_SORTING_H_
#define ZINTAR_EDITORS_SITE_SORTING_H_

#include "app/context.h"

// Connects the site lists' headers and their stores' sort requests, once.
void install_site_sorting(_GnomeVZCapplet* context);

// The store column that the header `column_id` (an id of the interface
// definition) sorts its list by; -1 for a column that sorts nothing.
int site_list_sort_column(const char* column_id);

#endif  // ZINTAR_EDITORS_SITE_SORTING_H_
