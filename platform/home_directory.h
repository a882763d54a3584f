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

// The store's two base directories, below the home directory: the user
// settings base ("~/.kaldevon/Zintar_Player") and the player's asset cache
// ("~/.velmora/Zintar_Player/AssetCache"), expanded by
// ExpandHomeDirectoryPath. Each is computed on first use and kept until the
// process ends, so a later change of HOME moves neither. Empty when no home
// directory can be determined.
const SimpleString& UserSettingsBaseDirectory();
const SimpleString& AssetCacheDirectory();

// True when both base directories above could be determined. Otherwise
// reports the start-up error (see startup_error.h) and returns false. Start-up calls this
// before anything creates the settings store and exits with status 1 on
// false, so that the store never builds paths on an empty base.
bool CheckUserHomeDirectory();

}  // namespace SASM

#endif  // ZINTAR_PLATFORM_HOME_DIRECTORY_H_
