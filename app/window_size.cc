/*
 * Two handlers on the bar share one record, hung on the bar itself under a key. Showing the bar
 * stores the window's size; hiding it compares the present size with the record, resizes if just
 * the height grew, and drops the record. A bar destroyed while shown frees its record too.
 */
#include "app/window_size.h"

namespace {

constexpr char kSizeKey[] = "zintar-window-size-before";

struct Size {
  gint width;
  gint height;
};

GtkWindow* WindowOf(GtkWidget* bar) {
  GtkWidget* top = gtk_widget_get_toplevel(bar);
  return top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void BarShown(GtkWidget* bar, gpointer /*data*/) {
  GtkWindow* window = WindowOf(bar);
  // A second show without a hide between keeps the first size.
  if (window == nullptr || g_object_get_data(G_OBJECT(bar), kSizeKey) != nullptr) return;
  auto* size = new Size{0, 0};
  gtk_window_get_size(window, &size->width, &size->height);
  g_object_set_data_full(G_OBJECT(bar), kSizeKey, size,
                         [](gpointer kept) { delete static_cast<Size*>(kept); });
}

void BarHidden(GtkWidget* bar, gpointer /*data*/) {
  const auto* before = static_cast<const Size*>(g_object_get_data(G_OBJECT(bar), kSizeKey));
  GtkWindow* window = WindowOf(bar);
  if (before != nullptr && window != nullptr) {
    gint width = 0;
    gint height = 0;
    gtk_window_get_size(window, &width, &height);
    // 600x400 grown to 600x440 goes back; 640x440 stays.
    if (width == before->width && height > before->height) {
      gtk_window_resize(window, before->width, before->height);
    }
  }
  g_object_set_data(G_OBJECT(bar), kSizeKey, nullptr);
}

}  // namespace

void restore_window_size_when_hidden(GtkWidget* bar) {
  g_signal_connect(bar, "show", G_CALLBACK(BarShown), nullptr);
  g_signal_connect(bar, "hide", G_CALLBACK(BarHidden), nullptr);
}
