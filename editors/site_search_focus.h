// The site lists' search fields, beside their typing (app/site_lists/search.h):
// Enter in a field moves the focus to the first match in the list, and a
// per-site dialog opened anew shows its whole list, its field emptied, not
// the search it was closed with.
#ifndef ZINTAR_EDITORS_SITE_SEARCH_FOCUS_H_
#define ZINTAR_EDITORS_SITE_SEARCH_FOCUS_H_

#include "app/context.h"

// Connects the three fields and dialogs, once.
void install_site_search_focus(_GnomeVZCapplet* context);

// Empties the search field of the dialog `dialog_id` about to be shown, so
// that its list is given its whole rows before the dialog's size is worked
// out (a dialog shown otherwise has its field emptied as it shows).
void empty_site_search(_GnomeVZCapplet* context, const char* dialog_id);

#endif  // ZINTAR_EDITORS_SITE_SEARCH_FOCUS_H_
