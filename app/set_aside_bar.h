// The bar at the top of the main window that tells which damaged settings
// files the store set aside, and where their copies were kept.
//
// Each file set aside is told once: the bar takes the store's record and
// shows it until it is closed, or until further files set aside replace
// its text.
#ifndef ZINTAR_APP_SET_ASIDE_BAR_H_
#define ZINTAR_APP_SET_ASIDE_BAR_H_

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/context.h"
#include "store/manager/store_failure.h"

// Shows the bar when the store set files aside since the last call.
void tell_set_aside_files(_GnomeVZCapplet* context);

// The bar's text for `files`, in the user's language: a line for each of
// the first few, and one saying there were more.
std::string set_aside_text(_GnomeVZCapplet* context, const std::vector<SASM::SetAsideFile>& files);

// The bar, or null when none was ever shown (its message:
// message_bar_label).
GtkWidget* set_aside_bar(_GnomeVZCapplet* context);

#endif  // ZINTAR_APP_SET_ASIDE_BAR_H_
