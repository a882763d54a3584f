// A window goes back to its size when a bar shown in it for a while (an
// undo offer, a message) goes: the toolkit grows a window for a larger
// request but never shrinks it for a smaller one.
#ifndef ZINTAR_APP_WINDOW_SIZE_H_
#define ZINTAR_APP_WINDOW_SIZE_H_

#include <gtk/gtk.h>

// From now on, each time `bar` is hidden its window takes again the size it
// had when the bar was shown, unless the user has changed the window's
// width meanwhile (a bar changes only the height): a size the user chose
// is kept.
void restore_window_size_when_hidden(GtkWidget* bar);

#endif  // ZINTAR_APP_WINDOW_SIZE_H_
