// The session bus reached with a deadline: a connection of this process's
// own, greeted, and the bus daemon's methods called, each giving up when
// the deadline passes (a bus that accepts and never answers), said on
// standard error.
#ifndef ZINTAR_STARTUP_SESSION_BUS_H_
#define ZINTAR_STARTUP_SESSION_BUS_H_

#include <gio/gio.h>

// Reaching the bus and taking the name, together.
constexpr gint64 kBusPatienceMicroseconds = 2 * G_USEC_PER_SEC;

// True when a session bus is announced: by its address in the environment
// or by the socket of the user's runtime folder. GIO would otherwise
// start a bus of its own for the display, a daemon that outlives the
// panel, only to find no other panel on it.
bool SessionBusAnnounced();

// A method call of the bus daemon with the time that is left; its reply,
// or null (said on standard error).
GVariant* CallBus(GDBusConnection* bus, const char* method, GVariant* parameters,
                  const GVariantType* reply_type, gint64 deadline);

// The session bus, reached and greeted by the deadline; null otherwise.
// Its own connection, not the process's shared one: GIO makes that one
// under a lock held for as long as the bus takes to answer, forever on a
// bus that never does.
GDBusConnection* ConnectToSessionBus(gint64 deadline);

#endif  // ZINTAR_STARTUP_SESSION_BUS_H_
