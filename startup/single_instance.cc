#include "startup/single_instance.h"

#include <gio/gio.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/home_directory.h"
#include "startup/session_bus.h"

namespace {

// The id of the launcher's files in data/.
constexpr char kApplicationId[] = "com.velmora.ZintarPlayerProperties";
constexpr char kObjectPath[] = "/com/velmora/ZintarPlayerProperties";
constexpr char kInterface[] = "com.velmora.ZintarPlayerProperties.Panel";
constexpr char kClosedError[] = "com.velmora.ZintarPlayerProperties.Error.Closed";
constexpr char kIntrospection[] =
    "<node>"
    "  <interface name='com.velmora.ZintarPlayerProperties.Panel'>"
    "    <method name='Show'><arg type='s' name='page' direction='in'/></method>"
    "  </interface>"
    "</node>";

// A start whose holder went away meanwhile tries to take the name again.
constexpr int kClaimRounds = 3;

// The RequestName flag and answers of the bus.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kExists = 3;
constexpr guint32 kAlreadyOwner = 4;

// This process's claim: its connection and what later starts asked for.
struct Claim {
  GDBusConnection* bus = nullptr;
  std::string name;
  guint registration = 0;
  GtkWidget* window = nullptr;
  ShowPageFunction show_page = nullptr;
  void* data = nullptr;
  // Asked while the window did not exist yet: answered once it does.
  std::vector<GDBusMethodInvocation*> waiting;
  std::string waiting_page;
  // A page asked for while the panel could not switch (a batch, a modal
  // dialog): shown as soon as it can.
  std::string page_to_show;
  guint page_timer = 0;
};

Claim* g_claim = nullptr;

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

void PresentWindow(GtkWidget* window) {
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  // The request comes from the bus, not from an event of ours: the
  // server's time lets the window manager raise the window for it.
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window != nullptr) time = gdk_x11_get_server_time(gdk_window);
#endif
  gtk_window_present_with_time(GTK_WINDOW(window), time);
}

gboolean ShowPageWhenPossible(gpointer /*unused*/) {
  Claim* claim = g_claim;
  if (claim == nullptr || claim->window == nullptr) return G_SOURCE_REMOVE;
  // Not under a modal dialog, whose handler reads the page it started on.
  if (gtk_grab_get_current() != nullptr) return G_SOURCE_CONTINUE;
  if (claim->show_page != nullptr && !claim->show_page(claim->page_to_show.c_str(), claim->data)) {
    return G_SOURCE_CONTINUE;
  }
  claim->page_timer = 0;
  claim->page_to_show.clear();
  return G_SOURCE_REMOVE;
}

// Shows `page` (none when empty) as soon as the panel is between changes,
// trying again every tenth of a second until then.
void AskForPage(const std::string& page) {
  Claim* claim = g_claim;
  if (page.empty()) return;
  claim->page_to_show = page;
  if (claim->page_timer != 0) return;
  if (ShowPageWhenPossible(nullptr) == G_SOURCE_REMOVE) return;
  claim->page_timer = g_timeout_add(100, ShowPageWhenPossible, nullptr);
}

void OnMethodCall(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                  const gchar* /*interface*/, const gchar* method, GVariant* parameters,
                  GDBusMethodInvocation* invocation, gpointer /*unused*/) {
  Claim* claim = g_claim;
  if (claim == nullptr || strcmp(method, "Show") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, kClosedError, "no panel here");
    return;
  }
  const gchar* page = nullptr;
  g_variant_get(parameters, "(&s)", &page);
  if (claim->window == nullptr) {
    // Still loading: the start waits until the window is there.
    claim->waiting.push_back(invocation);
    if (page[0] != '\0') claim->waiting_page = page;
    return;
  }
  PresentWindow(claim->window);
  AskForPage(page);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVTable = {OnMethodCall, nullptr, nullptr, {}};

// The window destroyed, or hidden while a batch or the deletion of held
// data goes on: from then on a new start opens a window of its own.
void OnWindowGone(GtkWidget* /*window*/, gpointer /*unused*/) { give_up_single_instance(); }

// Asks the panel that holds the name to show itself; true when it said it
// did, false when it went away without (the name may be free again).
bool AskTheHolder(GDBusConnection* bus, const std::string& name, const char* page_name) {
  GError* error = nullptr;
  // No timeout: the holder answers once its window is up, however long
  // its loading takes.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, name.c_str(), kObjectPath, kInterface, "Show",
      g_variant_new("(s)", page_name != nullptr ? page_name : ""), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, nullptr, &error);
  if (reply == nullptr) {
    g_error_free(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

void ReleaseClaim(Claim* claim) {
  if (claim->registration != 0) {
    g_dbus_connection_unregister_object(claim->bus, claim->registration);
  }
  g_dbus_connection_close_sync(claim->bus, nullptr, nullptr);
  g_object_unref(claim->bus);
  delete claim;
}

}  // namespace

bool hand_over_to_running_panel(const char* page_name) {
  if (!SessionBusAnnounced()) return false;
  const std::string id = ApplicationId();
  if (!g_dbus_is_name(id.c_str())) return false;
  auto* claim = new Claim;
  claim->name = id;
  claim->bus = ConnectToSessionBus(g_get_monotonic_time() + kBusPatienceMicroseconds);
  if (claim->bus == nullptr) {
    delete claim;
    return false;
  }
  // Answering before the name is ours: a start that finds it taken can ask
  // at once. Its calls are taken from the main loop's context.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  claim->registration = g_dbus_connection_register_object(
      claim->bus, kObjectPath, node->interfaces[0], &kVTable, nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  g_claim = claim;
  for (int round = 0; round < kClaimRounds; ++round) {
    GVariant* reply =
        CallBus(claim->bus, "RequestName", g_variant_new("(su)", id.c_str(), kDoNotQueue),
                G_VARIANT_TYPE("(u)"), g_get_monotonic_time() + kBusPatienceMicroseconds);
    if (reply == nullptr) break;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    if (answer == kPrimaryOwner || answer == kAlreadyOwner) return false;
    if (answer != kExists) break;
    if (AskTheHolder(claim->bus, id, page_name)) {
      g_claim = nullptr;
      ReleaseClaim(claim);
      // No window of ours will end the launcher's startup notice.
      gdk_notify_startup_complete();
      return true;
    }
  }
  // No answer, or a holder that keeps going away: this panel runs on its
  // own.
  g_claim = nullptr;
  ReleaseClaim(claim);
  return false;
}

void present_on_later_starts(GtkWidget* window, ShowPageFunction show_page, void* data) {
  Claim* claim = g_claim;
  if (claim == nullptr || window == nullptr) return;
  claim->window = window;
  claim->show_page = show_page;
  claim->data = data;
  g_signal_connect(window, "destroy", G_CALLBACK(OnWindowGone), nullptr);
  g_signal_connect(window, "hide", G_CALLBACK(OnWindowGone), nullptr);
  if (claim->waiting.empty()) return;
  PresentWindow(window);
  AskForPage(claim->waiting_page);
  for (GDBusMethodInvocation* invocation : claim->waiting) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  claim->waiting.clear();
}

void give_up_single_instance() {
  Claim* claim = g_claim;
  if (claim == nullptr) return;
  g_claim = nullptr;
  if (claim->page_timer != 0) g_source_remove(claim->page_timer);
  // The name goes first: a start told below to open its own window then
  // finds it free. The bus takes a connection's messages in order, so it
  // has let the name go before it passes on the answers that follow.
  GVariant* reply = g_dbus_connection_call_sync(
      claim->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "ReleaseName", g_variant_new("(s)", claim->name.c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(kBusPatienceMicroseconds / 1000), nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
  for (GDBusMethodInvocation* invocation : claim->waiting) {
    g_dbus_method_invocation_return_dbus_error(invocation, kClosedError, "the panel has closed");
  }
  claim->waiting.clear();
  // Calls already on their way find no panel, and are told so by the
  // connection's answer for an object that is not there.
  g_dbus_connection_flush_sync(claim->bus, nullptr, nullptr);
  ReleaseClaim(claim);
}
