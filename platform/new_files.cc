/*
 * Makes files and passes what was newly made to the owner of the folder around it, working on open
 * descriptors rather than paths. DeepestExistingFolder has to run before the folders are made,
 * since its answer marks where GiveNewFoldersToOwner starts. That walk and OpenOrMakeFileIn both
 * hand over through GiveToFolderOwner.
 */
#include "platform/new_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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

std::string DeepestExistingFolder(const char* path) {
  std::string folder = path;
  struct stat status;
  // With only "/a" present, "/a/b/c" shrinks to "/a/b", then "/a"; a missing "/x" shrinks to
  // nothing, which stands for the root.
  while (!folder.empty() && stat(folder.c_str(), &status) != 0) {
    const size_t slash = folder.rfind('/');
    folder.resize(slash == std::string::npos ? 0 : slash);
  }
  return folder.empty() ? "/" : folder;
}

void GiveNewFoldersToOwner(const char* existing, const char* path) {
  if (geteuid() != 0) return;
  const std::string top = existing;
  const std::string below = path;
  if (below.compare(0, top.size(), top) != 0) return;
  Descriptor parent = OpenFolder(existing, LastLink::kFollow);
  size_t start = top.size();
  while (parent.valid() && start < below.size()) {
    while (start < below.size() && below[start] == '/') ++start;
    const size_t end = below.find('/', start);
    const std::string name = below.substr(start, end == std::string::npos ? end : end - start);
    if (name.empty()) break;
    Descriptor child = OpenFolderAt(parent.get(), name.c_str(), FolderUse::kList);
    if (child.valid()) GiveToFolderOwner(child.get(), parent.get());
    // The child, already handed over, is the next parent, so the first owner passes down level by
    // level.
    parent = std::move(child);
    start = end == std::string::npos ? below.size() : end;
  }
}

Descriptor OpenOrMakeFileIn(const char* folder_path, const char* name) {
  const Descriptor folder = OpenFolder(folder_path, LastLink::kFollow);
  if (!folder.valid()) return Descriptor();
  // Without O_CREAT first: only a file found missing changes owner, an existing one keeps its own.
  Descriptor file(openat(folder.get(), name, O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!file.valid() && errno == ENOENT) {
    file = Descriptor(openat(folder.get(), name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.valid()) GiveToFolderOwner(file.get(), folder.get());
  }
  struct stat status;
  // O_NOFOLLOW refuses only links; a FIFO or device could still open, so the type is checked.
  if (file.valid() && (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
    errno = EINVAL;
    return Descriptor();
  }
  return file;
}

}  // namespace SASM
