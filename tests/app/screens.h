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

struct Screen {
  const char* name;       // also the screenshot's file name, without ".png"
  const char* window_id;  // the dialog shown
  int page;               // the notebook page, or the page whose lists the dialog shows
  // The add-site dialog only: the per-site dialog that opens it, and the
  // title and permission label that dialog gives it.
  const char* opened_from;
  int32_t title_string_id;
  int32_t label_string_id;
  // The add-site dialog only: the reason shown under the entry after a
  // refused text, or 0 for none.
  int32_t reason_string_id;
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

// Shows the screen as the program would, refreshed from the store, and
// lets the toolkit lay it out and draw it. Returns its window.
GtkWindow* ShowScreen(_GnomeVZCapplet* context, const Screen& screen);
void HideScreen(_GnomeVZCapplet* context, const Screen& screen);

inline void RunPendingEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace test_support

#endif  // ZINTAR_TESTS_APP_SCREENS_H_
