// The site lists' search fields, beside their typing (app/site_lists/search.h):
// Enter in a field moves the focus to the first match in the list, and a
// per-site dialog opened anew shows its whole list, its field emptied, not
// the search it was closed with.
#ifndef ZINTAR_EDITORS_SITE_SEARCH_FOCUS_H_
#define ZINTAR_EDITORS_SITE_SEARCH_FOCUS_H_

#include "app/context.h"

// Connects the three fields and dialogs, once.
void install_site_search_focus(_GnomeVZCapplet* context);

#endif  // ZINTAR_EDITORS_SITE_SEARCH_FOCUS_H_
