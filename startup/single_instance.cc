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
#include <vector>

#include "platform/home_directory.h"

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

// Reaching the bus and taking the name, together.
constexpr gint64 kBusPatienceMicroseconds = 2 * G_USEC_PER_SEC;
// How long a cancelled step is waited for.
constexpr gint64 kAfterCancelMicroseconds = G_USEC_PER_SEC / 2;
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

// Waits on a context of its own for one asynchronous step of the bus,
// until a deadline; past it the step is cancelled, and its end (which the
// cancellation brings at once) is still waited for a moment, so that
// nothing of it outlives the wait. A step that does not end even then is
// left behind: its callback would run only on this context, which nothing
// runs again.
class BusStep {
 public:
  explicit BusStep(gint64 deadline) : deadline_(deadline) {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    cancellable_ = g_cancellable_new();
  }
  ~BusStep() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
    g_object_unref(cancellable_);
  }
  BusStep(const BusStep&) = delete;
  BusStep& operator=(const BusStep&) = delete;

  GCancellable* cancellable() { return cancellable_; }
  // The milliseconds left, for a call's own timeout.
  int MillisecondsLeft() const {
    const gint64 left = (deadline_ - g_get_monotonic_time()) / 1000;
    return left > 0 ? static_cast<int>(left) : 1;
  }
  // The callback of the step: keeps `result` for Wait.
  static void Done(GObject* /*source*/, GAsyncResult* result, gpointer step) {
    auto* self = static_cast<BusStep*>(step);
    self->result_ = G_ASYNC_RESULT(g_object_ref(result));
  }
  // The step's result (the caller unrefs it), null when it was left
  // behind; `*in_time` true when it ended by the deadline.
  GAsyncResult* Wait(bool* in_time) {
    *in_time = true;
    gint64 end = deadline_;
    while (result_ == nullptr) {
      const gint64 now = g_get_monotonic_time();
      if (now >= end) {
        if (g_cancellable_is_cancelled(cancellable_)) return nullptr;
        *in_time = false;
        g_cancellable_cancel(cancellable_);
        end = now + kAfterCancelMicroseconds;
        continue;
      }
      GSource* timer = g_timeout_source_new(static_cast<guint>((end - now) / 1000 + 1));
      g_source_set_callback(
          timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
      g_source_attach(timer, context_);
      g_main_context_iteration(context_, TRUE);
      g_source_destroy(timer);
      g_source_unref(timer);
    }
    GAsyncResult* result = result_;
    result_ = nullptr;
    return result;
  }

 private:
  gint64 deadline_;
  GMainContext* context_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  GAsyncResult* result_ = nullptr;
};

void SayTheBusDidNotAnswer(const char* what, GError* error, bool in_time) {
  if (in_time && error != nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    // No bus to be reached (none running at the announced address): as
    // without one, nothing to say.
    if (strcmp(what, "connect") == 0) return;
    fprintf(stderr, "session bus: %s failed: %s; this panel runs on its own\n", what,
            error->message);
    return;
  }
  fprintf(stderr, "session bus: no answer to %s within 2 s; this panel runs on its own\n", what);
}

// A method call of the bus daemon with the time that is left; its reply,
// or null (said on standard error).
GVariant* CallBus(GDBusConnection* bus, const char* method, GVariant* parameters,
                  const GVariantType* reply_type, gint64 deadline) {
  BusStep step(deadline);
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", method, parameters, reply_type,
                         G_DBUS_CALL_FLAGS_NONE, step.MillisecondsLeft(), step.cancellable(),
                         BusStep::Done, &step);
  bool in_time = false;
  GAsyncResult* result = step.Wait(&in_time);
  GError* error = nullptr;
  GVariant* reply = nullptr;
  if (result != nullptr) {
    reply = g_dbus_connection_call_finish(bus, result, &error);
    g_object_unref(result);
  }
  if (reply == nullptr) {
    SayTheBusDidNotAnswer(method, error, in_time);
    if (error != nullptr) g_error_free(error);
  }
  return reply;
}

// The session bus, reached and greeted by the deadline; null otherwise.
// Its own connection, not the process's shared one: GIO makes that one
// under a lock held for as long as the bus takes to answer, forever on a
// bus that never does.
GDBusConnection* ConnectToSessionBus(gint64 deadline) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) {
    g_error_free(error);
    return nullptr;
  }
  GDBusConnection* bus = nullptr;
  {
    BusStep step(deadline);
    // The greeting is sent below with the time that is left: the
    // connection's own would wait for the bus without a bound.
    g_dbus_connection_new_for_address(address, G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT,
                                      nullptr, step.cancellable(), BusStep::Done, &step);
    bool in_time = false;
    GAsyncResult* result = step.Wait(&in_time);
    if (result != nullptr) {
      bus = g_dbus_connection_new_for_address_finish(result, &error);
      g_object_unref(result);
    }
    if (bus == nullptr) {
      SayTheBusDidNotAnswer("connect", error, in_time);
      if (error != nullptr) g_error_free(error);
    }
  }
  g_free(address);
  if (bus == nullptr) return nullptr;
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  GVariant* hello = CallBus(bus, "Hello", nullptr, G_VARIANT_TYPE("(s)"), deadline);
  if (hello == nullptr) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return nullptr;
  }
  g_variant_unref(hello);
  return bus;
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
