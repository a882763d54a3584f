// The end of every handler that changed the store: the user hears of a
// change that did not reach the disk, and of a removal that left data
// behind, and the page is refreshed to show what the store holds.
#ifndef ZINTAR_EDITORS_STORE_FEEDBACK_H_
#define ZINTAR_EDITORS_STORE_FEEDBACK_H_

#include "app/context.h"

// `data_left_behind`: a removal asked for by the handler did not remove
// everything. Shows one message: the failed-delete message for that, else
// the failed-save message when a write failed; then refreshes the current
// page.
void finish_store_change(_GnomeVZCapplet* context, bool data_left_behind = false);

#endif  // ZINTAR_EDITORS_STORE_FEEDBACK_H_
