// The rules that decide which entries of the store are followed and which
// are opened, in one place. The store never calls lstat, opendir or opens
// with O_NOFOLLOW itself: it asks here.
//
// A symbolic link inside the store may point anywhere. Whatever lies
// behind one is outside the store, so a link is never walked into, never
// the local storage root, and no folder below the store's base (the
// system directory and every folder on the way to it, a site's settings
// folder) is written, made or removed through when it is a link
// (OpenFolderBelow). The way to the base itself is the user's and is
// followed as its path leads.
#ifndef ZINTAR_PLATFORM_LINK_SAFETY_H_
#define ZINTAR_PLATFORM_LINK_SAFETY_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/core/pointer_vector.h"
#include "store/core/simple_string.h"

namespace SASM {

// Owns one open file descriptor and closes it on every way out.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : mFd(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : mFd(other.mFd) { other.mFd = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return mFd; }
  bool valid() const { return mFd >= 0; }
  // Closes the descriptor now; false when close reported an error.
  bool Reset();
  // Hands the descriptor over to the caller, who closes it; -1 if none.
  int Release() {
    const int fd = mFd;
    mFd = -1;
    return fd;
  }

 private:
  int mFd = -1;
};

// True when the last component of `path` is a symbolic link.
bool IsLink(const char* path);

// The status of `path` itself: for a link its own, never what it points
// at. False, errno set, when it cannot be read.
bool PathStatus(const char* path, struct stat* status);

// Whether a link as the last component of a folder's path is followed.
enum class LastLink { kFollow, kRefuse };

// What an opened folder is for: listing it (which needs read permission on
// it), or only as the folder the *at calls work in (which needs none: each
// call checks search permission itself).
enum class FolderUse { kList, kAtCallsOnly };

// Opens the folder `path` for the *at calls. With kRefuse a link as last
// component is not followed: the open fails, errno ELOOP or ENOTDIR.
// Invalid, errno set, on failure.
Descriptor OpenFolder(const char* path, LastLink last_link, FolderUse use = FolderUse::kList);

// Opens the folder `name` of the open `parent`, never through a link:
// a link there fails, errno ELOOP or ENOTDIR. Invalid, errno set, on
// failure.
Descriptor OpenFolderAt(int parent, const char* name, FolderUse use);

// The status of the entry `name` of the open `folder`: a link's own
// status, never what it points at. False, errno set, when it cannot be
// read.
bool EntryStatus(int folder, const char* name, struct stat* status);

// True when the entry `name` of the open `folder` is a symbolic link.
bool EntryIsLink(int folder, const char* name);

// Opens the entry `name` of the open `folder` with the open(2) `flags`
// (and `mode`, for one they create), never through a link: a link there
// fails, errno ELOOP. Invalid, errno set, on failure.
Descriptor OpenEntryAt(int folder, const char* name, int flags, mode_t mode = 0);

// --- The store's own folders below a folder whose way is trusted ---

// What a walk down to a folder met.
struct FolderWalk {
  // The path of the component that is a link, where one stopped the
  // walk; empty otherwise.
  std::string link;
  // A missing component was made (and so was every one below it).
  bool made = false;
};

// Makes the missing folder `name` in the open `parent`; false, errno set,
// when it cannot.
using MakeFolder = bool (*)(int parent, const char* name);

// Opens the folder `relative` (names joined by "/") below the folder
// `base`, for `use`. The way to `base` is followed as its path leads,
// links and all: the user may keep the store wherever a link leads. Below
// it no link is followed: each component is opened in the one above it,
// and one that is a link stops the walk (errno ELOOP, its path in
// `walk->link`). With `make`, a missing component is made by it, and so
// is every one below. Invalid, errno set, on failure (ENOENT for a
// missing component, ENOTDIR for a file in the way).
Descriptor OpenFolderBelow(const char* base, const char* relative, FolderUse use,
                           FolderWalk* walk = nullptr, MakeFolder make = nullptr);

// Reads the entries of the open `folder` straight from the system into a
// buffer of the caller's, a batch at a time: no directory stream, so none
// of the allocation and the status and flag calls a stream makes for each
// folder it opens. The folder is read from where its position stands (a
// fresh descriptor: from the start); "." and ".." are left out. The
// descriptor stays the caller's.
class FolderEntries {
 public:
  // Large enough for one entry of the longest name; a buffer of a few
  // kilobytes holds a whole small folder.
  static constexpr size_t kSmallestBuffer = 512;

  // `buffer` of `size` bytes (at least kSmallestBuffer) is used until the
  // reader goes; aligned for an 8-byte integer.
  FolderEntries(int folder, char* buffer, size_t size)
      : mFolder(folder), mBuffer(buffer), mSize(size) {}
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;

  // The next entry's name, valid until the next call; null at the end of
  // the folder or when it could not be read further (see complete).
  const char* Next();
  // True once Next returned null at the end of the folder; false after a
  // read error, whose errno error() holds.
  bool complete() const { return mAtEnd && mError == 0; }
  int error() const { return mError; }

 private:
  const int mFolder;
  char* const mBuffer;
  const size_t mSize;
  size_t mFilled = 0;
  size_t mNext = 0;
  bool mAtEnd = false;
  int mError = 0;
};

// The entry names of the open `folder`, "." and ".." left out, in the
// order the file system lists them. The descriptor stays open and usable.
// False when the folder could not be listed.
bool ListFolder(int folder, std::vector<std::string>* names);

// The same for the folder at `path` (a link there is followed, as any
// path's components are). False when it could not be opened or listed.
bool ListFolder(const char* path, std::vector<std::string>* names);

// Removes the entry `name` of the open `parent` and, when it is a folder,
// everything below it, as a safe recursive removal does: each folder is
// opened relative to the one above it without following a link, checked to
// be the very folder whose status was read before (a folder swapped for
// another, or for a link, in between is not entered and counts as a
// failure), listed through its descriptor and emptied with unlinkat. No
// path below `parent` is ever resolved, so nothing outside the tree is
// touched whatever is swapped during the walk. A link is removed as a
// link; a folder on another file system than `name` is not entered. At
// most a fixed number of folders are held open, however deep the tree.
//
// Removes all it can even when an entry fails, and reports each failure
// on standard error as "RemoveFilesRecursively: <step>: <reason>". True
// when nothing is left; a missing `name` counts as removed, and an empty
// folder that cannot be read still goes. The first failure is also kept
// in `*failure` when given (see RemovalFailure).
struct RemovalFailure;
bool RemoveTreeAt(int parent, const char* name, RemovalFailure* failure = nullptr);

// The first thing a removal could not do, for the user to hear of: the
// folder that could not be emptied (one that could not be read, or the
// one holding an entry that could not be removed; for a folder that stays
// although emptied, itself) and the errno the system gave. `error` is 0
// when the removal itself refused a folder: one replaced or moved while it
// was being emptied, or a link where a folder was expected.
struct RemovalFailure {
  bool failed = false;
  // Relative to the folder the removal was given (empty: that folder
  // itself), unless the call that filled it says otherwise.
  std::string path;
  int error = 0;
  // The folder at `path` was refused because it is a link (error 0).
  bool link = false;
  // Keeps the first failure only.
  void Note(const std::string& where, int errno_value) {
    if (failed) return;
    failed = true;
    path = where;
    error = errno_value;
  }
  void NoteLink(const std::string& where) {
    if (failed) return;
    Note(where, 0);
    link = true;
  }
};

// Renames `from` to `to` unless `to` exists (errno EEXIST then). Where the
// file system cannot promise that (NFS answers EINVAL to
// RENAME_NOREPLACE), a name seen free is taken with a plain rename: the
// caller must be the only program that makes such names.
int RenameWithoutReplacing(const char* from, const char* to);

// --- Renaming within open folders ---

// RenameWithoutReplacing for the entry `from` of the open `from_folder`
// and the name `to` in the open `to_folder` (AT_FDCWD: a path), with the
// same fallback: no path string above either folder is resolved.
int RenameWithoutReplacingAt(int from_folder, const char* from, int to_folder, const char* to);

// Trades the entries `a` of the open `a_folder` and `b` of the open
// `b_folder` in one step: each name then holds what the other held, a link
// as a link. Both must exist. -1, errno set, when it cannot be done (EXDEV
// across file systems, EINVAL where the file system cannot trade).
int ExchangeEntriesAt(int a_folder, const char* a, int b_folder, const char* b);

// The bytes of the entry `name` of the open `parent` and, for a folder, of
// everything below it (the folders' own sizes included, as the store sizes
// a site's local storage); a link counts its own size and is never
// followed, nor is a folder on another file system entered. 0 when it is
// missing.
uint64_t SizeOfTreeAt(int parent, const char* name);

}  // namespace SASM

#endif  // ZINTAR_PLATFORM_LINK_SAFETY_H_
