// The user's home directory, from which the store's base directories are
// derived.
#ifndef ZINTAR_PLATFORM_HOME_DIRECTORY_H_
#define ZINTAR_PLATFORM_HOME_DIRECTORY_H_

#include "store/core/simple_string.h"

namespace SASM {

// Expands `path`, which begins with "~/", as a shell word (wordexp, no
// flags) and returns its first word. When that yields no absolute path
// below a non-empty home directory (HOME empty or relative, no expansion
// at all), the home directory of the current user's password database
// entry is used instead. When there is none either, the result is empty:
// a path built on it would land under "/".
SimpleString ExpandHomeDirectoryPath(const char* path);

// True when the store's base directories could be determined. Otherwise
// prints one line on standard error and returns false. Start-up calls this
// before anything creates the settings store and exits with status 1 on
// false, so that the store never builds paths on an empty base.
bool CheckUserHomeDirectory();

}  // namespace SASM

#endif  // ZINTAR_PLATFORM_HOME_DIRECTORY_H_
