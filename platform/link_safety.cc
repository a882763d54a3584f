#include "platform/link_safety.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace SASM {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Reset();
    mFd = other.mFd;
    other.mFd = -1;
  }
  return *this;
}

bool Descriptor::Reset() {
  if (mFd < 0) return true;
  const bool closed = close(mFd) == 0;
  mFd = -1;
  return closed;
}

bool IsLink(const char* path) {
  struct stat status;
  return PathStatus(path, &status) && S_ISLNK(status.st_mode);
}

bool PathStatus(const char* path, struct stat* status) { return lstat(path, status) == 0; }

namespace {

int FolderFlags(FolderUse use) {
  return (use == FolderUse::kList ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
}

}  // namespace

Descriptor OpenFolder(const char* path, LastLink last_link, FolderUse use) {
  const int flags = FolderFlags(use) | (last_link == LastLink::kRefuse ? O_NOFOLLOW : 0);
  return Descriptor(open(path, flags));
}

Descriptor OpenFolderAt(int parent, const char* name, FolderUse use) {
  return Descriptor(openat(parent, name, FolderFlags(use) | O_NOFOLLOW));
}

bool EntryStatus(int folder, const char* name, struct stat* status) {
  return fstatat(folder, name, status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool EntryIsLink(int folder, const char* name) {
  struct stat status;
  return EntryStatus(folder, name, &status) && S_ISLNK(status.st_mode);
}

Descriptor OpenEntryAt(int folder, const char* name, int flags, mode_t mode) {
  return Descriptor(openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

Descriptor OpenFolderBelow(const char* base, const char* relative, FolderUse use, FolderWalk* walk,
                           MakeFolder make) {
  FolderWalk ignored;
  if (walk == nullptr) walk = &ignored;
  std::vector<std::string> names;
  for (const char* at = relative; *at != '\0';) {
    const char* end = strchr(at, '/');
    const size_t length = end != nullptr ? static_cast<size_t>(end - at) : strlen(at);
    if (length > 0) names.emplace_back(at, length);
    at += length;
    if (*at == '/') ++at;
  }
  // The folders on the way are opened only to open the next one in.
  Descriptor folder =
      OpenFolder(base, LastLink::kFollow, names.empty() ? use : FolderUse::kAtCallsOnly);
  std::string path = base;
  for (size_t i = 0; i < names.size() && folder.valid(); ++i) {
    const char* name = names[i].c_str();
    const FolderUse step = i + 1 == names.size() ? use : FolderUse::kAtCallsOnly;
    Descriptor next = OpenFolderAt(folder.get(), name, step);
    if (!next.valid() && errno == ENOENT && make != nullptr) {
      // One that appeared meanwhile is as good as one made here.
      if (make(folder.get(), name)) {
        walk->made = true;
      } else if (errno != EEXIST) {
        return Descriptor();
      }
      next = OpenFolderAt(folder.get(), name, step);
    }
    path.append("/").append(names[i]);
    if (!next.valid()) {
      const int error = errno;
      if ((error == ELOOP || error == ENOTDIR) && EntryIsLink(folder.get(), name)) {
        walk->link = path;
        errno = ELOOP;
      } else {
        errno = error;
      }
      return Descriptor();
    }
    folder = std::move(next);
  }
  return folder;
}

const char* FolderEntries::Next() {
  for (;;) {
    if (mNext < mFilled) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(mBuffer + mNext);
      mNext += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      return name;
    }
    if (mAtEnd || mError != 0) return nullptr;
    const ssize_t got = getdents64(mFolder, mBuffer, mSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      mError = errno;
      return nullptr;
    }
    mFilled = static_cast<size_t>(got);
    mNext = 0;
    // Only an empty batch tells the end: a short one may be all the file
    // system hands out at once.
    if (got == 0) mAtEnd = true;
  }
}

bool ListFolder(int folder, std::vector<std::string>* names) {
  // The listing shares the descriptor's position in the folder: it is
  // rewound, so that a folder listed before through the same descriptor is
  // listed whole again.
  if (lseek(folder, 0, SEEK_SET) != 0) return false;
  alignas(struct dirent64) char buffer[8192];
  FolderEntries entries(folder, buffer, sizeof buffer);
  while (const char* name = entries.Next()) names->push_back(name);
  if (entries.complete()) return true;
  errno = entries.error();
  return false;
}

bool ListFolder(const char* path, std::vector<std::string>* names) {
  const Descriptor folder = OpenFolder(path, LastLink::kFollow);
  return folder.valid() && ListFolder(folder.get(), names);
}

int RenameWithoutReplacing(const char* from, const char* to) {
  return RenameWithoutReplacingAt(AT_FDCWD, from, AT_FDCWD, to);
}

// --- Renaming within open folders ---

int RenameWithoutReplacingAt(int from_folder, const char* from, int to_folder, const char* to) {
  if (renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return -1;
  struct stat status;
  if (EntryStatus(to_folder, to, &status)) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return renameat(from_folder, from, to_folder, to);
}

int ExchangeEntriesAt(int a_folder, const char* a, int b_folder, const char* b) {
  return renameat2(a_folder, a, b_folder, b, RENAME_EXCHANGE);
}

namespace {

uint64_t SizeBelow(int folder, dev_t device, int depth) {
  uint64_t bytes = 0;
  std::vector<std::string> names;
  if (!ListFolder(folder, &names)) return 0;
  for (const std::string& name : names) {
    struct stat status;
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    bytes += static_cast<uint64_t>(status.st_size);
    if (!S_ISDIR(status.st_mode) || status.st_dev != device || depth > 256) continue;
    const Descriptor inner = OpenFolderAt(folder, name.c_str(), FolderUse::kList);
    if (inner.valid()) bytes += SizeBelow(inner.get(), device, depth + 1);
  }
  return bytes;
}

}  // namespace

uint64_t SizeOfTreeAt(int parent, const char* name) {
  struct stat status;
  if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  uint64_t bytes = static_cast<uint64_t>(status.st_size);
  if (!S_ISDIR(status.st_mode)) return bytes;
  const Descriptor folder = OpenFolderAt(parent, name, FolderUse::kList);
  if (folder.valid()) bytes += SizeBelow(folder.get(), status.st_dev, 1);
  return bytes;
}

namespace {

// Below this many levels the shallowest folders of the way down are closed,
// so that a removal never holds more folders open than this.
constexpr size_t kMostFoldersHeld = 32;

void Report(const char* step, int error) {
  errno = error;
  perror(step);
}

// One removal: the folders on the way down from the tree's top to the
// folder being emptied, each with the status it was entered by.
class TreeRemoval {
 public:
  TreeRemoval(int parent, dev_t device, RemovalFailure* failure)
      : mParent(parent), mDevice(device), mFailure(failure) {}

  bool Run(const char* name, const struct stat& seen) {
    Enter(mParent, name, seen);
    while (!mLevels.empty()) {
      Level& level = mLevels.back();
      if (level.next == level.entries.size()) {
        if (!Leave()) return false;
        continue;
      }
      // Copied: removing the entry may enter it, and so move `level`.
      const std::string entry = level.entries[level.next++];
      RemoveEntry(level.folder.get(), entry.c_str());
    }
    return mRemoved;
  }

 private:
  struct Level {
    std::string name;  // in the folder above
    dev_t device;      // as its status was read before it was opened
    ino_t inode;
    Descriptor folder;  // closed while more than the most held lie below
    std::vector<std::string> entries;
    size_t next = 0;
  };

  void RemoveEntry(int folder, const char* name) {
    struct stat status;
    if (!EntryStatus(folder, name, &status)) {
      if (errno == ENOENT) return;
      Fail("RemoveFilesRecursively: stat", errno, Here());
      return;
    }
    if (!S_ISDIR(status.st_mode)) {
      // Files, links (removed as links) and anything else that is no
      // folder.
      if (unlinkat(folder, name, 0) == 0 || errno == ENOENT) return;
      Fail("RemoveFilesRecursively: unlink file", errno, Here());
    } else if (status.st_dev != mDevice) {
      // Another file system is mounted here: it is not entered, so the
      // folder stays unless it is empty.
      RemoveFolder(folder, name, Here());
    } else {
      Enter(folder, name, status);
    }
  }

  // Opens the folder `name` of `parent` to empty it, when it is still the
  // folder `seen` described.
  void Enter(int parent, const char* name, const struct stat& seen) {
    Level level{name, seen.st_dev, seen.st_ino, OpenFolderAt(parent, name, FolderUse::kList), {}};
    if (!level.folder.valid()) {
      const int error = errno;
      if (error == ENOENT) return;
      // An empty folder goes even when it cannot be read; rmdir follows
      // no link, so a link put in its place stays, and so does its target.
      if (unlinkat(parent, name, AT_REMOVEDIR) == 0) return;
      Fail("RemoveFilesRecursively: open dir", error, Below(name));
      return;
    }
    struct stat opened;
    if (fstat(level.folder.get(), &opened) != 0 || !IsSeen(level, opened)) {
      // Swapped for another folder between the look and the open: what it
      // holds was never part of the tree.
      fprintf(stderr, "RemoveFilesRecursively: open dir: Replaced during the removal\n");
      Fail(nullptr, 0, Below(name));
      return;
    }
    if (!ListFolder(level.folder.get(), &level.entries)) {
      Fail("RemoveFilesRecursively: open dir", errno, Below(name));
    }
    mLevels.push_back(std::move(level));
    if (mLevels.size() - mFirstHeld > kMostFoldersHeld) mLevels[mFirstHeld++].folder.Reset();
  }

  // Removes the emptied folder at the top of the way down from the folder
  // above it. False when the folder above cannot be reached again safely:
  // the walk then stops.
  bool Leave() {
    Level& done = mLevels.back();
    int parent = mParent;
    if (mLevels.size() > 1) {
      Level& above = mLevels[mLevels.size() - 2];
      if (!above.folder.valid()) {
        // Closed to keep the descriptors bounded: opened again as ".." of
        // the folder just emptied. Being the folder it was on the way down
        // (same device and inode) proves the way back up leads where the
        // way down came from, wherever the tree was moved meanwhile.
        above.folder = OpenFolderAt(done.folder.get(), "..", FolderUse::kList);
        struct stat status;
        if (!above.folder.valid() || fstat(above.folder.get(), &status) != 0 ||
            !IsSeen(above, status)) {
          fprintf(stderr, "RemoveFilesRecursively: open dir: Moved during the removal\n");
          Fail(nullptr, 0, Here());
          return false;
        }
        mFirstHeld = mLevels.size() - 2;
      }
      parent = above.folder.get();
    }
    done.folder.Reset();
    const std::string above = Where(mLevels.size() - 1);
    RemoveFolder(parent, done.name.c_str(), above);
    mLevels.pop_back();
    return true;
  }

  // Removes an emptied folder of the folder at `where`. One kept non-empty
  // by a failed entry was reported there; one that stays for another
  // reason than its parent's permissions (filled again meanwhile, a mount
  // point) is the folder the user must look at.
  void RemoveFolder(int parent, const char* name, const std::string& where) {
    if (unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return;
    const int error = errno;
    const std::string itself = where.empty() ? name : where + "/" + name;
    if (error != ENOTEMPTY && error != EEXIST) perror("RemoveFilesRecursively: unlink dir");
    Fail(nullptr, error, error == ENOTEMPTY || error == EEXIST || error == EBUSY ? itself : where);
  }

  // The path, relative to the removal's parent, of the folder the first
  // `depth` levels lead to.
  std::string Where(size_t depth) const {
    std::string path;
    for (size_t i = 0; i < depth; ++i) path += (i == 0 ? "" : "/") + mLevels[i].name;
    return path;
  }
  // The folder being emptied, and its entry `name`.
  std::string Here() const { return Where(mLevels.size()); }
  std::string Below(const char* name) const {
    const std::string here = Here();
    return here.empty() ? name : here + "/" + name;
  }

  static bool IsSeen(const Level& level, const struct stat& status) {
    return status.st_dev == level.device && status.st_ino == level.inode;
  }

  // A failure at the folder `where`; `step` null when it was reported
  // already.
  void Fail(const char* step, int error, const std::string& where) {
    if (step != nullptr) Report(step, error);
    if (mFailure != nullptr) mFailure->Note(where, error);
    mRemoved = false;
  }

  const int mParent;
  const dev_t mDevice;
  RemovalFailure* const mFailure;
  std::vector<Level> mLevels;
  // The shallowest level whose folder is still open; all below it are.
  size_t mFirstHeld = 0;
  bool mRemoved = true;
};

}  // namespace

bool RemoveTreeAt(int parent, const char* name, RemovalFailure* failure) {
  struct stat status;
  if (!EntryStatus(parent, name, &status)) {
    // Nothing there to remove: the entry is gone, or a component of the
    // way to it is a file where a folder was expected.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return true;
    Report("RemoveFilesRecursively: stat", error);
    if (failure != nullptr) failure->Note("", error);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    if (unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
    const int error = errno;
    Report("RemoveFilesRecursively: unlink file", error);
    if (failure != nullptr) failure->Note("", error);
    return false;
  }
  return TreeRemoval(parent, status.st_dev, failure).Run(name, status);
}

}  // namespace SASM
