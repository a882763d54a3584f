#include "store/file/settings_file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace SASM {

namespace {

constexpr size_t kReadPiece = 65536;

void ReportPath(const char* what, const char* path) {
  fprintf(stderr, "SMSettingsManager: %s: %s\n", what, path);
}

}  // namespace

bool FileIdentity::SameFileAs(const FileIdentity& other) const {
  if (present != other.present) return false;
  if (!present) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

FileIdentity IdentityOf(const struct stat& status) {
  FileIdentity identity;
  identity.present = true;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.size = static_cast<int64_t>(status.st_size);
  identity.modified = status.st_mtim;
  identity.mode = status.st_mode & 07777;
  return identity;
}

FileReadResult ResultOfReadError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileReadResult::kMissing;
    // What the entry is keeps it from being read, whenever it is tried: a
    // lasting property of the file, so it is set aside (and the user's
    // bytes kept whole) before anything takes its place. Permission:
    // EACCES, EPERM. No file to read: ELOOP (a link that leads nowhere
    // readable), ENXIO and ENODEV (a socket, a device without a driver),
    // EISDIR. Too large: EOVERFLOW, EFBIG.
    case EACCES:
    case EPERM:
    case ELOOP:
    case ENXIO:
    case ENODEV:
    case EISDIR:
    case EOVERFLOW:
    case EFBIG:
      return FileReadResult::kUnreadable;
    // Anything else says nothing about the bytes: out of descriptors
    // (EMFILE, ENFILE) or memory (ENOMEM), an input error of the device
    // (EIO), an interrupted call (EINTR), or an error not known here. The
    // file may be perfectly good, so it is neither set aside nor written
    // over; a later try may read it.
    default:
      return FileReadResult::kNotNow;
  }
}

SettingsFileBytes ReadSettingsFileBytes(const char* path) {
  return ReadSettingsFileBytesAt(AT_FDCWD, path, path);
}

SettingsFileBytes ReadSettingsFileBytesAt(int folder, const char* name,
                                          const char* path_for_messages) {
  const char* const path = path_for_messages;
  SettingsFileBytes file;
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    file.result = ResultOfReadError(error);
    if (file.result == FileReadResult::kMissing) return file;
    fprintf(stderr, "SMSettingsManager: Unable to open %s: %s\n", path, strerror(error));
    return file;
  }
  struct stat status;
  file.result = FileReadResult::kUnreadable;
  if (fstat(fd, &status) != 0) {
    // Whatever fstat reports, the file was there a moment ago.
    const FileReadResult result = ResultOfReadError(errno);
    if (result != FileReadResult::kMissing) file.result = result;
    ReportPath("Unable to read the status of", path);
  } else if (!S_ISREG(status.st_mode)) {
    file.identity = IdentityOf(status);
    ReportPath("Not a regular file, not read", path);
  } else if (status.st_size > kSettingsFileSizeCap) {
    file.identity = IdentityOf(status);
    ReportPath("Larger than 256 MiB, not read", path);
  } else {
    file.identity = IdentityOf(status);
    // The size is a hint: the file may change while it is read.
    file.bytes.resize(static_cast<size_t>(status.st_size) + 1);
    size_t total = 0;
    int read_error = 0;
    for (;;) {
      if (total == file.bytes.size()) {
        if (static_cast<int64_t>(total) > kSettingsFileSizeCap) break;
        file.bytes.resize(total + kReadPiece);
      }
      const size_t wanted = file.bytes.size() - total;
      const ssize_t got = read(fd, file.bytes.data() + total, wanted);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) read_error = errno;
      if (got <= 0) break;
      total += static_cast<size_t>(got);
      // A regular file reads short only at its end: no read more to see it.
      if (static_cast<size_t>(got) < wanted) break;
    }
    if (read_error != 0) {
      const FileReadResult result = ResultOfReadError(read_error);
      if (result != FileReadResult::kMissing) file.result = result;
      fputs("SMSettingsManager: Pathological error when reading master settings.sol file.\n",
            stderr);
    } else if (static_cast<int64_t>(total) > kSettingsFileSizeCap) {
      ReportPath("Larger than 256 MiB, not read", path);
    } else {
      file.bytes.resize(total);
      file.result = FileReadResult::kRead;
    }
  }
  if (close(fd) != 0)
    fputs("SMSettingsManager: Unable to close master settings.sol file.\n", stderr);
  if (file.result != FileReadResult::kRead) file.bytes.clear();
  return file;
}

bool LooksCutShort(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < 2) return true;
  const unsigned word = (unsigned{bytes[0]} << 8) | bytes[1];
  // Another record code is damage, not a write in progress.
  if ((word >> 6) != 2) return false;
  uint64_t length = word & 0x3F;
  size_t header = 2;
  if (length == 63) {
    if (bytes.size() < 6) return true;
    length = (uint64_t{bytes[2]} << 24) | (uint64_t{bytes[3]} << 16) | (uint64_t{bytes[4]} << 8) |
             bytes[5];
    header = 6;
  }
  return length > bytes.size() - header;
}

}  // namespace SASM
