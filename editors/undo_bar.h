// The bar at the top of a main-window page that tells how many sites' own
// settings a global choice reset, with an Undo button that puts them and
// the global value back.
//
// The bar stays until the next global choice (a cancelled one does not
// count) or the panel closes; a page switch, a cancelled dialog or a
// per-site dialog opened and closed leave it. Then the values kept for it
// are dropped.
#ifndef ZINTAR_EDITORS_UNDO_BAR_H_
#define ZINTAR_EDITORS_UNDO_BAR_H_

#include <gtk/gtk.h>

#include <memory>

#include "app/context.h"
#include "editors/settings_reset.h"

// After a global choice: shows the bar at the top of the page `page_id`
// ("storage_vbox", "privacy_vbox") when the change reset any site's own
// value, else shows none. The bar keeps `reset` for its Undo.
void offer_reset_undo(_GnomeVZCapplet* context, const char* page_id,
                      std::unique_ptr<SettingsReset> reset);

// Hides every page's bar and drops what it kept.
void hide_reset_undo_bars(_GnomeVZCapplet* context);

// The bar of page `page_id`, or null when none was ever shown there (its
// message and Undo button: message_bar_label, message_bar_button), for
// tests and the layout check.
GtkWidget* reset_undo_bar(_GnomeVZCapplet* context, const char* page_id);

#endif  // ZINTAR_EDITORS_UNDO_BAR_H_
