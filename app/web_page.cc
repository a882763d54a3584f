#include "app/web_page.h"

#include <gio/gio.h>
#include <sys/wait.h>

#include <vector>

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
  // xdg-open as PATH found it when the user acted, or null.
  gchar* xdg_open;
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
  g_free(launch->xdg_open);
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

// Opens the launch's address through xdg-open, in the background.
void OpenThroughXdgOpen(Launch* launch);

// The toolkit's opening of an address reaches the session bus through
// the process's shared connection to it, made the first time with a
// blocking call that waits without end on a bus that accepts and never
// answers. So that connection is made here first, in the background: once
// it is there (or there is no bus at all, which is said at once), the
// toolkit's opening finds it and returns at once; a bus that has not
// answered within the patience below is deaf, and the pages open through
// xdg-open instead, a process of its own, however long it waits.
enum class BusState { kUnknown, kChecking, kReady, kDeaf };
BusState bus_state = BusState::kUnknown;
// The openings waiting for the bus meanwhile, in the order asked.
std::vector<Launch*>* waiting_for_bus = nullptr;
constexpr guint kBusPatienceMilliseconds = 2000;

// The address through the toolkit's registered handler, else xdg-open.
void OpenThroughToolkit(Launch* launch) {
  GdkScreen* screen =
      launch->parent != nullptr ? gtk_widget_get_screen(launch->parent) : gdk_screen_get_default();
  GError* error = nullptr;
  if (gtk_show_uri(screen, launch->address, GDK_CURRENT_TIME, &error)) {
    Forget(launch);
    return;
  }
  // No handler registered with the toolkit (a minimal or another desktop).
  g_error_free(error);
  OpenThroughXdgOpen(launch);
}

// Opens what waited for the bus, now that its state is known.
void OpenWaiting() {
  std::vector<Launch*> launches;
  if (waiting_for_bus != nullptr) launches.swap(*waiting_for_bus);
  for (Launch* launch : launches) {
    if (bus_state == BusState::kReady) {
      OpenThroughToolkit(launch);
    } else {
      OpenThroughXdgOpen(launch);
    }
  }
}

void BusReached(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus != nullptr) {
    // Kept for the rest of the run, so that the toolkit finds it; the
    // panel goes on when the bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
  } else {
    // No bus (none named, none running): the toolkit's calls say so at
    // once too.
    g_error_free(error);
  }
  // A bus that answered only after it was taken for deaf serves the
  // openings from now on.
  bus_state = BusState::kReady;
  OpenWaiting();
}

gboolean BusPatienceOver(gpointer) {
  if (bus_state == BusState::kChecking) {
    g_printerr(
        "session bus: no answer within 2 s; web pages open "
        "through xdg-open\n");
    bus_state = BusState::kDeaf;
    OpenWaiting();
  }
  return FALSE;
}

// Opens the launch's address once the session bus is known not to hold
// the opening up.
void OpenWhenBusIsKnown(Launch* launch) {
  switch (bus_state) {
    case BusState::kReady:
      OpenThroughToolkit(launch);
      return;
    case BusState::kDeaf:
      OpenThroughXdgOpen(launch);
      return;
    case BusState::kUnknown:
      bus_state = BusState::kChecking;
      g_bus_get(G_BUS_TYPE_SESSION, nullptr, BusReached, nullptr);
      g_timeout_add(kBusPatienceMilliseconds, BusPatienceOver, nullptr);
      break;
    case BusState::kChecking:
      break;
  }
  if (waiting_for_bus == nullptr) waiting_for_bus = new std::vector<Launch*>;
  waiting_for_bus->push_back(launch);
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

void OpenThroughXdgOpen(Launch* launch) {
  // The address is one argument of its own: no shell ever sees it.
  gchar* arguments[] = {launch->xdg_open, launch->address, nullptr};
  GPid pid = 0;
  if (launch->xdg_open == nullptr ||
      !g_spawn_async(nullptr, arguments, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                     nullptr)) {
    g_idle_add(ShowAddressAfterClick, launch);
    return;
  }
  g_child_watch_add(pid, XdgOpenEnded, launch);
}

}  // namespace

void open_web_page(_GnomeVZCapplet* context, GtkWidget* from, const char* address) {
  if (address == nullptr) return;
  const bool link = from != nullptr && GTK_IS_LINK_BUTTON(from);
  auto* launch = new Launch{context,
                            ParentWindow(context, from),
                            g_strdup(address),
                            link ? from : nullptr,
                            link && gtk_link_button_get_visited(GTK_LINK_BUTTON(from)),
                            g_find_program_in_path("xdg-open")};
  Watch(&launch->parent);
  Watch(&launch->link);
  OpenWhenBusIsKnown(launch);
}

void open_link_button_address(GtkLinkButton* button, const gchar* address, gpointer context) {
  open_web_page(static_cast<_GnomeVZCapplet*>(context), GTK_WIDGET(button), address);
}
