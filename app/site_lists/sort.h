// The order a site list's rows show in: the sort last asked of its store
// (app/site_lists/sort_state.h), worked out from keys read once per row
// (app/site_lists/order.h), or the registry's order while unsorted.
#ifndef ZINTAR_APP_SITE_LISTS_SORT_H_
#define ZINTAR_APP_SITE_LISTS_SORT_H_

#include <gtk/gtk.h>

#include <vector>

#include "app/context.h"
#include "app/site_lists/rows.h"

// The store columns of list `kind`'s domain, state and bytes.
SiteRowColumns site_row_columns(SiteListKind kind);

// The order in which `store` shows `rows` (given in registry order):
// element i is the registry position of the row shown i-th. The orders of
// the refresh are kept with the store, so that rows found again with the
// same keys are not sorted again.
std::vector<int> site_rows_order(GtkListStore* store, const SiteRowColumns& columns,
                                 const SiteRows& rows);

// Puts the rows of list `kind`'s store in the order of the sort last asked
// of it, from the order they are in now (a header's sort, whose ties keep
// that order); unsorted, they stay as they are.
void sort_site_list_store(GtkListStore* store, SiteListKind kind);

#endif  // ZINTAR_APP_SITE_LISTS_SORT_H_
