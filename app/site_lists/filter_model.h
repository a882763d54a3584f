// The search of a site list: the rows whose site name, as the list draws
// it, holds the search text, compared without regard to case (the list's
// model, app/site_lists/model.h, shows those alone).
#ifndef ZINTAR_APP_SITE_LISTS_FILTER_MODEL_H_
#define ZINTAR_APP_SITE_LISTS_FILTER_MODEL_H_

#include <gtk/gtk.h>

// The search text folded for comparison; g_free it.
gchar* fold_search_text(const char* search);
// True when `name` (the stored bytes, invalid UTF-8 allowed) holds the
// folded search text `folded`, as the list shows the name.
bool site_name_matches(const char* name, const char* folded);

#endif  // ZINTAR_APP_SITE_LISTS_FILTER_MODEL_H_
