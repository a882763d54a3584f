#include "app/web_page.h"

#include <sys/wait.h>

#include "app/localize.h"
#include "app/message_window.h"

namespace {

constexpr int32_t kNoBrowserTitle = 95100;
constexpr int32_t kNoBrowserMessage = 95101;

// The window of the widget the user acted on, or the main dialog.
GtkWidget* ParentWindow(_GnomeVZCapplet* context, GtkWidget* from) {
  GtkWidget* window = from != nullptr ? gtk_widget_get_toplevel(from) : nullptr;
  return window != nullptr && GTK_IS_WINDOW(window) ? window : context->main_dialog;
}

// The last resort: the address where the user can select and copy it.
void ShowAddress(_GnomeVZCapplet* context, GtkWidget* parent, const char* address) {
  show_message_window(
      parent != nullptr ? GTK_WINDOW(parent) : nullptr,
      {GTK_MESSAGE_INFO, localized_text(context, kNoBrowserTitle, "Unable to Open Web Page"),
       localized_text(context, kNoBrowserMessage,
                      "No web browser could be opened. To open the page, copy this address "
                      "into your web browser."),
       address, true});
}

// An xdg-open under way; its end decides whether the address is shown.
struct Launch {
  _GnomeVZCapplet* context;
  GtkWidget* parent;  // cleared if the window goes first
  gchar* address;
};

void Forget(Launch* launch) {
  if (launch->parent != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(launch->parent),
                                 reinterpret_cast<gpointer*>(&launch->parent));
  }
  g_free(launch->address);
  delete launch;
}

void XdgOpenEnded(GPid pid, gint status, gpointer data) {
  auto* launch = static_cast<Launch*>(data);
  g_spawn_close_pid(pid);
  // It says by its exit status whether a browser took the address.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ShowAddress(launch->context, launch->parent, launch->address);
  }
  Forget(launch);
}

}  // namespace

void open_web_page(_GnomeVZCapplet* context, GtkWidget* from, const char* address) {
  if (address == nullptr) return;
  GtkWidget* parent = ParentWindow(context, from);
  GdkScreen* screen = parent != nullptr ? gtk_widget_get_screen(parent) : gdk_screen_get_default();
  GError* error = nullptr;
  if (gtk_show_uri(screen, address, GDK_CURRENT_TIME, &error)) return;
  // No handler registered with the toolkit (a minimal or another desktop).
  g_error_free(error);
  auto* launch = new Launch{context, parent, g_strdup(address)};
  if (parent != nullptr) {
    g_object_add_weak_pointer(G_OBJECT(parent), reinterpret_cast<gpointer*>(&launch->parent));
  }
  // The address is one argument of its own: no shell ever sees it.
  gchar* arguments[] = {const_cast<gchar*>("xdg-open"), launch->address, nullptr};
  GPid pid = 0;
  if (!g_spawn_async(nullptr, arguments, nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                     nullptr, nullptr, &pid, nullptr)) {
    ShowAddress(context, launch->parent, address);
    Forget(launch);
    return;
  }
  g_child_watch_add(pid, XdgOpenEnded, launch);
}

void open_link_button_address(GtkLinkButton* button, const gchar* address, gpointer context) {
  open_web_page(static_cast<_GnomeVZCapplet*>(context), GTK_WIDGET(button), address);
}
