// One panel per store at a time: a second start while a panel is open on
// the same store brings the open window to the front and ends.
//
// The panels find each other on the session bus, under the application id
// of the launcher's files (a store below another home has an id of its
// own, see single_instance.cc). Where there is no session bus, or
// registering on it fails, every start runs a panel of its own: the
// store's own locking keeps their writes apart.
#ifndef ZINTAR_STARTUP_SINGLE_INSTANCE_H_
#define ZINTAR_STARTUP_SINGLE_INSTANCE_H_

#include <gtk/gtk.h>

// Registers this process as the store's panel. True when another panel
// holds the store already: it was asked to show its window, and this
// process should end with status 0 without opening the store. Needs the
// display to be open (the startup notice of the launcher is ended there).
bool hand_over_to_running_panel();

// From now on a later start brings `window` to the front. Nothing when
// this process did not register.
void present_on_later_starts(GtkWidget* window);

#endif  // ZINTAR_STARTUP_SINGLE_INSTANCE_H_
