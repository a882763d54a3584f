#include "platform/linux_file_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/home_directory.h"
#include "platform/link_safety.h"

namespace SASM {

namespace {

bool IsDotOrDotDot(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

// Visits `path` and everything below it, depth first, holding no
// descriptor per level: links are never followed, other file systems never
// entered, the working directory never changed. False when the walk could
// not start or broke off.
template <typename Visit>
bool WalkTree(const SimpleString& path, Visit visit) {
  char* const roots[] = {path.mString, nullptr};
  FTS* walk = fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV, nullptr);
  if (walk == nullptr) return false;
  errno = 0;
  while (FTSENT* entry = fts_read(walk)) {
    visit(entry);
    errno = 0;
  }
  const bool complete = errno == 0;
  fts_close(walk);
  return complete;
}

// The size of everything below the folder `path`, the folder itself left
// out, by the walk above.
uint64_t SizeBelowByPath(const std::string& path) {
  uint64_t size = 0;
  const SimpleString root(path.c_str());
  WalkTree(root, [&size](FTSENT* entry) {
    // Every entry once: directories before their contents, never after,
    // and one that cannot be read not again when the walk says so.
    if (entry->fts_level > FTS_ROOTLEVEL && entry->fts_info != FTS_DP &&
        entry->fts_info != FTS_DNR && entry->fts_info != FTS_NS && entry->fts_info != FTS_ERR) {
      size += static_cast<uint64_t>(entry->fts_statp->st_size);
    }
  });
  return size;
}

// Below this depth the rest of a tree is sized through its path, so that
// sizing never holds more than this many folders open.
constexpr int kMostFoldersHeld = 32;

// The sizes of the entries of the open folder `directory` (which this
// takes over) and of everything below them. It counts what the path walk
// counts, entry for entry: links are not followed, folders on another file
// system than `device` count their own size only, and an entry whose
// status cannot be read counts nothing. Each entry's status is read
// relative to its folder, not through its whole path again. `path` is the
// folder's path, extended and restored on the way down.
uint64_t SizeOfEntries(int directory, dev_t device, std::string* path, int depth) {
  DIR* listing = fdopendir(directory);
  if (listing == nullptr) {
    close(directory);
    return 0;
  }
  uint64_t size = 0;
  while (const struct dirent* entry = readdir(listing)) {
    if (IsDotOrDotDot(entry->d_name)) continue;
    struct stat status;
    if (fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    size += static_cast<uint64_t>(status.st_size);
    if (!S_ISDIR(status.st_mode) || status.st_dev != device) continue;
    const size_t length = path->size();
    path->append("/").append(entry->d_name);
    if (depth >= kMostFoldersHeld) {
      size += SizeBelowByPath(*path);
    } else {
      const int child =
          openat(dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) size += SizeOfEntries(child, device, path, depth + 1);
    }
    path->resize(length);
  }
  closedir(listing);
  return size;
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
  // lstat: a link counts its own size and is never descended.
  struct stat status;
  if (lstat(path.mString, &status) != 0) return 0;
  uint64_t size = static_cast<uint64_t>(status.st_size);
  if (!S_ISDIR(status.st_mode)) return size;
  const int directory = open(path.mString, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A folder that cannot be read counts its own size.
  if (directory < 0) return size;
  std::string walked(path.mString);
  return size + SizeOfEntries(directory, status.st_dev, &walked, 1);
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
  return AssetCacheDirectory();
}

const SimpleString& LinuxFileManager::GetUserSettingsBaseDirectory() const {
  return UserSettingsBaseDirectory();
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

bool LinuxFileManager::RemoveFilesRecursively(const SimpleString& path, RemovalFailure* failure) {
  // The way down to the tree is trusted and followed; the tree itself is
  // removed relative to its parent, so no path below it is resolved again.
  std::string tree(path.mString);
  while (tree.size() > 1 && tree.back() == '/') tree.pop_back();
  if (tree.empty()) return true;
  const size_t slash = tree.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : tree.substr(0, slash);
  const std::string name = slash == std::string::npos ? tree : tree.substr(slash + 1);
  if (name.empty()) {
    // The root of the file system is no tree to remove.
    errno = EBUSY;
    perror("RemoveFilesRecursively: unlink dir");
    if (failure != nullptr) failure->Note(tree, EBUSY);
    return false;
  }
  const Descriptor folder = OpenFolder(parent.c_str(), LastLink::kFollow, FolderUse::kAtCallsOnly);
  if (!folder.valid()) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return true;
    perror("RemoveFilesRecursively: stat");
    if (failure != nullptr) failure->Note(parent, error);
    return false;
  }
  RemovalFailure below;
  if (RemoveTreeAt(folder.get(), name.c_str(), &below)) return true;
  // Made absolute: the tree's parent and the path below it.
  if (failure != nullptr) {
    failure->Note(below.path.empty() ? parent
                  : parent == "/"    ? "/" + below.path
                                     : parent + "/" + below.path,
                  below.error);
  }
  return false;
}

}  // namespace SASM
