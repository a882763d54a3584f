#include "platform/home_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/startup_error.h"

namespace SASM {

namespace {

const char kUserSettingsBelowHome[] = "/.kaldevon/Zintar_Player";
const char kAssetCacheBelowHome[] = "/.velmora/Zintar_Player/AssetCache";

// `text` between quotes, each control character as "?", so that a home
// directory with a line break in it still gives one line.
std::string Quoted(const char* text) {
  std::string quoted = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    quoted += byte < 0x20 || byte == 0x7f ? '?' : *c;
  }
  return quoted + "\"";
}

std::string Problem(const char* given, const char* origin, const char* what) {
  return "the home directory " + Quoted(given) + " from " + origin + " " + what;
}

// The home directory of the current user's password database entry, or
// null when there is none.
const char* AccountHome() {
  const struct passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0') return nullptr;
  return entry->pw_dir;
}

// `below` (which starts with a slash) below `home`; the root folder as a
// home gives no doubled slash.
SimpleString Below(const SimpleString& home, const char* below) {
  if (home.mString[0] == '\0') return SimpleString();
  SimpleString path(strcmp(home.mString, "/") == 0 ? "" : home.mString);
  path.AppendString(below);
  return path;
}

// The one resolution of this process, made on first use.
const HomeDirectoryResolution& CachedResolution() {
  static const HomeDirectoryResolution resolution = ResolveHomeDirectory();
  return resolution;
}

}  // namespace

HomeDirectoryResolution ResolveHomeDirectory() {
  HomeDirectoryResolution resolution;
  const char* given = getenv("HOME");
  const char* origin = "HOME";
  if (given == nullptr || given[0] == '\0') {
    given = AccountHome();
    origin = "the password database";
  }
  if (given == nullptr) {
    resolution.problem = "cannot determine the home directory of the current user";
    return resolution;
  }
  char* resolved = realpath(given, nullptr);
  if (resolved == nullptr) {
    const int error = errno;
    if (error == ENOENT) {
      resolution.problem = Problem(given, origin, "does not exist");
    } else if (error == ENOTDIR) {
      resolution.problem = Problem(given, origin, "is not a folder");
    } else {
      resolution.problem = Problem(given, origin, "cannot be reached: ") + strerror(error);
    }
    return resolution;
  }
  struct stat status;
  if (stat(resolved, &status) != 0 || !S_ISDIR(status.st_mode)) {
    resolution.problem = Problem(given, origin, "is not a folder");
  } else if (access(resolved, X_OK) != 0) {
    // Nothing below a folder that cannot be searched can be opened.
    resolution.problem = Problem(given, origin, "cannot be reached: ") + strerror(errno);
  } else {
    resolution.path = resolved;
  }
  free(resolved);
  return resolution;
}

const SimpleString& HomeDirectory() { return CachedResolution().path; }

const SimpleString& UserSettingsBaseDirectory() {
  static const SimpleString directory = Below(HomeDirectory(), kUserSettingsBelowHome);
  return directory;
}

const SimpleString& AssetCacheDirectory() {
  static const SimpleString directory = Below(HomeDirectory(), kAssetCacheBelowHome);
  return directory;
}

bool HomeIsTheAccounts() {
  const char* account_home = AccountHome();
  if (account_home == nullptr) return false;
  char* resolved = realpath(account_home, nullptr);
  const bool same = resolved != nullptr && strcmp(resolved, HomeDirectory().mString) == 0;
  free(resolved);
  return same;
}

bool CheckUserHomeDirectory() {
  const HomeDirectoryResolution& resolution = CachedResolution();
  if (resolution.path.mString[0] != '\0') return true;
  ReportStartupError(resolution.problem.c_str());
  return false;
}

}  // namespace SASM
