#include "platform/home_directory.h"

#include <pwd.h>
#include <unistd.h>
#include <wordexp.h>

#include <cstring>

#include "platform/startup_error.h"

namespace SASM {

namespace {

const char kUserSettingsBaseDir[] = "~/.kaldevon/Zintar_Player";
const char kAssetCacheDir[] = "~/.velmora/Zintar_Player/AssetCache";

// `expanded` is usable when the "~" of `path` became a non-empty absolute
// directory; an empty HOME would leave only the part after the "~".
bool IsUsableExpansion(const char* expanded, const char* path) {
  return expanded[0] == '/' && strlen(expanded) > strlen(path) - 1;
}

SimpleString ExpandWithShellRules(const char* path) {
  wordexp_t words;
  const int result = wordexp(path, &words, 0);
  SimpleString expanded;
  if (result == 0 && words.we_wordc > 0) expanded = words.we_wordv[0];
  // A failure for lack of memory may still have allocated some words.
  if (result == 0 || result == WRDE_NOSPACE) wordfree(&words);
  return expanded;
}

}  // namespace

SimpleString ExpandHomeDirectoryPath(const char* path) {
  SimpleString expanded = ExpandWithShellRules(path);
  if (IsUsableExpansion(expanded.mString, path)) return expanded;

  const struct passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
    return SimpleString();
  }
  SimpleString from_entry(entry->pw_dir);
  from_entry.AppendString(path + 1);
  return from_entry;
}

const SimpleString& UserSettingsBaseDirectory() {
  static const SimpleString directory = ExpandHomeDirectoryPath(kUserSettingsBaseDir);
  return directory;
}

const SimpleString& AssetCacheDirectory() {
  static const SimpleString directory = ExpandHomeDirectoryPath(kAssetCacheDir);
  return directory;
}

bool CheckUserHomeDirectory() {
  if (UserSettingsBaseDirectory().mString[0] != '\0' && AssetCacheDirectory().mString[0] != '\0') {
    return true;
  }
  ReportStartupError("cannot determine the home directory of the current user");
  return false;
}

}  // namespace SASM
