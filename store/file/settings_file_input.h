// Reading a settings file's bytes from disk, safely against whatever may lie
// under its name: the file is opened without blocking (a FIFO cannot hang
// the panel), only a regular file is read (a link to a device cannot feed
// it without end), and only up to a size far beyond any real store.
#ifndef ZINTAR_STORE_FILE_SETTINGS_FILE_INPUT_H_
#define ZINTAR_STORE_FILE_SETTINGS_FILE_INPUT_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <vector>

namespace SASM {

// What a file under a name was when it was read or written.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  timespec modified = {0, 0};
  // The permission bits, kept when the file is replaced. Not part of the
  // comparison: a change of mode alone changes no setting.
  mode_t mode = 0;
  bool present = false;

  // True when both are absent, or both name the same file with the same
  // size and modification time: then nobody replaced or rewrote it since.
  // A rewrite in place that keeps the size within one tick of the file
  // system's clock goes unseen; replacing through a new file never does.
  bool SameFileAs(const FileIdentity& other) const;
};

// The identity of a file whose status is `status`.
FileIdentity IdentityOf(const struct stat& status);

enum class FileReadResult {
  kRead,        // `bytes` hold the whole file
  kMissing,     // nothing under the name (or a component is no folder)
  kUnreadable,  // it is there and what it is keeps it from being read: no
                // permission, not a regular file, or too large
  kNotNow,      // it could not be read now (out of descriptors or memory,
                // an input error, an interrupted call): nothing is known
                // about its bytes, so it counts as neither damaged nor gone
};

// How a failed open, status or read with `error` (an errno value) counts:
// kMissing, kUnreadable or kNotNow.
FileReadResult ResultOfReadError(int error);

struct SettingsFileBytes {
  FileReadResult result = FileReadResult::kMissing;
  std::vector<unsigned char> bytes;
  FileIdentity identity;  // of the file read, when one was opened
};

// A store of 50,000 sites is a few megabytes; anything this large is no
// settings file.
constexpr int64_t kSettingsFileSizeCap = int64_t{256} << 20;

// Reads the file at `path` whole. Refusals and read errors write one
// "SMSettingsManager: ..." line to standard error; a missing file is
// silent.
SettingsFileBytes ReadSettingsFileBytes(const char* path);

// The same for the entry `name` of the open `folder` (AT_FDCWD: a path),
// never through a path string above it; the lines name the file as
// `path_for_messages`.
SettingsFileBytes ReadSettingsFileBytesAt(int folder, const char* name,
                                          const char* path_for_messages);

// True when `bytes` start with a record header whose announced body runs
// beyond them, or are too short to hold a header: a file caught while its
// writer is still at work looks like this.
bool LooksCutShort(const std::vector<unsigned char>& bytes);

}  // namespace SASM

#endif  // ZINTAR_STORE_FILE_SETTINGS_FILE_INPUT_H_
