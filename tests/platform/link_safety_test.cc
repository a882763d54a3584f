// The link rules: what is followed and what is opened.
#include "platform/link_safety.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Gives each test a fresh temporary directory with a folder holding "a" and "b" and a link to that
// folder, so what one test makes or removes cannot reach another.
class LinkSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    std::ofstream(Path("folder/b")) << "b";
    std::ofstream(Path("folder/a")) << "a";
    ASSERT_EQ(symlink(Path("folder").c_str(), Path("link").c_str()), 0);
  }
  std::string Path(const char* name) const { return dir.Path(name); }

  test_support::TempDir dir;
};

TEST_F(LinkSafetyTest, AFolderThatIsALinkOpensOnlyWhenFollowed) {
  EXPECT_TRUE(SASM::IsLink(Path("link").c_str()));
  EXPECT_FALSE(SASM::IsLink(Path("folder").c_str()));
  EXPECT_FALSE(SASM::IsLink(Path("missing").c_str()));

  EXPECT_TRUE(SASM::OpenFolder(Path("link").c_str(), SASM::LastLink::kFollow).valid());
  const SASM::Descriptor refused = SASM::OpenFolder(Path("link").c_str(), SASM::LastLink::kRefuse);
  EXPECT_FALSE(refused.valid());
  // Both values are accepted because a no-follow open of a link gives ELOOP by itself, but ENOTDIR
  // on Linux when a directory is also demanded.
  EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
  EXPECT_TRUE(SASM::OpenFolder(Path("folder").c_str(), SASM::LastLink::kRefuse).valid());
}

TEST_F(LinkSafetyTest, ListsThroughADescriptorThatStaysUsable) {
  const SASM::Descriptor folder = SASM::OpenFolder(Path("folder").c_str(), SASM::LastLink::kRefuse);
  ASSERT_TRUE(folder.valid());
  std::vector<std::string> names;
  ASSERT_TRUE(SASM::ListFolder(folder.get(), &names));
  // A folder's entries come in whatever order the file system keeps, so they are sorted before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  // Listed again through the same descriptor: nothing was used up.
  names.clear();
  ASSERT_TRUE(SASM::ListFolder(folder.get(), &names));
  EXPECT_EQ(names.size(), 2u);

  struct stat status;
  ASSERT_TRUE(SASM::EntryStatus(folder.get(), "a", &status));
  EXPECT_TRUE(S_ISREG(status.st_mode));
  // A missing folder has to be a failure, not an empty listing.
  EXPECT_FALSE(SASM::ListFolder(Path("missing").c_str(), &names));
}

// Names of the longest length a file system takes, each telling its
// number: the smallest buffer holds one at a time, the listing's a few
// dozen.
std::vector<std::string> MakeLongNames(const std::string& folder, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    std::string name = std::to_string(i) + "-";
    // Pads the name to 255 bytes. The number in front keeps the names distinct, and the dash ends
    // it, so 1 and 10 give "1-xxx..." and "10-xxx...".
    name.resize(255, 'x');
    std::ofstream(folder + "/" + name) << i;
    names.push_back(name);
  }
  // Callers compare against this list and pass it to std::includes, which needs sorted input.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(LinkSafetyTest, ReadsAFolderLargerThanItsBufferWhole) {
  ASSERT_EQ(mkdir(Path("many").c_str(), 0700), 0);
  const std::vector<std::string> made = MakeLongNames(Path("many"), 100);

  const SASM::Descriptor folder = SASM::OpenFolder(Path("many").c_str(), SASM::LastLink::kRefuse);
  ASSERT_TRUE(folder.valid());
  alignas(8) char buffer[SASM::FolderEntries::kSmallestBuffer];
  // With room for one such name at a time, the 100 entries take many refills, so a name lost or
  // repeated between two of them shows up in the comparison with `made`.
  SASM::FolderEntries entries(folder.get(), buffer, sizeof buffer);
  std::vector<std::string> read;
  while (const char* name = entries.Next()) read.push_back(name);
  // Next() returns null at the end and on an error alike; complete() tells the two apart.
  EXPECT_TRUE(entries.complete());
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, made);

  // The listing reads in batches of its own, from the start again.
  std::vector<std::string> listed;
  ASSERT_TRUE(SASM::ListFolder(folder.get(), &listed));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, made);
}

TEST_F(LinkSafetyTest, EntriesRemovedWhileReadingComeOutAtMostOnce) {
  ASSERT_EQ(mkdir(Path("many").c_str(), 0700), 0);
  const std::vector<std::string> made = MakeLongNames(Path("many"), 60);

  const SASM::Descriptor folder = SASM::OpenFolder(Path("many").c_str(), SASM::LastLink::kRefuse);
  ASSERT_TRUE(folder.valid());
  alignas(8) char buffer[SASM::FolderEntries::kSmallestBuffer];
  SASM::FolderEntries entries(folder.get(), buffer, sizeof buffer);
  std::vector<std::string> read;
  // Each name is copied into a string at once, so nothing here relies on the pointer after the
  // next call.
  while (const char* name = entries.Next()) {
    read.push_back(name);
    // After the first, every other entry goes, the one being read included.
    if (read.size() == 1) {
      for (const std::string& other : made) unlink((Path("many") + "/" + other).c_str());
    }
  }
  EXPECT_TRUE(entries.complete());
  std::sort(read.begin(), read.end());
  // In a sorted list duplicates are neighbours, so finding no equal pair means no name came out
  // twice.
  EXPECT_EQ(std::adjacent_find(read.begin(), read.end()), read.end());
  // Only a subset is asked for: whether an entry removed during the reading still appears is left
  // open by POSIX, so any count from 1 to 60 passes.
  EXPECT_TRUE(std::includes(made.begin(), made.end(), read.begin(), read.end()));

  // A folder that cannot be read is no complete listing.
  const SASM::Descriptor path_only = SASM::OpenFolder(Path("many").c_str(), SASM::LastLink::kRefuse,
                                                      SASM::FolderUse::kAtCallsOnly);
  // This descriptor serves only as a starting point for calls relative to it, so reading it fails
  // with EBADF and the very first Next() gives null.
  SASM::FolderEntries unreadable(path_only.get(), buffer, sizeof buffer);
  EXPECT_EQ(unreadable.Next(), nullptr);
  EXPECT_FALSE(unreadable.complete());
  EXPECT_EQ(unreadable.error(), EBADF);
}

TEST_F(LinkSafetyTest, RenamesOnlyOntoAFreeName) {
  // A plain rename() would silently replace "b" here. The refusal must also leave "a" in place,
  // since the next rename moves it.
  EXPECT_NE(SASM::RenameWithoutReplacing(Path("folder/a").c_str(), Path("folder/b").c_str()), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(SASM::RenameWithoutReplacing(Path("folder/a").c_str(), Path("folder/c").c_str()), 0);
  EXPECT_EQ(access(Path("folder/a").c_str(), F_OK), -1);
}

// Below a base that is itself reached through a link: each component is
// opened only when it is a folder, made only with a maker, and a link
// among them stops the walk with its path.
TEST_F(LinkSafetyTest, AWalkBelowABaseFollowsNoLinkBelowIt) {
  // "x/back" leads up to "folder", so "x/back/x" would reach a real folder if the link were
  // followed; the refusal cannot come from a missing target.
  ASSERT_EQ(mkdir(Path("folder/x").c_str(), 0700), 0);
  ASSERT_EQ(symlink(Path("folder").c_str(), Path("folder/x/back").c_str()), 0);
  std::ofstream(Path("folder/x/file")) << "f";
  const SASM::MakeFolder make = [](int parent, const char* name) {
    return mkdirat(parent, name, 0700) == 0;
  };
  const std::string base = Path("link");  // followed
  // The cases share one tree and their order matters: "x/new/deeper" is first missing, then made,
  // then found already there with `made` false.
  const struct {
    const char* relative;
    bool make;
    bool opens;
    int error;
    // Spelled from the base as given and ending at the link, even when components remain:
    // "x/back/x" reports base + "/x/back".
    std::string link;
    bool made;
  } cases[] = {
      {"", false, true, 0, "", false},
      {"x", false, true, 0, "", false},
      {"x/back", false, false, ELOOP, base + "/x/back", false},
      {"x/back/x", true, false, ELOOP, base + "/x/back", false},
      {"x/file", false, false, ENOTDIR, "", false},
      {"x/new/deeper", false, false, ENOENT, "", false},
      {"x/new/deeper", true, true, 0, "", true},
      {"x/new/deeper", true, true, 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.relative) + (c.make ? ", made" : ""));
    SASM::FolderWalk walk;
    // Cleared so that a value left by an earlier case cannot pass for this walk's error.
    errno = 0;
    const SASM::Descriptor folder = SASM::OpenFolderBelow(
        base.c_str(), c.relative, SASM::FolderUse::kList, &walk, c.make ? make : nullptr);
    // Saved before the checks below can change errno, and taken as 0 on success, when errno has no
    // meaning.
    const int error = folder.valid() ? 0 : errno;
    EXPECT_EQ(folder.valid(), c.opens);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(walk.link, c.link);
    EXPECT_EQ(walk.made, c.made);
  }
  // Nothing was made through the link.
  struct stat status;
  // lstat spares only the last component from being followed, so this path goes through "back" and
  // names "folder/x/x".
  EXPECT_NE(0, lstat(Path("folder/x/back/x/x").c_str(), &status));
  EXPECT_EQ(0, lstat(Path("folder/x/new/deeper").c_str(), &status));
}

TEST(DescriptorTest, ClosesOnceWhenMovedOrReset) {
  const int fd = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  SASM::Descriptor first(fd);
  SASM::Descriptor second(std::move(first));
  // The moved-from object must give up the number, or its destructor would close it a second time.
  EXPECT_FALSE(first.valid());
  EXPECT_EQ(second.get(), fd);
  EXPECT_TRUE(second.Reset());
  EXPECT_FALSE(second.valid());
  // F_GETFD fails on a closed number. Nothing may be opened between Reset() and this check, as the
  // kernel hands out the lowest free number again.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

}  // namespace
