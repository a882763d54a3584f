// The one way start-up tells the user why the program cannot go on.
#ifndef ZINTAR_PLATFORM_STARTUP_ERROR_H_
#define ZINTAR_PLATFORM_STARTUP_ERROR_H_

namespace SASM {

// Prints "zintar-player-properties: <message>" and a line break on standard
// error. `message` is printed as it is, never taken as a format.
void ReportStartupError(const char* message);

}  // namespace SASM

#endif  // ZINTAR_PLATFORM_STARTUP_ERROR_H_
