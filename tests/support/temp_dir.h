// Real temporary directories for tests of the file system layer and the
// store, removed with everything in them (links are removed, never
// followed) when the object goes.
#ifndef ZINTAR_TESTS_SUPPORT_TEMP_DIR_H_
#define ZINTAR_TESTS_SUPPORT_TEMP_DIR_H_

#include <string>
#include <vector>

#include "tests/support/settings_file_encoder.h"

namespace test_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return mPath; }
  // `relative` joined to the directory.
  std::string Path(const std::string& relative) const;

 private:
  std::string mPath;
};

// Small file helpers; each fails the current test on an error.
void WriteFile(const std::string& path, const std::string& contents);
void WriteFile(const std::string& path, const Bytes& contents);
void MakeDirs(const std::string& path);
Bytes ReadFile(const std::string& path);
bool PathExists(const std::string& path);  // without following a final link
// Gives every folder from `root` down (links not followed) its owner's
// read, write and search bits back, so that a builder who is not root can
// see what a test that closed folders left there.
void OpenFoldersToOwner(const std::string& root);

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_TEMP_DIR_H_
