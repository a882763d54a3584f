// The keys and the typing of a per-site dialog's search field: each change
// of its text shows the matching rows (apply_site_filter); Ctrl+F in the
// dialog moves the focus to the field, and Escape in it clears it, so that
// only a second Escape closes the dialog.
#ifndef ZINTAR_APP_SITE_SEARCH_H_
#define ZINTAR_APP_SITE_SEARCH_H_

#include "app/context.h"

// Connects the search field and the dialog of list `kind`, once.
void connect_site_search(_GnomeVZCapplet* context, SiteListKind kind);

#endif  // ZINTAR_APP_SITE_SEARCH_H_
