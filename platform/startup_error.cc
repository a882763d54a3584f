#include "platform/startup_error.h"

#include <unistd.h>

#include <cstdio>
#include <new>

namespace SASM {

namespace {

constexpr char kProgramName[] = "zintar-player-properties";

constexpr char kOutOfMemoryLine[] = "zintar-player-properties: out of memory\n";

void OutOfMemory() {
  // Nothing that allocates: there is no memory for it.
  const ssize_t written = write(STDERR_FILENO, kOutOfMemoryLine, sizeof kOutOfMemoryLine - 1);
  (void)written;
  _exit(1);
}

}  // namespace

void EndOnOutOfMemory() { std::set_new_handler(OutOfMemory); }

void ReportStartupError(const char* message) {
  // One call, so that the line reaches the terminal whole.
  fprintf(stderr, "%s: %s\n", kProgramName, message);
}

}  // namespace SASM
