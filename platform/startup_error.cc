#include "platform/startup_error.h"

#include <cstdio>

namespace SASM {

namespace {

constexpr char kProgramName[] = "zintar-player-properties";

}  // namespace

void ReportStartupError(const char* message) {
  // One call, so that the line reaches the terminal whole.
  fprintf(stderr, "%s: %s\n", kProgramName, message);
}

}  // namespace SASM
