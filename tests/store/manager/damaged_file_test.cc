// Damaged, unreadable and odd settings files: each is kept aside whole
// where it can be, never written over, and the panel goes on with the
// defaults.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"
#include "tests/support/diagnostic_lines.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

const Bytes kDamaged = {'d', 'a', 'm', 'a', 'g', 'e', 'd'};

// A truncated or unreadable master is kept aside whole; the panel goes on
// with the defaults.
TEST(DamagedFileTest, DamagedOrUnreadableMasterIsKeptAside) {
  const Bytes real = FirstRunMasterFile({"a.test", "b.test"});
  for (size_t length : {size_t{1}, size_t{2}, size_t{6}, real.size() / 2, real.size() - 1}) {
    const Bytes damaged(real.begin(), real.begin() + static_cast<long>(length));
    SCOPED_TRACE(length);
    TempStore store;
    WriteStoreWithSites(store, {"a.test"});
    WriteFile(store.MasterFile(), damaged);
    testing::internal::CaptureStderr();
    store.manager();
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> aside = SetAsideFiles(store.SystemDirectory());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(store.SystemDirectory() + "/" + aside[0]), damaged);
    EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
  }
}

TEST(DamagedFileTest, MasterThatCannotBeOpenedIsKeptAsideNotWrittenOver) {
  TempStore store;
  WriteStoreWithSites(store, {"a.test"});
  const Bytes master = ReadFile(store.MasterFile());
  ASSERT_TRUE(GiveTreeTo(store.dir().path(), UnprivilegedId()));
  ASSERT_EQ(0, chmod(store.MasterFile().c_str(), 0));
  const ChildOutcome outcome = RunInChild([&store] {
    if (!BecomeUnprivileged()) return 2;
    store.manager();
    return 0;
  });
  EXPECT_EQ(outcome.exit_code, 0);
  const std::vector<std::string> aside = SetAsideFiles(store.SystemDirectory());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(outcome.error_text, "SMSettingsManager: Unable to open " + store.MasterFile() +
                                    ": Permission denied\n" +
                                    KeptAsideLine(store.SystemDirectory() + "/" + aside[0]));
  // The copy keeps the mode it had; read back by its owner, root or not.
  const std::string copy = store.SystemDirectory() + "/" + aside[0];
  ASSERT_EQ(0, chmod(copy.c_str(), 0600));
  EXPECT_EQ(ReadFile(copy), master);
  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
}

// The oldest and the newest few stay, the one just set aside always among
// them, also when the clock was set back since the others were; within one
// second the counter orders them as a number.
TEST(DamagedFileTest, OnlyTheOldestAndTheNewestFewSetAsideFilesStay) {
  const struct {
    const char* what;
    std::vector<std::string> earlier;
    std::vector<std::string> staying;  // of the earlier ones
  } cases[] = {
      {"earlier dates",
       {"20190101T000000Z", "20200101T000000Z", "20210101T000000Z", "20220101T000000Z"},
       {"20190101T000000Z", "20210101T000000Z", "20220101T000000Z"}},
      {"later dates",
       {"20960101T000000Z", "20970101T000000Z", "20980101T000000Z", "20990101T000000Z"},
       {"20960101T000000Z", "20980101T000000Z", "20990101T000000Z"}},
      {"counters past 9 in one second",
       {"20200101T000000Z", "20200101T000000Z-2", "20200101T000000Z-9", "20200101T000000Z-10",
        "20200101T000000Z-11"},
       {"20200101T000000Z", "20200101T000000Z-10", "20200101T000000Z-11"}},
  };
  for (const auto& clock : cases) {
    SCOPED_TRACE(clock.what);
    TempStore store;
    MakeDirs(store.SystemDirectory());
    for (const std::string& stamp : clock.earlier) {
      WriteFile(store.MasterFile() + ".damaged-" + stamp, std::string("old"));
    }
    WriteFile(store.MasterFile(), kDamaged);
    testing::internal::CaptureStderr();
    store.manager();
    testing::internal::GetCapturedStderr();
    std::vector<std::string> staying;
    std::vector<std::string> made;
    for (const std::string& name : SetAsideFiles(store.SystemDirectory())) {
      const std::string stamp = name.substr(strlen("settings.sol.damaged-"));
      bool earlier = false;
      for (const std::string& old : clock.earlier) earlier = earlier || old == stamp;
      (earlier ? staying : made).push_back(name);
    }
    std::vector<std::string> expected;
    for (const std::string& stamp : clock.staying)
      expected.push_back("settings.sol.damaged-" + stamp);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(staying, expected);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(ReadFile(store.SystemDirectory() + "/" + made[0]), kDamaged);
  }
}

// Many damaged files in a row, most within one second: the first one set
// aside (the first record of what was lost) and the last few stay, each
// whole, none written over by a later one.
TEST(DamagedFileTest, TheFirstAndTheLastSetAsideOfManyStay) {
  TempStore store;
  MakeDirs(store.SystemDirectory());
  for (int i = 0; i < 20; ++i) {
    WriteFile(store.MasterFile(), "damaged " + std::to_string(i));
    testing::internal::CaptureStderr();
    store.manager();
    testing::internal::GetCapturedStderr();
    store.Close();
  }
  std::vector<std::string> kept;
  for (const std::string& name : SetAsideFiles(store.SystemDirectory())) {
    const Bytes bytes = ReadFile(store.SystemDirectory() + "/" + name);
    kept.emplace_back(bytes.begin(), bytes.end());
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept,
            (std::vector<std::string>{"damaged 0", "damaged 17", "damaged 18", "damaged 19"}));
}

// When no name is free to set the file aside under, it stays as it is: not
// written over at start, and a change then fails rather than replace it.
TEST(DamagedFileTest, AFileThatCannotBeSetAsideIsNotWrittenOver) {
  TempStore store;
  MakeDirs(store.SystemDirectory());
  WriteFile(store.MasterFile(), kDamaged);
  // Every name a set-aside may take in the next few seconds.
  const time_t now = time(nullptr);
  for (time_t second = now; second < now + 5; ++second) {
    char stamp[32];
    struct tm utc;
    gmtime_r(&second, &utc);
    strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = store.MasterFile() + ".damaged-" + stamp;
    WriteFile(base, std::string("old"));
    for (int attempt = 1; attempt < 20; ++attempt) {
      WriteFile(base + "-" + std::to_string(attempt), std::string("old"));
    }
  }
  testing::internal::CaptureStderr();
  SettingsManager& manager = store.manager();
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_NE(diagnostics.find("SMSettingsManager: Unable to set aside the unreadable file " +
                             store.MasterFile() + ": File exists\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(store.MasterFile()), kDamaged);
  // The panel goes on with the defaults in memory.
  ASSERT_NE(manager.GetDomains(), nullptr);
  const auto limit = Number("defaultklimit", 1.0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(manager.SetSetting(&limit, "defaultklimit", Master()));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(manager.TakeWriteFailure());
  EXPECT_EQ(ReadFile(store.MasterFile()), kDamaged);
}

// Makes renameat2 with flags fail with EINVAL in this process from now on,
// as on file systems that cannot rename without replacing (NFS). False
// when the filter cannot be installed.
bool RefuseRenamesWithoutReplacing() {
#if defined(__x86_64__)
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
  };
  const sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                              filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  return false;
#endif
}

// A file system that cannot rename without replacing still gets the
// damaged file set aside, under a free name.
TEST(DamagedFileTest, ADamagedFileIsSetAsideWhereRenamesMayReplace) {
  TempStore store;
  MakeDirs(store.SystemDirectory());
  WriteFile(store.MasterFile(), kDamaged);
  const ChildOutcome outcome = RunInChild([&store] {
    if (!RefuseRenamesWithoutReplacing()) return 77;
    store.manager();
    return 0;
  });
  if (outcome.exit_code == 77) GTEST_SKIP() << "no system call filter here";
  EXPECT_EQ(outcome.exit_code, 0);
  const std::vector<std::string> aside = SetAsideFiles(store.SystemDirectory());
  ASSERT_EQ(aside.size(), 1u) << outcome.error_text;
  EXPECT_EQ(ReadFile(store.SystemDirectory() + "/" + aside[0]), kDamaged);
  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
}

// Files that are no settings files: refused at once with one line, kept.
TEST(DamagedFileTest, MasterThatIsNoRegularFileOrTooLargeIsRefusedAndKept) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* diagnostic;
  } cases[] = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); },
       "Not a regular file, not read"},
      {"link to /dev/zero",
       [](const std::string& path) { ASSERT_EQ(0, symlink("/dev/zero", path.c_str())); },
       "Not a regular file, not read"},
      {"64 GiB sparse file",
       [](const std::string& path) {
         WriteFile(path, std::string("x"));
         ASSERT_EQ(0, truncate(path.c_str(), int64_t{64} << 30));
       },
       "Larger than 256 MiB, not read"},
  };
  for (const auto& odd : cases) {
    SCOPED_TRACE(odd.what);
    TempStore store;
    MakeDirs(store.SystemDirectory());
    odd.make(store.MasterFile());
    // In a child with an alarm: a hang must fail the test, not stop it.
    const ChildOutcome outcome = RunInChild([&store] {
      alarm(10);
      store.manager();
      return 0;
    });
    EXPECT_EQ(outcome.exit_code, 0);
    const std::vector<std::string> aside = SetAsideFiles(store.SystemDirectory());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(outcome.error_text, "SMSettingsManager: " + std::string(odd.diagnostic) + ": " +
                                      store.MasterFile() + "\n" +
                                      KeptAsideLine(store.SystemDirectory() + "/" + aside[0]));
    EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
  }
}

// A damaged file that appears while the panel runs goes aside at the next
// write, and what takes its place keeps the damaged file's mode, with the
// owner's reading and writing added (a file its owner cannot read is
// damaged for the player too), never the creation mask's.
TEST(DamagedFileTest, AFileSetAsideAtAWriteIsReplacedWithItsModeReadable) {
  const struct {
    mode_t damaged;
    mode_t replacement;
  } cases[] = {{0, 0600}, {0640, 0640}, {0604, 0604}, {0444, 0644}};
  const mode_t mask = umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged);
    TempStore store;
    WriteStoreWithSites(store, {"a.test"});
    SettingsManager& manager = store.manager();
    ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
    WriteFile(store.SiteFile("a.test"), kDamaged);
    ASSERT_EQ(0, chmod(store.SiteFile("a.test").c_str(), c.damaged));
    const auto limit = Number("klimit", 10.0);
    ASSERT_TRUE(manager.SetSetting(&limit, "klimit", "a.test"));
    const std::vector<std::string> aside = SetAsideFiles(store.SiteDirectory("a.test"));
    ASSERT_EQ(aside.size(), 1u);
    const std::string copy = store.SiteDirectory("a.test") + "/" + aside[0];
    // Made readable for the check: a builder who is not root cannot read
    // a file of mode 0.
    ASSERT_EQ(0, chmod(copy.c_str(), 0600));
    EXPECT_EQ(ReadFile(copy), kDamaged);
    struct stat status;
    ASSERT_EQ(0, stat(store.SiteFile("a.test").c_str(), &status));
    EXPECT_EQ(status.st_mode & 07777, c.replacement);
    // Told once, naming the file and its copy.
    const std::vector<SASM::SetAsideFile> told = manager.TakeSetAsideFiles();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].file, store.SiteFile("a.test"));
    EXPECT_EQ(told[0].copy, copy);
    EXPECT_TRUE(manager.TakeSetAsideFiles().empty());
    store.Close();
    EXPECT_EQ(store.manager().GetSetting("klimit", "a.test")->mData.number, 10.0);
  }
  umask(mask);
}

// A registry of another type is no registry: replaced at load.
TEST(DamagedFileTest, ARegistryOfAnotherTypeIsReplacedAtLoad) {
  TempStore store;
  MakeDirs(store.SystemDirectory());
  std::vector<Bytes> entries = MasterFileEntries(MasterFileValues());
  entries[8] = StringEntry("domains", "not a list");
  WriteFile(store.MasterFile(), SettingsFile("settings", entries));
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  EXPECT_EQ(DomainNames(manager), std::vector<std::string>{"a.test"});
}

}  // namespace
