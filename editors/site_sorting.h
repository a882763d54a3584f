// Sorting of the site lists by their column headers: domains read from the
// right (shop.example.org stands with example.org, not among the names
// beginning with s), permission states by number.
#ifndef ZINTAR_EDITORS_SITE_SORTING_H_
#define ZINTAR_EDITORS_SITE_SORTING_H_

#include <gtk/gtk.h>

#include "app/context.h"

// Installs `comparator` as the sort function of `column` and of each
// further column number, up to the first negative one, of the list store
// `list_id`. Each column's number is its function's user data.
void tree_model_set_column_comparator(_GnomeVZCapplet* context, const char* list_id,
                                      GtkTreeIterCompareFunc comparator, int column, ...);

// Compares one integer column of two rows as unsigned 32-bit numbers.
gint numeric_column_comparator(GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b,
                               gpointer column);
// Compares the domain text of one column of two rows by its labels read
// from the right.
gint domain_column_comparator(GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b, gpointer column);

// Writes the labels of `text` in reverse order, joined by single dots, into
// `key` ("shop.example.org" gives "org.example.shop"); empty labels are
// dropped. `key` needs room for strlen(text) + 1 bytes.
void reverse_domain_labels(const char* text, char* key);

#endif  // ZINTAR_EDITORS_SITE_SORTING_H_
