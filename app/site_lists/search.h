// The keys and the typing of a per-site dialog's search field: each change
// of its text shows the matching rows (the filter hands the call); Ctrl+F in the
// dialog moves the focus to the field, and Escape in it clears it, so that
// only a second Escape closes the dialog.
#ifndef ZINTAR_APP_SITE_LISTS_SEARCH_H_
#define ZINTAR_APP_SITE_LISTS_SEARCH_H_

#include "app/context.h"

// Connects the search field and the dialog of list `kind`, once: each
// change of the field's text calls `changed(context, kind)`.
void connect_site_search(_GnomeVZCapplet* context, SiteListKind kind,
                         void (*changed)(_GnomeVZCapplet* context, SiteListKind kind));

#endif  // ZINTAR_APP_SITE_LISTS_SEARCH_H_
