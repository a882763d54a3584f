#include "app/web_page.h"

#include <sys/wait.h>

#include "app/localize.h"
#include "app/message_window.h"

namespace {

constexpr int32_t kNoBrowserTitle = 95100;
constexpr int32_t kNoBrowserText = 96209;
constexpr int32_t kNoBrowserDetail = 96210;

// The window of the widget the user acted on, or the main dialog.
GtkWidget* ParentWindow(_GnomeVZCapplet* context, GtkWidget* from) {
  GtkWidget* window = from != nullptr ? gtk_widget_get_toplevel(from) : nullptr;
  return window != nullptr && GTK_IS_WINDOW(window) ? window : context->main_dialog;
}

// An opening under way through xdg-open; its end decides whether the
// address is shown.
struct Launch {
  _GnomeVZCapplet* context;
  GtkWidget* parent;  // cleared if the window goes first
  gchar* address;
  GtkWidget* link;  // the link button acted on, else null; cleared if it goes first
  bool link_was_visited;
};

void Watch(GtkWidget** widget) {
  if (*widget != nullptr)
    g_object_add_weak_pointer(G_OBJECT(*widget), reinterpret_cast<gpointer*>(widget));
}

void Unwatch(GtkWidget** widget) {
  if (*widget != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(*widget), reinterpret_cast<gpointer*>(widget));
  }
}

void Forget(Launch* launch) {
  Unwatch(&launch->parent);
  Unwatch(&launch->link);
  g_free(launch->address);
  delete launch;
}

// The last resort: the address where the user can select and copy it. A
// link button takes back the "visited" look its click gave it: no page
// was opened.
void ShowAddress(Launch* launch) {
  _GnomeVZCapplet* context = launch->context;
  show_message_window(
      launch->parent != nullptr ? GTK_WINDOW(launch->parent) : nullptr,
      {GTK_MESSAGE_ERROR, localized_text(context, kNoBrowserTitle, "Unable to Open Web Page"),
       localized_text(context, kNoBrowserText, "No web browser could be opened."),
       localized_text(context, kNoBrowserDetail,
                      "To open the page, copy this address into your web browser."),
       false, launch->address});
  if (launch->link != nullptr) {
    gtk_link_button_set_visited(GTK_LINK_BUTTON(launch->link), launch->link_was_visited);
  }
}

void XdgOpenEnded(GPid pid, gint status, gpointer data) {
  auto* launch = static_cast<Launch*>(data);
  g_spawn_close_pid(pid);
  // It says by its exit status whether a browser took the address.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ShowAddress(launch);
  Forget(launch);
}

// Shows the address once the click that failed has ended: a link button
// marks itself visited only after its address hook returns.
gboolean ShowAddressAfterClick(gpointer data) {
  auto* launch = static_cast<Launch*>(data);
  ShowAddress(launch);
  Forget(launch);
  return FALSE;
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
  const bool link = from != nullptr && GTK_IS_LINK_BUTTON(from);
  auto* launch = new Launch{context, parent, g_strdup(address), link ? from : nullptr,
                            link && gtk_link_button_get_visited(GTK_LINK_BUTTON(from))};
  Watch(&launch->parent);
  Watch(&launch->link);
  // The address is one argument of its own: no shell ever sees it.
  gchar* arguments[] = {const_cast<gchar*>("xdg-open"), launch->address, nullptr};
  GPid pid = 0;
  if (!g_spawn_async(nullptr, arguments, nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                     nullptr, nullptr, &pid, nullptr)) {
    g_idle_add(ShowAddressAfterClick, launch);
    return;
  }
  g_child_watch_add(pid, XdgOpenEnded, launch);
}

void open_link_button_address(GtkLinkButton* button, const gchar* address, gpointer context) {
  open_web_page(static_cast<_GnomeVZCapplet*>(context), GTK_WIDGET(button), address);
}
