// Removal failures, provoked by removing as an unprivileged user a tree
// that user owns except for the permissions taken from one directory.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux_file_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

using SASM::LinuxFileManager;
using namespace test_support;

namespace {

struct RemovalFailureCase {
  const char* description;
  std::vector<std::string> directories;  // below the temporary directory
  std::vector<std::string> files;
  std::string restricted;  // the directory whose permissions are cut
  mode_t restricted_mode;
  std::string message;
  std::vector<std::string> left;  // everything else below "tree" must go
};

const RemovalFailureCase kRemovalFailureCases[] = {
    {"file in a read-only directory",
     {"tree/sub", "tree/deep/locked"},
     {"tree/a", "tree/sub/b", "tree/deep/other", "tree/deep/locked/c"},
     "tree/deep/locked",
     0555,
     "RemoveFilesRecursively: unlink file: Permission denied\n",
     {"tree", "tree/deep", "tree/deep/locked", "tree/deep/locked/c"}},
    {"directory without search permission",
     {"tree/sub", "tree/closed"},
     {"tree/a", "tree/sub/b", "tree/closed/c"},
     "tree/closed",
     0600,
     "RemoveFilesRecursively: stat: Permission denied\n",
     {"tree", "tree/closed", "tree/closed/c"}},
    {"empty directory in a read-only directory",
     {"tree/sub", "tree/locked/empty"},
     {"tree/a", "tree/sub/b"},
     "tree/locked",
     0555,
     "RemoveFilesRecursively: unlink dir: Permission denied\n",
     {"tree", "tree/locked", "tree/locked/empty"}},
    {"directory that cannot be read",
     {"tree/sub", "tree/closed/inner"},
     {"tree/a", "tree/sub/b", "tree/closed/c"},
     "tree/closed",
     0000,
     "RemoveFilesRecursively: open dir: Permission denied\n",
     {"tree", "tree/closed", "tree/closed/c", "tree/closed/inner"}},
    {"directory that can be searched but not read",
     {"tree/sub", "tree/closed"},
     {"tree/a", "tree/sub/b", "tree/closed/c"},
     "tree/closed",
     0300,
     "RemoveFilesRecursively: open dir: Permission denied\n",
     {"tree", "tree/closed", "tree/closed/c"}},
    {"empty directory that cannot be read",
     {"tree/sub", "tree/closed"},
     {"tree/a", "tree/sub/b"},
     "tree/closed",
     0000,
     "",
     {}},
};

// Every path below `root`, relative to it.
std::vector<std::string> PathsBelow(const std::string& root, const std::string& relative) {
  std::vector<std::string> paths{relative};
  LinuxFileManager file_manager;
  std::unique_ptr<SortableStringVector> list(
      file_manager.CreateNewListOfDirectoryContents((root + "/" + relative).c_str()));
  for (uint32_t i = 0; i < list->mCount; ++i) {
    const std::string name = list->stringAt(i)->mString;
    for (const std::string& below : PathsBelow(root, relative + "/" + name)) {
      paths.push_back(below);
    }
  }
  return paths;
}

TEST(RemovalFailureTest, RemovesAllElseAndReportsTheFailedEntryOnce) {
  for (const RemovalFailureCase& removal : kRemovalFailureCases) {
    SCOPED_TRACE(removal.description);
    TempDir dir;
    for (const std::string& directory : removal.directories) MakeDirs(dir.Path(directory));
    for (const std::string& file : removal.files) WriteFile(dir.Path(file), "x");
    // The temporary directory too, so that the tree's own rmdir is allowed.
    ASSERT_TRUE(GiveTreeTo(dir.path(), UnprivilegedId()));
    ASSERT_EQ(0, chmod(dir.Path(removal.restricted).c_str(), removal.restricted_mode));

    const std::string tree = dir.Path("tree");
    const ChildOutcome outcome = RunInChild([&tree] {
      if (!BecomeUnprivileged()) return 2;
      LinuxFileManager file_manager;
      return file_manager.RemoveFileAtPath(tree.c_str()) ? 0 : 1;
    });

    EXPECT_EQ(removal.left.empty() ? 0 : 1, outcome.exit_code);
    EXPECT_EQ(removal.message, outcome.error_text);
    // Read back with the restricted directory open again.
    OpenFoldersToOwner(dir.path());
    std::vector<std::string> left;
    if (PathExists(tree)) left = PathsBelow(dir.path(), "tree");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(removal.left, left);
  }
}

// A folder that cannot be read counts its own size, once, whether it lies
// near the top of the tree or deeper than the folders sizing holds open.
TEST(SizingTest, AFolderThatCannotBeReadCountsItsOwnSizeOnce) {
  for (int depth : {2, 40}) {
    SCOPED_TRACE(depth);
    TempDir dir;
    std::string path = dir.Path("tree");
    for (int level = 0; level < depth; ++level) path += "/d";
    const std::string closed = path + "/closed";
    MakeDirs(closed);
    WriteFile(closed + "/data", "0123456789");
    uint64_t expected = 0;
    for (std::string folder = closed; folder.size() >= dir.Path("tree").size();
         folder.resize(folder.rfind('/'))) {
      struct stat status;
      ASSERT_EQ(0, lstat(folder.c_str(), &status));
      expected += static_cast<uint64_t>(status.st_size);
    }
    ASSERT_TRUE(GiveTreeTo(dir.path(), UnprivilegedId()));
    ASSERT_EQ(0, chmod(closed.c_str(), 0));
    const std::string tree = dir.Path("tree");
    const ChildOutcome outcome = RunInChild([&tree] {
      if (!BecomeUnprivileged()) return 2;
      LinuxFileManager file_manager;
      fprintf(stderr, "%llu",
              static_cast<unsigned long long>(file_manager.SizeOfFileAtPath(tree.c_str())));
      return 0;
    });
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_EQ(std::to_string(expected), outcome.error_text);
  }
}

// Each level of a deep tree must not cost one open descriptor: with ten
// times as many levels as descriptors, the tree still goes whole.
TEST(RemovalTest, DeepTreeNeedsNoDescriptorPerLevel) {
  TempDir dir;
  std::string path = dir.Path("tree");
  constexpr int kLevels = 1500;
  for (int level = 0; level < kLevels; ++level) {
    ASSERT_EQ(0, mkdir(path.c_str(), 0700)) << level;
    path += "/d";
  }
  WriteFile(path.substr(0, path.size() - 2) + "/leaf", "0123456789");
  const std::string tree = dir.Path("tree");
  const ChildOutcome outcome = RunInChild([&tree] {
    const struct rlimit limit = {150, 150};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    LinuxFileManager file_manager;
    // 1500 directories of at least one byte each and the ten-byte leaf.
    if (file_manager.SizeOfFileAtPath(tree.c_str()) < kLevels + 10) return 3;
    return file_manager.RemoveFileAtPath(tree.c_str()) ? 0 : 1;
  });
  EXPECT_EQ(0, outcome.exit_code);
  EXPECT_EQ("", outcome.error_text);
  EXPECT_FALSE(PathExists(tree));
}

}  // namespace
