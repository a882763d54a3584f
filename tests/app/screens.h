// Every window the user can see: the four pages of the main window and the
// secondary dialogs, shown one at a time on a store with a few sample
// sites. Shared by the layout test and the screenshot renderer.
#ifndef ZINTAR_TESTS_APP_SCREENS_H_
#define ZINTAR_TESTS_APP_SCREENS_H_

#include <gtk/gtk.h>

#include <cstddef>
#include <string>

#include "app/context.h"

namespace test_support {

// Each screen is reached as a user reaches it, through the program's own
// handlers: its notebook tab clicked, then the button that opens it
// clicked, text typed into an entry; nothing is set on a widget by hand.
struct Screen {
  const char* name;       // also the screenshot's file name, without ".png"
  const char* window_id;  // the window shown
  int page;               // the notebook tab clicked first
  // The button that opens the window, on that page or in `opened_from`;
  // for a page of the main window, a control clicked on it, or null.
  const char* button_id;
  // The per-site dialog whose button opens the window, or null.
  const char* opened_from;
  // Typed into the add-site dialog's entry and added, or null.
  const char* typed;
  // The button that leaves the window as the user would (Close, Cancel).
  const char* leave_button_id;
  // The button's handler runs the window as a modal dialog.
  bool modal;
};

extern const Screen kScreens[];
extern const size_t kScreenCount;
// The first kMainPageCount screens are the main window's pages.
constexpr size_t kMainPageCount = 4;

// The local storage root of the store under `home`. It must exist before
// the panel starts, as the player creates it.
std::string LocalStorageRoot(const std::string& home);

// Sample sites with mixed permissions and used space, and two trusted
// locations, written through the store.
void AddSampleSites(_GnomeVZCapplet* context, const std::string& home);

// For a child process checking one language: the panel started in it on a
// fresh store under `home` (HOME set to it), in the locale of the
// environment, with the accessibility module loaded without the bus
// bridge, and the sample sites added. Prints a line beginning "problem"
// when the panel shows another language than `language` of the string
// table (a locale that is not installed would quietly give English), and
// returns null, with such a line, when it did not start.
_GnomeVZCapplet* StartSamplePanel(const std::string& home, int language);

// Brings the screen up through the handlers, and lets the toolkit lay it
// out and draw it. Returns its window. A modal dialog is answered with its
// Cancel button once its handler has shown it, and shown again as the
// handler left it, so that it stays up after this returns.
GtkWindow* ShowScreen(_GnomeVZCapplet* context, const Screen& screen);
// Leaves the screen through its leave button, and the per-site dialog that
// opened it through that dialog's.
void HideScreen(_GnomeVZCapplet* context, const Screen& screen);

inline void RunPendingEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace test_support

#endif  // ZINTAR_TESTS_APP_SCREENS_H_
