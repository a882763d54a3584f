// The site lists show each domain as text the toolkit can draw: a domain
// that is not valid UTF-8 (another program's file may hold one) shows with
// its invalid bytes replaced. Only the drawing changes: the lists' models
// keep the stored bytes, so every file operation on the row still names
// the site exactly as stored.
#ifndef ZINTAR_APP_SITE_LISTS_DOMAIN_CELLS_H_
#define ZINTAR_APP_SITE_LISTS_DOMAIN_CELLS_H_

#include "app/context.h"

// Sets the display of the domain cells of the three site lists: valid
// text, shortened in the middle when long, the whole name in a tooltip.
void install_domain_cell_display(_GnomeVZCapplet* context);

#endif  // ZINTAR_APP_SITE_LISTS_DOMAIN_CELLS_H_
