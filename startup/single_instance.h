// One panel per store at a time: a second start while a panel is open on
// the same store brings the open window to the front, shows the page it
// was asked for, and ends.
//
// The panels find each other on the session bus, under a name made from
// the application id of the launcher's files (a store below another home
// has a name of its own, see single_instance.cc). A panel claims the name
// before it loads the store, and answers later starts from its main loop:
// a start that finds the name taken waits for the holder's answer however
// long its loading takes. Reaching the bus and taking the name give up
// after two seconds (a bus that accepts and never answers): then, as
// without a session bus, every start runs a panel of its own, and the
// store's own lock keeps their writes apart.
#ifndef ZINTAR_STARTUP_SINGLE_INSTANCE_H_
#define ZINTAR_STARTUP_SINGLE_INSTANCE_H_

#include <gtk/gtk.h>

// Claims the store for this process. True when another panel holds it
// already: that panel was asked to show its window (and the page named
// `page_name`, when not null) and said it did; this process should end with
// status 0 without opening the store. Needs the display to be open (the
// launcher's startup notice is ended there).
bool hand_over_to_running_panel(const char* page_name);

// Shows the page named `page_name` of the running panel (the command
// line's names); `data` is the one given below. False when the panel is
// in the middle of a change: it is asked again a little later.
using ShowPageFunction = bool (*)(const char* page_name, void* data);

// From now on a later start brings `window` to the front and has
// `show_page` show the page it names; a start that came while this
// panel was loading is answered now. Nothing when this process holds no
// claim. The claim goes when `window` is destroyed.
void present_on_later_starts(GtkWidget* window, ShowPageFunction show_page, void* data);

// Gives up the claim at once: a later start opens a window of its own. For
// a panel whose window has gone while its work goes on in the background.
// A start that asked meanwhile is told to open its own. Nothing when this
// process holds no claim; calling it again does nothing.
void give_up_single_instance();

#endif  // ZINTAR_STARTUP_SINGLE_INSTANCE_H_
