#include "platform/linux_file_manager.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/home_directory.h"

namespace SASM {

namespace {

const char kAssetCacheDir[] = "~/.velmora/Zintar_Player/AssetCache";
const char kUserSettingsBaseDir[] = "~/.kaldevon/Zintar_Player";

bool IsDotOrDotDot(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

SimpleString JoinPath(const SimpleString& directory, const SimpleString& separator,
                      const char* name) {
  SimpleString joined(directory);
  joined.AppendString(separator.mString);
  joined.AppendString(name);
  return joined;
}

int CompareListEntries(const void* a, const void* b) {
  return NaturalOrderCompare((*static_cast<SimpleString* const*>(a))->mString,
                             (*static_cast<SimpleString* const*>(b))->mString);
}

}  // namespace

bool LinuxFileManager::RemoveFileAtPath(const SimpleString& path) {
  return RemoveFilesRecursively(path);
}

uint64_t LinuxFileManager::SizeOfFileAtPath(const SimpleString& path) const {
  struct stat status;
  // lstat: a link counts its own size and is never descended.
  if (lstat(path.mString, &status) != 0) return 0;
  uint64_t size = static_cast<uint64_t>(status.st_size);
  if (!S_ISDIR(status.st_mode)) return size;

  DIR* directory = opendir(path.mString);
  if (directory == nullptr) return size;
  while (const struct dirent* entry = readdir(directory)) {
    if (IsDotOrDotDot(entry->d_name)) continue;
    size += SizeOfFileAtPath(JoinPath(path, GetPathSeparator(), entry->d_name));
  }
  closedir(directory);
  return size;
}

bool LinuxFileManager::CreateDirectoryAtPath(const SimpleString& base_path,
                                             const SimpleString& relative_path) {
  // The trailing separator makes the walk below reach the last component.
  SimpleString full_path(base_path);
  full_path.AppendString(GetPathSeparator().mString);
  full_path.AppendString(relative_path.mString);
  full_path.AppendString(GetPathSeparator().mString);

  // From the second byte, so that the root of an absolute path is not tried.
  for (char* cursor = full_path.mString + 1; *cursor != '\0'; ++cursor) {
    if (*cursor != '/') continue;
    *cursor = '\0';
    const bool created =
        access(full_path.mString, F_OK) == 0 || mkdir(full_path.mString, 0700) == 0;
    if (!created) perror("CreateDirectoryAtPath");
    *cursor = '/';
    if (!created) return false;
  }
  return true;
}

const SimpleString& LinuxFileManager::GetPathSeparator() const {
  static const SimpleString kPathSeparator("/");
  return kPathSeparator;
}

const SimpleString& LinuxFileManager::GetAssetCacheDirectory() const {
  static const SimpleString asset_cache_directory = ExpandHomeDirectoryPath(kAssetCacheDir);
  return asset_cache_directory;
}

const SimpleString& LinuxFileManager::GetUserSettingsBaseDirectory() const {
  static const SimpleString user_settings_base_directory =
      ExpandHomeDirectoryPath(kUserSettingsBaseDir);
  return user_settings_base_directory;
}

SortableStringVector* LinuxFileManager::CreateNewListOfDirectoryContents(
    const SimpleString& directory_path) const {
  SortableStringVector* list = new SortableStringVector();
  DIR* directory = opendir(directory_path.mString);
  if (directory == nullptr) return list;
  while (const struct dirent* entry = readdir(directory)) {
    if (IsDotOrDotDot(entry->d_name)) continue;
    const SimpleString name(entry->d_name);
    list->addElement(&name);
  }
  closedir(directory);
  qsort(list->mElements, list->mCount, sizeof(list->mElements[0]), CompareListEntries);
  return list;
}

bool LinuxFileManager::RemoveFilesRecursively(const SimpleString& path) {
  struct stat status;
  // lstat: a link is removed as a link; its target stays.
  if (lstat(path.mString, &status) != 0) {
    if (errno == ENOENT) return true;
    perror("RemoveFilesRecursively: stat");
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    if (unlink(path.mString) == 0) return true;
    perror("RemoveFilesRecursively: unlink file");
    return false;
  }

  bool removed = true;
  if (DIR* directory = opendir(path.mString)) {
    while (const struct dirent* entry = readdir(directory)) {
      if (IsDotOrDotDot(entry->d_name)) continue;
      removed =
          RemoveFilesRecursively(JoinPath(path, GetPathSeparator(), entry->d_name)) && removed;
    }
    closedir(directory);
  }
  // A directory kept non-empty by a failed entry was already reported there.
  if (rmdir(path.mString) == 0 || errno == ENOTEMPTY || errno == EEXIST) return removed;
  perror("RemoveFilesRecursively: unlink dir");
  return false;
}

}  // namespace SASM
