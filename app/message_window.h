// The one way the panel shows a message window: a failure the user must
// hear of, or the address of a web page that could not be opened.
#ifndef ZINTAR_APP_MESSAGE_WINDOW_H_
#define ZINTAR_APP_MESSAGE_WINDOW_H_

#include <gtk/gtk.h>

// What one message window shows. No text is ever taken as a format: a
// translation or an address may hold a "%".
struct MessageWindow {
  GtkMessageType kind;  // the icon: GTK_MESSAGE_ERROR, GTK_MESSAGE_INFO
  const char* title;    // the window's title; null leaves the toolkit's
  const char* text;     // the main text
  const char* detail;   // the smaller text below it; null for none
  bool selectable;      // the texts can be selected, for the user to copy
};

// Shows `message` with one Close button, not modal and not resizable,
// transient for `parent` (null for none) and destroyed with it. Any answer
// (Close, the window closed, Escape) destroys the window. Returns at once.
void show_message_window(GtkWindow* parent, const MessageWindow& message);

#endif  // ZINTAR_APP_MESSAGE_WINDOW_H_
