// The columns of a per-site list's view, sized once rather than row by row.
//
// A view that measures its rows asks every cell of every row for its size
// as soon as it shows, which at tens of thousands of sites takes longer
// than reading them. The site lists' views instead use rows of one fixed
// height and columns of fixed width: each column other than the site's is
// as wide as its header (with room for the sort arrow) or as the widest
// text it can show, whichever is wider; the site column is as wide as its
// header or a site's name of a common length, and takes the rest of the
// width.
#ifndef ZINTAR_APP_SITE_LISTS_COLUMNS_H_
#define ZINTAR_APP_SITE_LISTS_COLUMNS_H_

#include "app/context.h"

// Sizes the columns of site list view `view` for the texts of the
// interface's language, and gives it rows of fixed height.
void use_fixed_height_rows(_GnomeVZCapplet* context, GtkTreeView* view);

// The same for the views of all three site lists, once the interface has
// the texts of its language.
void size_site_list_columns(_GnomeVZCapplet* context);

#endif  // ZINTAR_APP_SITE_LISTS_COLUMNS_H_
