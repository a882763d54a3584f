#include "platform/link_safety.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_manager.h"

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
  return lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

Descriptor OpenFolder(const char* path, LastLink last_link) {
  const int flags =
      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (last_link == LastLink::kRefuse ? O_NOFOLLOW : 0);
  return Descriptor(open(path, flags));
}

bool EntryStatus(int folder, const char* name, struct stat* status) {
  return fstatat(folder, name, status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool ListFolder(int folder, std::vector<std::string>* names) {
  // The listing takes over a descriptor of its own, so that the caller's
  // stays open. The two share one position in the folder: it is rewound,
  // so that a folder listed before through the same descriptor is listed
  // whole again.
  const int listing_fd = dup(folder);
  if (listing_fd < 0) return false;
  DIR* listing = fdopendir(listing_fd);
  if (listing == nullptr) {
    close(listing_fd);
    return false;
  }
  rewinddir(listing);
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      names->push_back(entry->d_name);
    }
    errno = 0;
  }
  const bool complete = errno == 0;
  closedir(listing);
  return complete;
}

bool ListFolder(const char* path, std::vector<std::string>* names) {
  const Descriptor folder = OpenFolder(path, LastLink::kFollow);
  return folder.valid() && ListFolder(folder.get(), names);
}

FolderListing ListFolderForRemoval(const FileManager& files, const SimpleString& path) {
  FolderListing listing;
  listing.entries.reset(files.CreateNewListOfDirectoryContents(path));
  if (listing.entries == nullptr) listing.entries.reset(new SortableStringVector);
  if (listing.entries->mCount > 0) return listing;
  // Empty: either the folder is, or it could not be opened.
  if (DIR* directory = opendir(path.mString)) {
    closedir(directory);
    return listing;
  }
  if (errno == ENOENT || errno == ENOTDIR) return listing;
  perror("RemoveFilesRecursively: open dir");
  listing.complete = false;
  return listing;
}

int RenameWithoutReplacing(const char* from, const char* to) {
  return RenameWithoutReplacingAt(AT_FDCWD, from, AT_FDCWD, to);
}

// --- Renaming within open folders ---

int RenameWithoutReplacingAt(int from_folder, const char* from, int to_folder, const char* to) {
  if (renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return -1;
  struct stat status;
  if (fstatat(to_folder, to, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return renameat(from_folder, from, to_folder, to);
}

}  // namespace SASM
