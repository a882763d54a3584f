// Renders every page of the main window and every dialog, in the language
// of the locale, to PNG files for the documentation:
//
//   render_screens FOLDER     writes FOLDER/NAME.png for each screen
//   render_screens --measure  prints the width in pixels of all the texts
//                             of all screens on one line, to find the
//                             language whose texts run longest
//
// It runs the real panel on a temporary home with a few sample sites, and
// needs a display without a window manager (xvfb-run), so that each window
// is drawn whole at the top left corner.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "startup/startup.h"
#include "tests/app/screens.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::RunPendingEvents;

bool IsUniform(GdkPixbuf* pixbuf) {
  const int rows = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int row_bytes = gdk_pixbuf_get_width(pixbuf) * gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < row_bytes; ++x) {
      if (pixels[y * stride + x] != pixels[x % channels]) return false;
    }
  }
  return true;
}

// A window just mapped may not be drawn yet and reads back as one colour:
// wait and read again until it shows something.
bool SaveWindow(GtkWindow* window, const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    RunPendingEvents();
    gdk_window_process_all_updates();
    gdk_flush();
    g_usleep(20 * 1000);
    RunPendingEvents();
    GdkWindow* drawable = gtk_widget_get_window(GTK_WIDGET(window));
    int width = 0;
    int height = 0;
    gdk_drawable_get_size(drawable, &width, &height);
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_drawable(nullptr, drawable, nullptr, 0, 0, 0, 0, width, height);
    if (pixbuf == nullptr) continue;
    bool saved = false;
    if (!IsUniform(pixbuf)) {
      GError* error = nullptr;
      saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
      if (!saved) {
        std::fprintf(stderr, "render_screens: %s: %s\n", path.c_str(), error->message);
        g_error_free(error);
      }
    }
    g_object_unref(pixbuf);
    if (saved) return true;
  }
  std::fprintf(stderr, "render_screens: %s: the window was never drawn\n", path.c_str());
  return false;
}

// The single-line width of every label on screen, as the user's font
// draws it.
void AddTextWidths(GtkWidget* widget, long* total) {
  if (!gtk_widget_is_drawable(widget)) return;
  if (GTK_IS_LABEL(widget)) {
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    const char* text = gtk_label_get_label(GTK_LABEL(widget));
    if (gtk_label_get_use_markup(GTK_LABEL(widget))) {
      pango_layout_set_markup(layout, text, -1);
    } else {
      pango_layout_set_text(layout, text, -1);
    }
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    *total += width;
    g_object_unref(layout);
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer sum) { AddTextWidths(child, static_cast<long*>(sum)); },
        total);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_screens FOLDER | --measure\n");
    return 2;
  }
  const bool measure = std::strcmp(argv[1], "--measure") == 0;
  const std::string folder = argv[1];
  test_support::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  test_support::MakeDirs(test_support::LocalStorageRoot(home.path()));

  char name[] = "zintar-player-properties";
  char* arguments[] = {name, nullptr};
  int panel_argc = 1;
  char** panel_argv = arguments;
  int status = 0;
  _GnomeVZCapplet* context = start_panel(&panel_argc, &panel_argv, &status);
  if (context == nullptr || context->main_dialog == nullptr) return 1;
  test_support::AddSampleSites(context, home.path());

  bool all_saved = true;
  long text_width = 0;
  for (size_t i = 0; i < test_support::kScreenCount; ++i) {
    const test_support::Screen& screen = test_support::kScreens[i];
    // One window at a time, so that none covers another.
    if (i == test_support::kMainPageCount) gtk_widget_hide(context->main_dialog);
    GtkWindow* window = test_support::ShowScreen(context, screen);
    gtk_window_move(window, 0, 0);
    if (measure) {
      AddTextWidths(GTK_WIDGET(window), &text_width);
    } else {
      all_saved = SaveWindow(window, folder + "/" + screen.name + ".png") && all_saved;
    }
    test_support::HideScreen(context, screen);
  }
  if (measure) std::printf("%ld\n", text_width);
  gtk_widget_destroy(context->main_dialog);
  RunPendingEvents();
  return all_saved ? 0 : 1;
}
