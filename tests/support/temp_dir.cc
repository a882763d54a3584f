/*
 * Makes a uniquely named directory for each object and deletes its tree on destruction, beside
 * file helpers whose create, read and write errors become test failures without ending the test.
 * Cleanup takes two walks: the first restores owner access from the top down, the second removes
 * entries from the bottom up.
 */
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace test_support {

namespace {

// Returns 0 even when the removal fails, since any other value would stop nftw and leave the
// remaining entries behind.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

}  // namespace

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zintar-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
  }
  // mkdtemp has put the chosen name over the X's in place, so the pattern is now the real path.
  mPath = pattern;
}

TempDir::~TempDir() {
  // Owner bits back on first, for tests that took them away (the
  // folders below too: a builder who is not root could not remove them).
  OpenFoldersToOwner(mPath);
  nftw(mPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::Path(const std::string& relative) const { return mPath + "/" + relative; }

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void WriteFile(const std::string& path, const Bytes& contents) {
  WriteFile(path, std::string(contents.begin(), contents.end()));
}

void MakeDirs(const std::string& path) {
  // For "/a/b" this makes "/a", then "/a/b" once find gives npos and substr takes the whole
  // string.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      ADD_FAILURE() << "cannot create " << prefix;
      return;
    }
    if (slash == std::string::npos) return;
  }
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

namespace {

void OpenFolderAt(int parent, const char* name) {
  struct stat status;
  if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)) return;
  // The mode is set before opening: without the read bit the folder could not be listed, without
  // the search bit its children not reached.
  if (fchmodat(parent, name, 0700, 0) != 0) return;
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    // fdopendir takes over fd only on success; from then on closedir closes it.
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    const std::string child = entry->d_name;
    if (child != "." && child != "..") OpenFolderAt(dirfd(folder), child.c_str());
  }
  closedir(folder);
}

}  // namespace

void OpenFoldersToOwner(const std::string& root) { OpenFolderAt(AT_FDCWD, root.c_str()); }

}  // namespace test_support
