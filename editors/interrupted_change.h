// At start: a global choice that a killed run left half made (the master
// says one thing, some sites another) is finished before the lists are
// shown, as a batch with its progress in the main window.
#ifndef ZINTAR_EDITORS_INTERRUPTED_CHANGE_H_
#define ZINTAR_EDITORS_INTERRUPTED_CHANGE_H_

#include "app/context.h"

// True when there was such a change; the main window is then shown, and
// what did not reach the disk is told as after any change.
bool finish_interrupted_change(_GnomeVZCapplet* context);

#endif  // ZINTAR_EDITORS_INTERRUPTED_CHANGE_H_
