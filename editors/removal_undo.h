// The bar that says what a removal took, with its amount, and offers to
// undo it: at the top of the window where the removal was made (a per-site
// dialog, or the main window for delete all and a block of all local
// storage).
//
// A removal's data leaves the store at once (the store holds it in the
// panel's holding folder). The bar stays until the user makes another
// removal or closes the panel; only then is the data deleted for good, in
// the background. A tab switch, a cancelled dialog, or opening and closing
// a per-site dialog leave it. Undo puts back every file, the sites in the
// registry at their places, and the limits a block wrote; a site the
// player made again meanwhile is kept as the player made it, and the bar
// then says so.
#ifndef ZINTAR_EDITORS_REMOVAL_UNDO_H_
#define ZINTAR_EDITORS_REMOVAL_UNDO_H_

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app/context.h"
#include "editors/settings_reset.h"
#include "store/manager/held_removal.h"
#include "store/manager/settings_batch.h"

// What the Undo of a removal gives back.
struct RemovalUndoOffer {
  std::unique_ptr<SASM::HeldRemoval> held;
  // A block of all local storage: the limits before it.
  std::unique_ptr<SettingsReset> limits;
  // A block of some sites: their limits before it.
  std::vector<SASM::SiteChange> site_limits;
};

// Shows the bar for `offer` at the top of `window` (a dialog of the panel;
// null: the main window). Any bar of an earlier removal goes first, and
// the data it held is deleted. Nothing is shown when nothing was held.
void offer_removal_undo(_GnomeVZCapplet* context, GtkWidget* window, RemovalUndoOffer offer);

// Hides every removal's bar and deletes the data they held (the panel
// closes, or another removal begins).
void drop_removal_undos(_GnomeVZCapplet* context);
// Hides the bar of a block of all local storage only: another global
// choice is a change of its kind.
void drop_global_removal_undo(_GnomeVZCapplet* context);

// The site `name` the user added is listed already: said in `window`'s
// bar, before what the block it got took (`blocked`, with its undo); a
// bar that offers the undo of an earlier removal is left as it is.
void tell_listed_already(_GnomeVZCapplet* context, GtkWidget* window, const std::string& name,
                         bool blocked);

// The bar's message for what `held` took, in the panel's language.
std::string removal_text(_GnomeVZCapplet* context, const SASM::HeldRemoval& held);

// The bar of `window`, or null (its message and Undo button:
// message_bar_label, message_bar_button). For tests and the layout check.
GtkWidget* removal_undo_bar(GtkWidget* window);

#endif  // ZINTAR_EDITORS_REMOVAL_UNDO_H_
