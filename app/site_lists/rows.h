// Writing a site list's rows into its store, row by row only where they
// differ from what the store holds.
//
// Every row a store gains, loses or changes is announced to the store's
// listeners one by one, which at tens of thousands of sites costs more than
// reading them from the settings store. A refresh mostly finds the rows it
// showed before (the live view refreshes the page at every focus), so the
// rows are first compared with the store's; only a list that differs is
// written, in place: a row that differs is set, the rows past the old end
// appended, those past the new end removed.
#ifndef ZINTAR_APP_SITE_LISTS_ROWS_H_
#define ZINTAR_APP_SITE_LISTS_ROWS_H_

#include <gtk/gtk.h>

#include <functional>
#include <vector>

// A site list's rows in the order they show: the domain, the permission
// state and, in the storage list, the used bytes (`bytes` empty otherwise).
struct SiteRows {
  std::vector<const char*> domains;
  std::vector<int> states;
  std::vector<guint64> bytes;
};

// The store's columns of the domain, the state and the bytes (negative:
// none).
struct SiteRowColumns {
  int domain;
  int state;
  int bytes;
};

// True when `store` holds exactly `rows`, in that order.
bool site_rows_shown(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows);

// Makes `store` hold exactly `rows`, in that order.
void write_site_rows(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows);

// Makes `store` show `rows` (given in registry order) in `order` (element
// i: the registry position of the row shown i-th), writing only what
// differs. The store keeps which registry row each of its rows shows, so
// that the same rows in another order (after a header's sort, whose ties
// keep the order the list had) are moved into place at once. `changing`
// runs once before the store changes; false when it was not needed.
bool show_site_rows(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows,
                    const std::vector<int>& order, const std::function<void()>& changing);

// The registry position of the row each of `store`'s rows shows, as
// show_site_rows left it (empty before).
const std::vector<int>& site_rows_shown_order(GtkListStore* store);

// Follows a reorder of `store`'s rows (`new_order` as gtk_list_store_reorder
// takes it) in what the store keeps of its rows.
void note_site_rows_reordered(GtkListStore* store, const std::vector<int>& new_order);

#endif  // ZINTAR_APP_SITE_LISTS_ROWS_H_
