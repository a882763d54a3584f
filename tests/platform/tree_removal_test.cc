// The removal relative to descriptors: what goes, what stays and what is
// said, for trees shallower and deeper than the folders it holds open, with
// a limit on descriptors that a removal holding one per level would break.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/link_safety.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

// More levels than the removal holds open at once.
constexpr int kDeep = 80;
// Descriptors the child may hold: far fewer than kDeep.
constexpr rlim_t kDescriptors = 48;

std::string Chain(const std::string& top, int levels) {
  std::string path = top;
  for (int level = 0; level < levels; ++level) path += "/d";
  return path;
}

struct TreeCase {
  const char* description;
  // Builds below the temporary directory; "outside" is made for every
  // case, holding the file "kept".
  std::function<void(const TempDir&)> build;
  bool as_nobody;  // permission bits only hold for an unprivileged user
  // What the removal says; it fails exactly when it says something.
  std::string message;
  // What is left below the temporary directory, sorted, when more than
  // the outside folder.
  std::vector<std::string> left;
};

const TreeCase kTreeCases[] = {
    {"plain tree",
     [](const TempDir& dir) {
       MakeDirs(dir.Path("tree/a/b"));
       MakeDirs(dir.Path("tree/c"));
       WriteFile(dir.Path("tree/f"), "f");
       WriteFile(dir.Path("tree/a/b/g"), "g");
     },
     false,
     "",
     {}},
    {"links inside, removed as links",
     [](const TempDir& dir) {
       MakeDirs(dir.Path("tree/sub"));
       symlink(dir.Path("outside").c_str(), dir.Path("tree/sub/to_dir").c_str());
       symlink(dir.Path("outside/kept").c_str(), dir.Path("tree/to_file").c_str());
       symlink(dir.Path("nowhere").c_str(), dir.Path("tree/dangling").c_str());
     },
     false,
     "",
     {}},
    {"the named entry a link",
     [](const TempDir& dir) { symlink(dir.Path("outside").c_str(), dir.Path("tree").c_str()); },
     false,
     "",
     {}},
    {"missing", [](const TempDir&) {}, false, "", {}},
    {"deep tree branching below the folders held open",
     [](const TempDir& dir) {
       const std::string fork = Chain(dir.Path("tree"), kDeep / 2);
       for (const char* branch : {"/x", "/y", "/z"}) {
         MakeDirs(Chain(fork + branch, kDeep / 2));
         WriteFile(Chain(fork + branch, kDeep / 4) + "/file", "0123456789");
       }
       symlink(dir.Path("outside").c_str(), (Chain(fork + "/y", kDeep / 2) + "/up").c_str());
     },
     false,
     "",
     {}},
    {"unreadable folder deep down, reported once and kept",
     [](const TempDir& dir) {
       const std::string closed = Chain(dir.Path("tree"), kDeep / 2) + "/closed";
       MakeDirs(closed + "/inner");
       WriteFile(closed + "/data", "x");
       MakeDirs(Chain(dir.Path("tree"), kDeep));
       ASSERT_TRUE(GiveTreeTo(dir.path(), UnprivilegedId()));
       ASSERT_EQ(0, chmod(closed.c_str(), 0));
     },
     true, "RemoveFilesRecursively: open dir: Permission denied\n",
     [] {
       std::vector<std::string> left{"outside", "outside/kept"};
       std::string path = "tree";
       for (int level = 0; level <= kDeep / 2; ++level, path += "/d") left.push_back(path);
       path.resize(path.size() - 2);
       for (const char* below : {"/closed", "/closed/data", "/closed/inner"}) {
         left.push_back(path + below);
       }
       std::sort(left.begin(), left.end());
       return left;
     }()},
};

// Every path below `top`, relative to `top`, links not followed.
void PathsBelow(const std::string& top, const std::string& relative,
                std::vector<std::string>* paths) {
  std::vector<std::string> names;
  const std::string folder = relative.empty() ? top : top + "/" + relative;
  if (!SASM::ListFolder(SASM::OpenFolder(folder.c_str(), SASM::LastLink::kRefuse).get(), &names)) {
    return;
  }
  for (const std::string& name : names) {
    const std::string path = relative.empty() ? name : relative + "/" + name;
    paths->push_back(path);
    PathsBelow(top, path, paths);
  }
}

TEST(TreeRemovalTest, RemovesTheTreeAndNothingElse) {
  for (const TreeCase& tree : kTreeCases) {
    SCOPED_TRACE(tree.description);
    TempDir dir;
    MakeDirs(dir.Path("outside"));
    WriteFile(dir.Path("outside/kept"), "0123456789");
    tree.build(dir);
    const ChildOutcome outcome = RunInChild([&dir, &tree] {
      if (tree.as_nobody && !BecomeUnprivileged()) return 2;
      const struct rlimit limit = {kDescriptors, kDescriptors};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
      const SASM::Descriptor top = SASM::OpenFolder(dir.path().c_str(), SASM::LastLink::kRefuse);
      return SASM::RemoveTreeAt(top.get(), "tree") ? 0 : 1;
    });
    EXPECT_EQ(tree.message.empty() ? 0 : 1, outcome.exit_code);
    EXPECT_EQ(tree.message, outcome.error_text);
    // Read back with the closed folders open again.
    OpenFoldersToOwner(dir.path());
    std::vector<std::string> left;
    PathsBelow(dir.path(), "", &left);
    std::sort(left.begin(), left.end());
    const std::vector<std::string> only_outside{"outside", "outside/kept"};
    EXPECT_EQ(tree.left.empty() ? only_outside : tree.left, left);
    EXPECT_EQ(Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}),
              ReadFile(dir.Path("outside/kept")));
  }
}

}  // namespace
