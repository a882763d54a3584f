// The session bus reached with a deadline (see session_bus.h).
#include "startup/session_bus.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// How long a cancelled step is waited for.
constexpr gint64 kAfterCancelMicroseconds = G_USEC_PER_SEC / 2;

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

}  // namespace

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
