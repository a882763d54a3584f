#include "platform/new_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace SASM {

bool GiveToFolderOwner(int fd, int folder) {
  struct stat folder_status;
  struct stat status;
  if (fstat(folder, &folder_status) != 0 || fstat(fd, &status) != 0) return false;
  if (status.st_uid == folder_status.st_uid && status.st_gid == folder_status.st_gid) return true;
  // Only root may give a file away; a user's own files are already theirs.
  if (geteuid() != 0) return true;
  return fchown(fd, folder_status.st_uid, folder_status.st_gid) == 0;
}

Descriptor OpenOrMakeFileIn(const char* folder_path, const char* name) {
  const Descriptor folder = OpenFolder(folder_path, LastLink::kFollow);
  if (!folder.valid()) return Descriptor();
  Descriptor file(openat(folder.get(), name, O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!file.valid() && errno == ENOENT) {
    file = Descriptor(openat(folder.get(), name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.valid()) GiveToFolderOwner(file.get(), folder.get());
  }
  struct stat status;
  if (file.valid() && (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
    errno = EINVAL;
    return Descriptor();
  }
  return file;
}

}  // namespace SASM
