// The one way the panel shows a message window: a failure the user must
// hear of, or the address of a web page that could not be opened.
#ifndef ZINTAR_APP_MESSAGE_WINDOW_H_
#define ZINTAR_APP_MESSAGE_WINDOW_H_

#include <gtk/gtk.h>

// What one message window shows, in the alert layout of the desktop's
// guidelines: a short primary text in bold (one sentence saying what
// happened), the explanation below it as secondary text. No text is ever
// taken as a format or as markup: a translation, a path or an address may
// hold "%", "<" or "&".
struct MessageWindow {
  // The icon: GTK_MESSAGE_ERROR for a failure, GTK_MESSAGE_WARNING for
  // something the user should know that failed nothing.
  GtkMessageType kind;
  const char* title;   // the window's title and accessible name; null leaves the toolkit's
  const char* text;    // the primary text
  const char* detail;  // the secondary text; null for none
  bool selectable;     // the texts can be selected, for the user to copy
  // Shown below the texts as one selectable line that never wraps (a web
  // address), scrolled when longer than the window; null for none.
  const char* line = nullptr;
};

// Shows `message` with one Close button, not modal and not resizable,
// transient for `parent` (null for none) and destroyed with it. Any answer
// (Close, the window closed, Escape) destroys the window. Returns at once.
void show_message_window(GtkWindow* parent, const MessageWindow& message);

#endif  // ZINTAR_APP_MESSAGE_WINDOW_H_
