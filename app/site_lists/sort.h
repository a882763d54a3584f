// The order a site list's rows show in: the sort last asked of its store
// (app/site_lists/sort_state.h), worked out from keys read once per row
// (app/site_lists/order.h), or the registry's order while unsorted.
#ifndef ZINTAR_APP_SITE_LISTS_SORT_H_
#define ZINTAR_APP_SITE_LISTS_SORT_H_

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "app/context.h"
#include "app/site_lists/rows.h"

// The store columns of list `kind`'s domain, state and bytes.
SiteRowColumns site_row_columns(SiteListKind kind);

// Makes the list's model kept on `store` (site_list_model_on) hold `rows`
// (given in registry order) in the order of the sort last asked of the
// store, changing only what differs; `changing` runs once before the model
// changes. False when nothing needed changing.
//
// The page is refreshed at every focus and page switch, and mostly finds
// what it showed: the store keeps the rows the model was last given and the
// sort they were shown in, and the same rows in the same sort are neither
// sorted nor compared with the model's own rows. So a sorted list shown
// again costs what an unsorted one does, and a header's order (whose ties
// keep the order the rows had) stays as it is. The rows are told apart by
// their names' shared copies, which are never freed; a list with a name
// that has none goes the long way. The order of rows that did change is
// kept with the keys it was worked out from (app/site_lists/order.h), so
// that rows found again with the same keys are not sorted again.
bool show_sorted_site_rows(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows,
                           const std::function<void()>& changing);

// Puts the rows of list `kind`'s model in the order of the sort last asked
// of its store, from the order they are in now (a header's sort, whose ties keep
// that order); unsorted, they stay as they are.
void sort_site_list_store(GtkListStore* store, SiteListKind kind);

#endif  // ZINTAR_APP_SITE_LISTS_SORT_H_
