// The end of every handler that changed the store: the user hears of a
// change that did not reach the disk, and of a removal that left data
// behind, and the page is refreshed to show what the store holds.
#ifndef ZINTAR_EDITORS_STORE_FEEDBACK_H_
#define ZINTAR_EDITORS_STORE_FEEDBACK_H_

#include "app/context.h"

// `data_left_behind`: a removal of every site's data asked for by the
// handler (delete all, blocking all local storage) did not remove
// everything. Shows one message: the failed-delete message for that, else
// the failed-save message (naming the settings folder and the reason the
// system gave) when a write failed; then refreshes the current page.
void finish_store_change(_GnomeVZCapplet* context, bool data_left_behind = false);

// The same at the end of a change of single sites (the selected rows, a
// site added): a removal that left data behind is told as the store
// recorded it, naming the site, the folder that could not be emptied and
// the reason the system gave.
void finish_site_change(_GnomeVZCapplet* context, bool data_left_behind);

#endif  // ZINTAR_EDITORS_STORE_FEEDBACK_H_
