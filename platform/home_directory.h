// The user's home directory, resolved once, from which the store's base
// directories are derived.
#ifndef ZINTAR_PLATFORM_HOME_DIRECTORY_H_
#define ZINTAR_PLATFORM_HOME_DIRECTORY_H_

#include <string>

#include "store/core/simple_string.h"

namespace SASM {

// The home directory as this process finds it now: HOME, or when HOME is
// unset or empty, the directory of the current user's password database
// entry. It is resolved with realpath: a relative HOME against the working
// directory (as every file opened below it would be), "." and ".." and
// repeated or trailing slashes dropped, links followed to the folder they
// name. So the panel reads and writes through one absolute path without a
// link in it, whatever the working directory or the links do later, and
// the one call also says whether the folder is there and reachable.
struct HomeDirectoryResolution {
  // The absolute folder, or empty when there is no usable home directory.
  SimpleString path;
  // Why `path` is empty, in one line without a line break, naming the home
  // directory as it was given; empty when `path` is set.
  std::string problem;
};
HomeDirectoryResolution ResolveHomeDirectory();

// ResolveHomeDirectory's folder, resolved on first use and kept until the
// process ends, so that a later change of HOME or of the working directory
// moves nothing. Empty when there is no usable home directory.
const SimpleString& HomeDirectory();

// The store's two base directories, below HomeDirectory(): the user
// settings base ("~/.kaldevon/Zintar_Player") and the player's asset cache
// ("~/.velmora/Zintar_Player/AssetCache"). Computed on first use and kept;
// empty when HomeDirectory() is.
const SimpleString& UserSettingsBaseDirectory();
const SimpleString& AssetCacheDirectory();

// True when HomeDirectory() is the home directory of the current user's
// password database entry (both resolved): the store is the account's own.
bool HomeIsTheAccounts();

// True when the home directory is usable. Otherwise reports why as the
// start-up error (see startup_error.h) and returns false. Start-up calls
// this before anything creates the settings store and exits with status 1
// on false, so that the store never builds paths on an empty or unusable
// base.
bool CheckUserHomeDirectory();

}  // namespace SASM

#endif  // ZINTAR_PLATFORM_HOME_DIRECTORY_H_
