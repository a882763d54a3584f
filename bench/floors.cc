/*
 * Plain loops of system calls read, walk and rewrite the files of a store, with the paths built
 * beforehand by ListStoreFiles so that the loops look nothing up. ReadSiteImages has to run before
 * WriteFloor, which takes the bytes for each file from its result by index. Reading and walking
 * pass over what they cannot open and count the rest, while WriteFloor goes on to the next site
 * after a failure and returns false at the end.
 */
#include "bench/floors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "bench/store_maker.h"
#include "store/manager/store_layout.h"

namespace bench {

namespace {

uint64_t ReadWhole(const std::string& path, std::vector<unsigned char>* keep) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char buffer[16384];
  uint64_t total = 0;
  // A read error ends the loop just as the end of the file does, and the bytes read until then
  // still count.
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    total += static_cast<uint64_t>(got);
    if (keep != nullptr) keep->insert(keep->end(), buffer, buffer + got);
  }
  close(fd);
  return total;
}

// The entries of an open directory, and below them; `fd` is consumed.
uint64_t WalkDirectory(int fd) {
  // On success the stream owns `fd` and closedir closes it; on failure the descriptor is still
  // open and has to be closed here.
  DIR* directory = fdopendir(fd);
  if (directory == nullptr) {
    close(fd);
    return 0;
  }
  uint64_t total = 0;
  while (const struct dirent* entry = readdir(directory)) {
    const char* name = entry->d_name;
    // Descending into "." or ".." would recurse without end; other hidden names such as ".a" are
    // counted.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    struct stat status;
    if (fstatat(dirfd(directory), name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    total += static_cast<uint64_t>(status.st_size);
    if (!S_ISDIR(status.st_mode)) continue;
    const int child =
        openat(dirfd(directory), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The parent stays open during the recursion, so each level of depth holds one more
    // descriptor.
    if (child >= 0) total += WalkDirectory(child);
  }
  closedir(directory);
  return total;
}

}  // namespace

StoreFiles ListStoreFiles(const std::string& home, int sites) {
  StoreFiles files;
  const std::string system = SystemDirectory(home);
  const std::string storage = LocalStorageRoot(home);
  files.master_file = system + "/" + SASM::layout::kSettingsFileName;
  for (int i = 0; i < sites; ++i) {
    const std::string domain = SiteName(i);
    files.site_files.push_back(system + "/" + SASM::layout::kSiteFolderPrefix + domain + "/" +
                               SASM::layout::kSettingsFileName);
    files.storage_trees.push_back(storage + "/" + domain);
  }
  return files;
}

uint64_t ReadFloor(const StoreFiles& files) {
  uint64_t total = ReadWhole(files.master_file, nullptr);
  for (const std::string& path : files.site_files) total += ReadWhole(path, nullptr);
  return total;
}

uint64_t WalkFloor(const StoreFiles& files) {
  uint64_t total = 0;
  for (const std::string& root : files.storage_trees) {
    struct stat status;
    if (fstatat(AT_FDCWD, root.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    total += static_cast<uint64_t>(status.st_size);
    if (!S_ISDIR(status.st_mode)) continue;
    const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) total += WalkDirectory(fd);
  }
  return total;
}

std::vector<std::vector<unsigned char>> ReadSiteImages(const StoreFiles& files) {
  // Sized up front, so a file that cannot be opened leaves an empty image and index i still
  // matches site_files[i].
  std::vector<std::vector<unsigned char>> images(files.site_files.size());
  for (size_t i = 0; i < files.site_files.size(); ++i) ReadWhole(files.site_files[i], &images[i]);
  return images;
}

bool WriteFloor(const StoreFiles& files, const std::vector<std::vector<unsigned char>>& images,
                bool sync) {
  bool all = true;
  for (size_t i = 0; i < files.site_files.size(); ++i) {
    const std::string& path = files.site_files[i];
    const size_t slash = path.rfind('/');
    const std::string directory = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    // For "/h/s/f" the new file is "/h/s/f.floor": in the same folder, hence on the same file
    // system, as the rename needs.
    const std::string fresh = name + ".floor";
    // The folder is opened to create in it and, with `sync`, to flush the
    // rename itself.
    const int folder = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
      all = false;
      continue;
    }
    // O_EXCL makes a leftover of this name fail the site, and that leftover is not removed.
    const int fd = openat(folder, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    if (ok) {
      const std::vector<unsigned char>& image = images[i];
      ok = write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
      // The call stands before `&& ok`, here and at the close, so that it runs even when an
      // earlier step failed.
      if (sync) ok = fsync(fd) == 0 && ok;
      ok = close(fd) == 0 && ok;
      ok = ok && renameat(folder, fresh.c_str(), folder, name.c_str()) == 0;
      if (ok && sync) fsync(folder);
      if (!ok) unlinkat(folder, fresh.c_str(), 0);
    }
    close(folder);
    all = all && ok;
  }
  return all;
}

}  // namespace bench
