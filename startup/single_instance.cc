#include "startup/single_instance.h"

#include <gio/gio.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/home_directory.h"

namespace {

// The id of the launcher's files in data/.
constexpr char kApplicationId[] = "com.velmora.ZintarPlayerProperties";

GApplication* g_application = nullptr;

// The launcher's id for the account's own store (its home, resolved, is the
// account's: see home_directory.h). A panel started with
// another home (a test's, a second user's through sudo) edits another
// store and is not the same panel: its id names that store.
std::string ApplicationId() {
  if (SASM::HomeIsTheAccounts()) return kApplicationId;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char* c = SASM::UserSettingsBaseDirectory().mString; *c != '\0'; ++c) {
    hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  }
  char suffix[24];
  snprintf(suffix, sizeof suffix, ".Store%016llx", static_cast<unsigned long long>(hash));
  return std::string(kApplicationId) + suffix;
}

// True when a session bus is announced: by its address in the environment
// or by the socket of the user's runtime folder. GIO would otherwise
// start a bus of its own for the display, a daemon that outlives the
// panel, only to find no other panel on it.
bool SessionBusAnnounced() {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return true;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat status;
  const std::string socket = std::string(runtime) + "/bus";
  return stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

void OnActivate(GApplication* /*application*/, gpointer window) {
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  // The request comes from the bus, not from an event of ours: the
  // server's time lets the window manager raise the window for it.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr) time = gdk_x11_get_server_time(gdk_window);
#endif
  gtk_window_present_with_time(GTK_WINDOW(window), time);
}

}  // namespace

bool hand_over_to_running_panel() {
  if (!SessionBusAnnounced()) return false;
  const std::string id = ApplicationId();
  if (!g_application_id_is_valid(id.c_str())) return false;
  GApplication* application = g_application_new(id.c_str(), G_APPLICATION_FLAGS_NONE);
  // Without a session bus this fails: then this panel runs beside any
  // other, as it did before there were buses.
  if (!g_application_register(application, nullptr, nullptr)) {
    g_object_unref(application);
    return false;
  }
  if (!g_application_get_is_remote(application)) {
    g_application = application;
    return false;
  }
  g_application_activate(application);
  GDBusConnection* bus = g_application_get_dbus_connection(application);
  if (bus != nullptr) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  // No window of ours will end the launcher's startup notice.
  gdk_notify_startup_complete();
  g_object_unref(application);
  return true;
}

void present_on_later_starts(GtkWidget* window) {
  if (g_application == nullptr || window == nullptr) return;
  g_signal_connect(g_application, "activate", G_CALLBACK(OnActivate), window);
}
