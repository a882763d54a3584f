// A list model of our own for the per-site lists: a GtkTreeModel (a flat
// list) over per-site arrays in registry order, with the sort and the
// search as index arrays over them, instead of a list store that copies
// every row and a filter that keeps a node for each.
//
// The model holds each site's name (a pointer to the store's shared copy;
// a name without one is copied into a buffer of the model), permission
// state and, for the storage list, used bytes; `order` lists the registry
// positions in the order the list is sorted, and the rows shown are those
// of `order` whose names hold the search text. An iterator names a shown position;
// iterators live until the next change (the model's flags: a list only).
// Every change is announced as the toolkit's own list models announce
// theirs, row by row: a row whose values change, rows a search hides or
// shows, rows inserted and deleted, and a new order of the same rows.
#ifndef ZINTAR_APP_SITE_LISTS_MODEL_H_
#define ZINTAR_APP_SITE_LISTS_MODEL_H_

#include <gtk/gtk.h>

#include <vector>

#include "app/site_lists/rows.h"

struct SiteListModel;

GType site_list_model_get_type();
#define ZINTAR_TYPE_SITE_LIST_MODEL (site_list_model_get_type())
#define ZINTAR_SITE_LIST_MODEL(object) \
  (G_TYPE_CHECK_INSTANCE_CAST((object), ZINTAR_TYPE_SITE_LIST_MODEL, SiteListModel))
#define ZINTAR_IS_SITE_LIST_MODEL(object) \
  (G_TYPE_CHECK_INSTANCE_TYPE((object), ZINTAR_TYPE_SITE_LIST_MODEL))

// A new, empty model (one reference, the caller's) whose columns are
// `columns`: a string column of the name, an int column of the state and,
// when `columns.bytes` is not negative, a uint64 column of the bytes; the
// columns number max(domain, state, bytes) + 1.
SiteListModel* site_list_model_new(const SiteRowColumns& columns);

// Makes the model hold `rows` (registry order) in `order` (element i: the
// registry position of the row sorted i-th; it lists every row once). The
// shown rows are compared position by position with those shown before:
// a row that differs is changed, rows past the old end inserted, rows past
// the new end deleted.
void site_list_model_set_rows(SiteListModel* model, const SiteRows& rows,
                              const std::vector<int>& order);

// The same rows in a new order (`order` as in site_list_model_set_rows):
// the shown rows are reordered in one announcement.
void site_list_model_set_order(SiteListModel* model, const std::vector<int>& order);

// Shows the rows whose names hold `search` (as typed; empty shows all),
// announcing each row hidden or shown.
void site_list_model_set_search(SiteListModel* model, const char* search);

// The registry position of the shown row `iter`; -1 for an iterator that
// is not the model's.
int site_list_model_site_of(SiteListModel* model, GtkTreeIter* iter);

// A count of the changes of the rows held or of their order (not of the
// search), to know whether anyone changed them since.
guint site_list_model_changes(SiteListModel* model);

// The number of rows held, shown or not.
int site_list_model_size(SiteListModel* model);

// The rows held, shown or not: the registry positions in the order the
// list is sorted, and each site's name, state and bytes (0 in a list
// without a bytes column). A name lives until the rows change.
const std::vector<int>& site_list_model_order(SiteListModel* model);
const char* site_list_model_name(SiteListModel* model, int site);
int site_list_model_state(SiteListModel* model, int site);
guint64 site_list_model_bytes(SiteListModel* model, int site);

// True when the model holds exactly `rows` (registry order), whatever the
// order it shows them in.
bool site_list_model_holds(SiteListModel* model, const SiteRows& rows);

// The shown position of every site held (element i: site i's position, -1
// while the search hides it), to find sites' rows again.
std::vector<int> site_list_model_positions(SiteListModel* model);

// The model kept on a site list's store (whose rows stay empty: it only
// carries the list's sort requests), made with `columns` on first use.
SiteListModel* site_list_model_on(GtkListStore* store, const SiteRowColumns& columns);
// The model kept on `store`; null before site_list_model_on made one.
SiteListModel* site_list_model_kept_on(GObject* store);

#endif  // ZINTAR_APP_SITE_LISTS_MODEL_H_
