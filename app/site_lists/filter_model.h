// The model a site list's view shows: a filter over the list's store that
// shows the rows whose site name, as the list draws it, holds the search
// text, compared without regard to case.
//
// A new filter is made for every change of the search text and after every
// refill of the store, rather than refiltering one: in this toolkit a
// refilter or a re-sort under a filter costs time quadratic in the rows
// (seconds at 50,000 sites), while a new filter over the store is one pass.
//
// The filter does not sort: the store's rows are in the order the list
// shows them (see app/site_lists/sort_state.h).
#ifndef ZINTAR_APP_SITE_LISTS_FILTER_MODEL_H_
#define ZINTAR_APP_SITE_LISTS_FILTER_MODEL_H_

#include <gtk/gtk.h>

// A new filter over `store` (one reference, the caller's) that shows the
// rows matching `search` (the text as typed; empty shows every row).
GtkTreeModel* site_filter_model_new(GtkListStore* store, const char* search);

// The search text folded for comparison; g_free it.
gchar* fold_search_text(const char* search);
// True when `name` (the stored bytes, invalid UTF-8 allowed) holds the
// folded search text `folded`, as the list shows the name.
bool site_name_matches(const char* name, const char* folded);

// The store row behind `iter` of a site list view's model `model`: the
// filter's row converted to its store's, or the same row when the view
// shows the store itself.
void site_store_iter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* store_iter);

#endif  // ZINTAR_APP_SITE_LISTS_FILTER_MODEL_H_
