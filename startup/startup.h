// The panel's start-up sequence, the one place that wires the application
// shell, the editors and the store together. Split so that tests can bring
// up the real window without entering the main loop.
#ifndef ZINTAR_STARTUP_STARTUP_H_
#define ZINTAR_STARTUP_STARTUP_H_

#include "app/context.h"

// Everything up to and including showing the main dialog: strings, command
// line (which needs no display), the toolkit and its display, stock icons,
// setting objects (which open the store), the interface definition,
// handlers, start page, sorting, selection modes, link addresses and
// texts. Returns the context, or null with `*exit_status` set when the
// program must end (a bad command line, no display, or no home directory
// to find the store in). --help prints the help and ends the process.
//
// With kOnePerStore a start while another panel is open on the same store
// brings that panel's window to the front instead: then the result is
// null with `*exit_status` 0, and the store was not opened. In-process
// tests start many panels one after the other, each with kAny.
enum class PanelInstances { kAny, kOnePerStore };
// After the main window closed: every window hidden at once, the data of
// the removals still offered for undo deleted for good; returns once the
// holding folders are empty.
void end_panel(_GnomeVZCapplet* context);

_GnomeVZCapplet* start_panel(int* argc, char*** argv, int* exit_status,
                             PanelInstances instances = PanelInstances::kAny);

// start_panel, one per store, then the main loop until the main dialog is
// closed.
int run_panel(int argc, char** argv);

#endif  // ZINTAR_STARTUP_STARTUP_H_
