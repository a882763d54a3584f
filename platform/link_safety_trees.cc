// The walks over a tree below an open folder (its size, its removal),
// entering no link and no other file system (see link_safety.h).
#include "platform/link_safety.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace SASM {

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
