// The bars that say something within a window (a removal undone, a global
// change undone, damaged files set aside): one way to make them, so that
// they look, wrap and read out alike.
#ifndef ZINTAR_APP_MESSAGE_BAR_H_
#define ZINTAR_APP_MESSAGE_BAR_H_

#include <gtk/gtk.h>

#include "app/context.h"

// A new bar of `type` at the top of `box`, not yet shown: a wrapping
// message, left-aligned, which *label is set to, and no buttons. A screen
// reader reads it out as an information bar.
GtkWidget* add_message_bar(GtkBox* box, GtkMessageType type, GtkWidget** label);

// The bar's Undo button, with its access key in the language shown; it
// answers GTK_RESPONSE_ACCEPT.
GtkWidget* add_undo_button(_GnomeVZCapplet* context, GtkInfoBar* bar);

// A bar's message and its Undo button (null without one), as the two
// functions above made them.
GtkWidget* message_bar_label(GtkWidget* bar);
GtkWidget* message_bar_button(GtkWidget* bar);

#endif  // ZINTAR_APP_MESSAGE_BAR_H_
