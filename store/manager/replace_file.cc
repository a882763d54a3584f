#include "store/manager/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/link_safety.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

// How many fresh names a write tries before it gives up on creating its
// new file.
constexpr int kNewFileAttempts = 100;
// A new file this old is a leftover of a write that was cut off (a run
// that ended in the middle), never one in progress.
constexpr time_t kLeftoverAge = 5 * 60;

bool WriteAll(int fd, const unsigned char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// The process's file creation mask, read once; reading it means setting it.
mode_t CreationMask() {
  static const mode_t mask = [] {
    const mode_t current = umask(022);
    umask(current);
    return current;
  }();
  return mask;
}

// Removes the folder's new files that an earlier write left behind.
void SweepLeftoverNewFiles(int folder, const std::string& prefix) {
  std::vector<std::string> names;
  ListFolder(folder, &names);
  const time_t now = time(nullptr);
  for (const std::string& name : names) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat status;
    if (!EntryStatus(folder, name.c_str(), &status)) continue;
    if (!S_ISREG(status.st_mode) || now - status.st_mtime < kLeftoverAge) continue;
    unlinkat(folder, name.c_str(), 0);
  }
}

}  // namespace

bool ReplaceSettingsFile(int folder, const unsigned char* image, size_t length,
                         FileIdentity* identity, bool sweep) {
  static const std::string prefix = std::string(layout::kSettingsFileName) + layout::kNewFileMark;
  if (sweep) SweepLeftoverNewFiles(folder, prefix);
  // A name in the same folder, so that the rename stays on one file system;
  // O_EXCL makes sure nothing planted under that name is followed.
  // The process id is taken once: a forked child that inherits it only
  // meets names that already exist, which O_EXCL turns into another try.
  static const long process = static_cast<long>(getpid());
  static unsigned int sequence = 0;
  char fresh[64];
  const mode_t mode = identity->present ? identity->mode : 0666;
  int fd = -1;
  for (int attempt = 0; attempt < kNewFileAttempts && fd < 0; ++attempt) {
    snprintf(fresh, sizeof fresh, "%s%ld-%u", prefix.c_str(), process, sequence++);
    // A new file gets 0666 less the creation mask; a replaced one keeps
    // the old file's mode.
    fd = openat(folder, fresh, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool written = WriteAll(fd, image, length);
  // openat applied the creation mask to the old file's mode. Only when the
  // mask took bits away does the new file need them back; otherwise it has
  // the old mode already, and the extra call is saved on every write.
  if (written && identity->present && (mode & CreationMask()) != 0) {
    written = fchmod(fd, mode) == 0;
  }
  // On disk before it takes the old file's place: after a power cut the
  // name holds either the old contents or the new, never an empty file.
  written = written && fsync(fd) == 0;
  struct stat status;
  written = written && fstat(fd, &status) == 0;
  const bool closed = close(fd) == 0;
  if (written && closed && renameat(folder, fresh, folder, layout::kSettingsFileName) == 0) {
    fsync(folder);
    *identity = IdentityOf(status);
    return true;
  }
  unlinkat(folder, fresh, 0);
  return false;
}

}  // namespace SASM
