/*
 * Opens, lists and renames folder entries relative to folder descriptors, so that a link swapped
 * into the way is met at the open itself and not in an earlier check. The helpers report failure
 * through errno, and the Descriptor that carries a result closes it on every return.
 * OpenFolderBelow chains OpenFolderAt from one folder to the next, while both ListFolder forms
 * drain a FolderEntries over a stack buffer.
 */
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

// Closes the descriptor held so far, then leaves `other` at -1 so that one object alone closes the
// number. Without the self check, Reset would close the descriptor being kept.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Reset();
    mFd = other.mFd;
    other.mFd = -1;
  }
  return *this;
}

// The number is forgotten even when close fails: Linux has freed it by then, and a second close
// could hit a file opened since under the same number.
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

// O_PATH asks for no read permission, but a descriptor opened with it cannot be listed.
// O_DIRECTORY refuses anything but a folder.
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
  // Empty names are skipped: "a//b/" gives "a" and "b", and "" gives none, so that the base itself
  // is opened for `use`.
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
      // Opened again under the same no-link rule, since what now holds the name may be a link
      // another program put there.
      next = OpenFolderAt(folder.get(), name, step);
    }
    path.append("/").append(names[i]);
    if (!next.valid()) {
      // Saved because the status call in EntryIsLink can overwrite errno. ENOTDIR alone does not
      // tell a link from a plain file, hence the second look.
      const int error = errno;
      if ((error == ELOOP || error == ENOTDIR) && EntryIsLink(folder.get(), name)) {
        walk->link = path;
        errno = ELOOP;
      } else {
        errno = error;
      }
      return Descriptor();
    }
    // The move closes the parent, so the walk holds at most two folders open at any depth.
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
    // At the end `got` is 0, which leaves nothing to hand out, and the next round returns null.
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
  // Next reads the records in place, so the buffer needs their alignment.
  alignas(struct dirent64) char buffer[8192];
  FolderEntries entries(folder, buffer, sizeof buffer);
  while (const char* name = entries.Next()) names->push_back(name);
  // After a read error the names gathered so far stay in `names`.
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
  // A link's own status is read, so a dangling link also counts as a taken name.
  if (EntryStatus(to_folder, to, &status)) {
    errno = EEXIST;
    return -1;
  }
  // Only ENOENT shows the name to be free; after any other error a plain rename might replace
  // something.
  if (errno != ENOENT) return -1;
  return renameat(from_folder, from, to_folder, to);
}

int ExchangeEntriesAt(int a_folder, const char* a, int b_folder, const char* b) {
  return renameat2(a_folder, a, b_folder, b, RENAME_EXCHANGE);
}

}  // namespace SASM
