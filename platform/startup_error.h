// The one way start-up tells the user why the program cannot go on.
#ifndef ZINTAR_PLATFORM_STARTUP_ERROR_H_
#define ZINTAR_PLATFORM_STARTUP_ERROR_H_

namespace SASM {

// Prints "zintar-player-properties: <message>" and a line break on standard
// error. `message` is printed as it is, never taken as a format.
void ReportStartupError(const char* message);

// From here on, running out of memory ends the program with the line
// "zintar-player-properties: out of memory" and status 1, instead of an
// abort (and a core) from an exception nothing can catch: a huge store
// may fail to load inside the toolkit's own calls. The line is written
// without allocating. Whatever was being written is left as the write
// path leaves a failed write: the old file in place.
void EndOnOutOfMemory();

}  // namespace SASM

#endif  // ZINTAR_PLATFORM_STARTUP_ERROR_H_
