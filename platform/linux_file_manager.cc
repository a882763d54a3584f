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
#include <vector>

#include "platform/home_directory.h"
#include "platform/link_safety.h"

namespace SASM {

namespace {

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

// The bytes each level of a sizing walk reads its folder's entries into,
// on the stack: a small folder's whole listing in one read.
constexpr size_t kWalkBuffer = 4096;

// The sizes of the entries of the open folder `directory` and of
// everything below them. It counts what the path walk counts, entry for
// entry: links are not followed, folders on another file system than
// `device` count their own size only, and an entry whose status cannot be
// read counts nothing. Each entry's status is read relative to its folder,
// not through its whole path again. `path` is the folder's path, extended
// and restored on the way down.
uint64_t SizeOfEntries(const Descriptor& directory, dev_t device, std::string* path, int depth) {
  alignas(struct dirent64) char buffer[kWalkBuffer];
  FolderEntries entries(directory.get(), buffer, sizeof buffer);
  uint64_t size = 0;
  while (const char* name = entries.Next()) {
    struct stat status;
    if (!EntryStatus(directory.get(), name, &status)) continue;
    size += static_cast<uint64_t>(status.st_size);
    if (!S_ISDIR(status.st_mode) || status.st_dev != device) continue;
    const size_t length = path->size();
    path->append("/").append(name);
    if (depth >= kMostFoldersHeld) {
      size += SizeBelowByPath(*path);
    } else {
      const Descriptor child = OpenFolderAt(directory.get(), name, FolderUse::kList);
      if (child.valid()) size += SizeOfEntries(child, device, path, depth + 1);
    }
    path->resize(length);
  }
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
  // A folder is opened first and its status read through the descriptor:
  // the path is resolved once. A link is never opened (it counts its own
  // size and is never descended), nor is anything else that is no folder.
  const Descriptor directory = OpenFolder(path.mString, LastLink::kRefuse);
  struct stat status;
  if (!directory.valid() || fstat(directory.get(), &status) != 0) {
    // Nothing there. Or no folder, or a folder that cannot be read: its
    // own size.
    if (errno == ENOENT) return 0;
    return PathStatus(path.mString, &status) ? static_cast<uint64_t>(status.st_size) : 0;
  }
  std::string walked(path.mString);
  return static_cast<uint64_t>(status.st_size) +
         SizeOfEntries(directory, status.st_dev, &walked, 1);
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
  std::vector<std::string> names;
  // Whatever could be listed is kept, as a listing broken off keeps it.
  ListFolder(directory_path.mString, &names);
  for (const std::string& entry : names) {
    const SimpleString name(entry.c_str());
    list->addElement(&name);
  }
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
