// Opening the player's web pages (the learn-more links, the update page)
// on any desktop.
#ifndef ZINTAR_APP_WEB_PAGE_H_
#define ZINTAR_APP_WEB_PAGE_H_

#include <gtk/gtk.h>

#include "app/context.h"

// Opens `address` in the web browser: through the toolkit's registered
// handler, else through xdg-open (given the address as its one argument,
// no shell), else, when that cannot start or fails, a small message shows
// the address, selectable, for the user to copy. `from` is the widget the
// user acted on; the message is transient for its window. Returns at once.
void open_web_page(_GnomeVZCapplet* context, GtkWidget* from, const char* address);

// The link buttons' address hook (`context` is the context): opens the
// button's address with open_web_page.
void open_link_button_address(GtkLinkButton* button, const gchar* address, gpointer context);

#endif  // ZINTAR_APP_WEB_PAGE_H_
