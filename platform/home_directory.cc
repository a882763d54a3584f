#include "platform/home_directory.h"

#include <pwd.h>
#include <unistd.h>
#include <wordexp.h>

#include <cstdio>
#include <cstring>

#include "platform/linux_file_manager.h"

namespace SASM {

namespace {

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

bool CheckUserHomeDirectory() {
  LinuxFileManager file_manager;
  if (file_manager.GetUserSettingsBaseDirectory().mString[0] != '\0' &&
      file_manager.GetAssetCacheDirectory().mString[0] != '\0') {
    return true;
  }
  fputs("zintar-player-properties: cannot determine the home directory of the current user\n",
        stderr);
  return false;
}

}  // namespace SASM
