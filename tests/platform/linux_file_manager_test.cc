/*
 * Runs the file manager's listing, sizing, creation and removal on real trees built in temporary
 * directories. Expected sizes are added up from what lstat reports for each folder and link plus
 * the known lengths of the files, because the size of a folder depends on the file system. Where
 * silence or a single message is part of the contract, stderr is captured around the call and
 * compared whole. The tests on links share a fixture whose targets lie outside the tree, so that
 * following a link shows up as a wrong size or a lost file.
 */
#include "platform/linux_file_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

using SASM::LinuxFileManager;
using namespace test_support;

namespace {

// Takes ownership of the returned list and copies the names out before it is freed. A null list
// becomes "<null>", so that it cannot be mistaken for an empty one.
std::vector<std::string> ListNames(const LinuxFileManager& file_manager, const std::string& path) {
  std::unique_ptr<SortableStringVector> list(
      file_manager.CreateNewListOfDirectoryContents(path.c_str()));
  if (list == nullptr) return {"<null>"};
  std::vector<std::string> names;
  for (uint32_t i = 0; i < list->mCount; ++i) {
    names.push_back(list->stringAt(i)->mString);
  }
  return names;
}

uint64_t OwnSize(const std::string& path) {
  // lstat, not stat: for a link this must be the size of the link itself, not of its target.
  struct stat status;
  EXPECT_EQ(0, lstat(path.c_str(), &status)) << path;
  return static_cast<uint64_t>(status.st_size);
}

TEST(LinuxFileManagerTest, ListsEveryEntryInNaturalOrder) {
  struct ListingCase {
    std::vector<std::string> files;
    std::vector<std::string> directories;
    std::vector<std::string> expected;
  };
  // The first row shows that dot files are listed and that "A" sorts before "b" with files and
  // folders mixed. In the second, 9 precedes 10 by value, where plain text order would put "10"
  // first, and the letter precedes both.
  const ListingCase cases[] = {
      {{"b", ".hidden"}, {"A"}, {".hidden", "A", "b"}},
      {{"10", "9", "a"}, {}, {"a", "9", "10"}},
  };
  LinuxFileManager file_manager;
  for (const ListingCase& listing : cases) {
    TempDir dir;
    for (const std::string& name : listing.files) WriteFile(dir.Path(name), "x");
    for (const std::string& name : listing.directories) MakeDirs(dir.Path(name));
    EXPECT_EQ(listing.expected, ListNames(file_manager, dir.path()));
  }
}

TEST(LinuxFileManagerTest, ListingOfADirectoryThatCannotBeOpenedIsEmpty) {
  TempDir dir;
  WriteFile(dir.Path("file"), "x");
  LinuxFileManager file_manager;
  // An empty list is expected, not a null one, for a missing path and for a plain file alike.
  EXPECT_EQ(std::vector<std::string>{}, ListNames(file_manager, dir.Path("missing")));
  EXPECT_EQ(std::vector<std::string>{}, ListNames(file_manager, dir.Path("file")));
}

TEST(LinuxFileManagerTest, SizesFilesAndWholeTrees) {
  TempDir dir;
  WriteFile(dir.Path("ten"), "0123456789");
  MakeDirs(dir.Path("tree/sub"));
  WriteFile(dir.Path("tree/ten"), "0123456789");
  WriteFile(dir.Path("tree/sub/three"), "abc");
  LinuxFileManager file_manager;

  // A missing path has size 0, so the result alone does not tell it from an empty file.
  EXPECT_EQ(0u, file_manager.SizeOfFileAtPath(dir.Path("missing").c_str()));
  EXPECT_EQ(10u, file_manager.SizeOfFileAtPath(dir.Path("ten").c_str()));
  // A tree's size includes the folders' own sizes: tree, its 10-byte file, sub, and the 3 bytes in
  // sub.
  EXPECT_EQ(OwnSize(dir.Path("tree")) + 10 + OwnSize(dir.Path("tree/sub")) + 3,
            file_manager.SizeOfFileAtPath(dir.Path("tree").c_str()));
}

// Deep trees are sized in two ways (folders held open near the top, the
// path walk further down); the sum must not depend on where that changes.
TEST(LinuxFileManagerTest, SizesADeepTreeWhole) {
  TempDir dir;
  std::string path = dir.Path("deep");
  uint64_t expected = 0;
  std::vector<std::string> folders;
  for (int level = 0; level < 45; ++level) {
    // Stored before the path grows, so the 45 folders run from "deep" to the one ending in d43;
    // the final value of path is never created.
    folders.push_back(path);
    path += "/d" + std::to_string(level);
  }
  MakeDirs(folders.back());
  for (size_t level = 0; level < folders.size(); ++level) {
    // The file at level n has n + 1 bytes, 1035 in all, so a level left out or counted twice
    // changes the sum by an amount that depends on the level.
    WriteFile(folders[level] + "/f", std::string(level + 1, 'x'));
    // Measured after the file is written, since a new entry can change the size its folder
    // reports.
    expected += OwnSize(folders[level]) + level + 1;
  }
  LinuxFileManager file_manager;
  EXPECT_EQ(expected, file_manager.SizeOfFileAtPath(folders.front().c_str()));
  // Starting one folder lower moves the point where sizing changes its method. Only the top folder
  // and its 1-byte file may drop out of the sum.
  EXPECT_EQ(expected - OwnSize(folders[0]) - 1, file_manager.SizeOfFileAtPath(folders[1].c_str()));
}

TEST(LinuxFileManagerTest, CreatesMissingDirectoriesWithOwnerOnlyAccess) {
  TempDir dir;
  MakeDirs(dir.Path("home/ann"));
  const std::string base = dir.Path("home/ann/x/y");
  LinuxFileManager file_manager;
  // Under this mask a directory requested with 0777 would end up as 0755, so 0700 has to come from
  // the file manager itself.
  const mode_t old_mask = umask(022);

  // The second round finds every directory already there and must succeed just as silently.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first call" : "second call");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(file_manager.CreateDirectoryAtPath(base.c_str(), "."));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    for (const std::string& created : {dir.Path("home/ann/x"), base}) {
      struct stat status;
      ASSERT_EQ(0, stat(created.c_str(), &status)) << created;
      EXPECT_TRUE(S_ISDIR(status.st_mode));
      // The mask 07777 also covers the setuid, setgid and sticky bits, so none of them may be set.
      EXPECT_EQ(0700u, status.st_mode & 07777) << created;
    }
    // The relative part "." must add nothing below the base.
    EXPECT_EQ(std::vector<std::string>{}, ListNames(file_manager, base));
  }
  // The relative part is created too, down to its last component.
  EXPECT_TRUE(file_manager.CreateDirectoryAtPath(base.c_str(), "p/q"));
  EXPECT_TRUE(PathExists(base + "/p/q"));
  umask(old_mask);
}

TEST(LinuxFileManagerTest, CreationBelowAFileFailsWithOneMessage) {
  TempDir dir;
  WriteFile(dir.Path("file"), "x");
  LinuxFileManager file_manager;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(file_manager.CreateDirectoryAtPath(dir.Path("file/x").c_str(), "."));
  // The whole output is compared, so the failure may be reported only once on its way out.
  EXPECT_EQ("CreateDirectoryAtPath: Not a directory\n", testing::internal::GetCapturedStderr());
}

TEST(LinuxFileManagerTest, RemovingAMissingPathSucceedsSilently) {
  TempDir dir;
  WriteFile(dir.Path("file"), "x");
  LinuxFileManager file_manager;
  // Below a file there is nothing to remove either.
  for (const char* missing : {"missing", "file/below", "missing/below"}) {
    SCOPED_TRACE(missing);
    testing::internal::CaptureStderr();
    // The system reports the path below a file as "not a directory" and the other two as "no such
    // file"; both must count as already removed.
    EXPECT_TRUE(file_manager.RemoveFileAtPath(dir.Path(missing).c_str()));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
  }
  // Asking for "file/below" must not take away the file that stands in the way.
  EXPECT_TRUE(PathExists(dir.Path("file")));
}

// A tree holding a link to a directory outside it, a link to a file
// outside it and a link that leads nowhere.
class LinkedTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(mDir.Path("outside/inner"));
    WriteFile(mDir.Path("outside/inner/kept"), "0123456789");
    WriteFile(mDir.Path("outside/file"), "0123456789");
    MakeDirs(mDir.Path("tree/sub"));
    WriteFile(mDir.Path("tree/sub/data"), "abc");
    // The targets are absolute paths beside the tree, never inside it, so whatever happens to them
    // was done through a link.
    ASSERT_EQ(0, symlink(mDir.Path("outside").c_str(), mDir.Path("tree/sub/to_dir").c_str()));
    ASSERT_EQ(0, symlink(mDir.Path("outside/file").c_str(), mDir.Path("tree/to_file").c_str()));
    ASSERT_EQ(0, symlink(mDir.Path("nowhere").c_str(), mDir.Path("tree/dangling").c_str()));
  }

  TempDir mDir;
  LinuxFileManager mFileManager;
};

TEST_F(LinkedTreeTest, SizeCountsLinksButNotWhatTheyLeadTo) {
  // The 3 is the length of data. Following to_dir would add the 20 bytes of the two outside files
  // and the sizes of their folders.
  const uint64_t expected = OwnSize(mDir.Path("tree")) + OwnSize(mDir.Path("tree/sub")) + 3 +
                            OwnSize(mDir.Path("tree/sub/to_dir")) +
                            OwnSize(mDir.Path("tree/to_file")) +
                            OwnSize(mDir.Path("tree/dangling"));
  EXPECT_EQ(expected, mFileManager.SizeOfFileAtPath(mDir.Path("tree").c_str()));
}

TEST_F(LinkedTreeTest, RemovalRemovesLinksAndLeavesTheirTargets) {
  testing::internal::CaptureStderr();
  // The dangling link has to go too, though its target does not exist; otherwise the tree would
  // not be empty and could not be removed.
  EXPECT_TRUE(mFileManager.RemoveFileAtPath(mDir.Path("tree").c_str()));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_FALSE(PathExists(mDir.Path("tree")));
  // This file lies two levels below the target of to_dir, so it would be lost if removal descended
  // through the link.
  EXPECT_EQ(Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}),
            ReadFile(mDir.Path("outside/inner/kept")));
  EXPECT_TRUE(PathExists(mDir.Path("outside/file")));
}

TEST_F(LinkedTreeTest, ANamedLinkIsRemovedAsALink) {
  // Here the link is the path that was asked for, not an entry met on the way, and it still must
  // not be followed.
  EXPECT_TRUE(mFileManager.RemoveFileAtPath(mDir.Path("tree/sub/to_dir").c_str()));
  EXPECT_FALSE(PathExists(mDir.Path("tree/sub/to_dir")));
  EXPECT_TRUE(PathExists(mDir.Path("outside/inner/kept")));
}

}  // namespace
