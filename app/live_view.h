// Keeps the panel showing what the store holds while another writer (the
// player, a second panel) changes it.
//
// The master file's folder is watched: a change of the master file is
// taken up within a second, a burst of writes as one, and the page in view
// and any open per-site list are refreshed when the file read differs from
// the one last read or written. The sites' files are too many to watch:
// their identities are checked again when the main window or a per-site
// dialog is focused, a page is switched to or a per-site dialog is shown,
// and only the files that changed are read again. None of this writes.
#ifndef ZINTAR_APP_LIVE_VIEW_H_
#define ZINTAR_APP_LIVE_VIEW_H_

#include "app/context.h"

// Starts following the store for the panel of `context`, until its main
// dialog is destroyed. Called before the interface's own handlers are
// connected, so that a page switched to is checked before it is refreshed.
void start_live_view(_GnomeVZCapplet* context);

// How many times the live view refreshed the panel since it started; 0
// when it does not run.
unsigned live_view_refresh_count(_GnomeVZCapplet* context);

#endif  // ZINTAR_APP_LIVE_VIEW_H_
