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

#endif  // ZINTAR_APP_SITE_LISTS_ROWS_H_
