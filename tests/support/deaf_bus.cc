/*
 * Sets up a listening Unix socket in one call, closing it again when bind or listen fails.
 */
#include "tests/support/deaf_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace test_support {

int ListenWithoutAnswering(const std::string& path) {
  sockaddr_un address = {};
  // With 108 bytes in Linux's sun_path, 107 characters fit, leaving the zeroed terminator.
  if (path.size() >= sizeof address.sun_path) return -1;
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0) {
    close(listener);
    return -1;
  }
  return listener;
}

}  // namespace test_support
