// The store's failure paths, each met as on a user's machine: a write over
// a file size limit, damaged and unreadable files, files that are no
// settings files, the player rewriting a file, links at the top of local
// storage. In every case the settings on disk must survive.
#include <fcntl.h>
#include <ftw.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/platform/child_process.h"
#include "tests/store/manager/temp_store.h"

using SASM::SettingsManager;
using SASM::SimpleString;
using namespace test_support;

namespace {

constexpr uid_t kNobody = 65534;

const SimpleString& Master() { return SettingsManager::MasterDomain(); }

int GiveToNobody(const char* path, const struct stat*, int, struct FTW*) {
  return lchown(path, kNobody, kNobody);
}

// Runs `body` in a child under a file size limit of `bytes`, with the
// signal ignored as the program does.
ChildOutcome UnderFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
  return RunInChild([bytes, &body] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return body();
  });
}

// A store whose master lists a.test, with a's file, as a player leaves it.
void WriteStoreWithOneSite(TempStore& store) {
  MakeDirs(store.SiteDirectory("a.test"));
  WriteFile(store.SiteFile("a.test"), NewSiteFile("a.test"));
  WriteFile(store.MasterFile(), FirstRunMasterFile({"a.test"}));
}

// The same with b.test registered too.
void WriteStoreWithTwoSites(TempStore& store) {
  WriteStoreWithOneSite(store);
  MakeDirs(store.SiteDirectory("b.test"));
  WriteFile(store.SiteFile("b.test"), NewSiteFile("b.test"));
  WriteFile(store.MasterFile(), FirstRunMasterFile({"a.test", "b.test"}));
}

TEST(FailureTest, DeleteAllKeepsTheMasterWhenItsRewriteFails) {
  TempStore store;
  const auto limit = Number("defaultklimit", 1000.0);
  ASSERT_TRUE(store.manager().SetSetting(&limit, "defaultklimit", Master()));
  ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings("a.test"));
  const Bytes master = ReadFile(store.MasterFile());

  SettingsManager& manager = store.manager();
  const ChildOutcome outcome = UnderFileSizeLimit(
      10, [&manager] { return manager.RemoveAllSettingsAndOrLocalStorage(true, true) ? 1 : 0; });
  EXPECT_EQ(outcome.exit_code, 0) << "a failed rewrite reported success";
  // The site went, the global settings stayed.
  EXPECT_EQ(ReadFile(store.MasterFile()), master);
  EXPECT_EQ(DirectoryEntries(store.SystemDirectory()), std::vector<std::string>{"settings.sol"});
}

struct DamagedMaster {
  const char* what;
  Bytes bytes;
};

// A truncated or unreadable master is kept aside whole; the panel goes on
// with the defaults.
TEST(FailureTest, DamagedOrUnreadableMasterIsKeptAside) {
  const Bytes real = FirstRunMasterFile({"a.test", "b.test"});
  std::vector<DamagedMaster> cases;
  for (size_t length : {size_t{1}, size_t{2}, size_t{6}, real.size() / 2, real.size() - 1}) {
    cases.push_back({"truncated", Bytes(real.begin(), real.begin() + length)});
  }
  for (const DamagedMaster& damaged : cases) {
    SCOPED_TRACE(damaged.bytes.size());
    TempStore store;
    WriteStoreWithOneSite(store);
    WriteFile(store.MasterFile(), damaged.bytes);
    testing::internal::CaptureStderr();
    store.manager();
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> aside = SetAsideFiles(store.SystemDirectory());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(store.SystemDirectory() + "/" + aside[0]), damaged.bytes);
    EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
  }
}

TEST(FailureTest, MasterThatCannotBeOpenedIsKeptAsideNotWrittenOver) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempStore store;
  WriteStoreWithOneSite(store);
  const Bytes master = ReadFile(store.MasterFile());
  ASSERT_EQ(0, nftw(store.dir().path().c_str(), GiveToNobody, 16, FTW_PHYS));
  ASSERT_EQ(0, chmod(store.MasterFile().c_str(), 0));
  const ChildOutcome outcome = RunInChild([&store] {
    if (!BecomeUser(kNobody)) return 2;
    store.manager();
    return 0;
  });
  EXPECT_EQ(outcome.exit_code, 0);
  const std::vector<std::string> aside = SetAsideFiles(store.SystemDirectory());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(outcome.error_text,
            "SMSettingsManager: Unable to open " + store.MasterFile() +
                ": Permission denied\nSMSettingsManager: Unreadable settings file kept as " +
                store.SystemDirectory() + "/" + aside[0] + "\n");
  EXPECT_EQ(ReadFile(store.SystemDirectory() + "/" + aside[0]), master);
  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
}

// The newest few stay, the one just set aside always among them, also when
// the clock was set back since the others were.
TEST(FailureTest, OnlyTheNewestFewSetAsideFilesStay) {
  const struct {
    const char* what;
    std::vector<std::string> earlier;
    std::vector<std::string> staying;  // of the earlier ones
  } cases[] = {
      {"earlier dates",
       {"20200101T000000Z", "20210101T000000Z", "20220101T000000Z"},
       {"20210101T000000Z", "20220101T000000Z"}},
      {"later dates",
       {"20970101T000000Z", "20980101T000000Z", "20990101T000000Z"},
       {"20980101T000000Z", "20990101T000000Z"}},
  };
  for (const auto& clock : cases) {
    SCOPED_TRACE(clock.what);
    TempStore store;
    MakeDirs(store.SystemDirectory());
    for (const std::string& stamp : clock.earlier) {
      WriteFile(store.MasterFile() + ".damaged-" + stamp, std::string("old"));
    }
    WriteFile(store.MasterFile(), std::string("damaged"));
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
    EXPECT_EQ(staying, expected);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(ReadFile(store.SystemDirectory() + "/" + made[0]),
              Bytes({'d', 'a', 'm', 'a', 'g', 'e', 'd'}));
  }
}

// When no name is free to set the file aside under, it stays as it is: not
// written over at start, and a change then fails rather than replace it.
TEST(FailureTest, AFileThatCannotBeSetAsideIsNotWrittenOver) {
  TempStore store;
  MakeDirs(store.SystemDirectory());
  WriteFile(store.MasterFile(), std::string("damaged"));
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
  EXPECT_EQ(ReadFile(store.MasterFile()), Bytes({'d', 'a', 'm', 'a', 'g', 'e', 'd'}));
  // The panel goes on with the defaults in memory.
  ASSERT_NE(manager.GetDomains(), nullptr);
  const auto limit = Number("defaultklimit", 1.0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(manager.SetSetting(&limit, "defaultklimit", Master()));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(manager.TakeWriteFailure());
  EXPECT_EQ(ReadFile(store.MasterFile()), Bytes({'d', 'a', 'm', 'a', 'g', 'e', 'd'}));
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
TEST(FailureTest, ADamagedFileIsSetAsideWhereRenamesMayReplace) {
  TempStore store;
  MakeDirs(store.SystemDirectory());
  WriteFile(store.MasterFile(), std::string("damaged"));
  const ChildOutcome outcome = RunInChild([&store] {
    if (!RefuseRenamesWithoutReplacing()) return 77;
    store.manager();
    return 0;
  });
  if (outcome.exit_code == 77) GTEST_SKIP() << "no system call filter here";
  EXPECT_EQ(outcome.exit_code, 0);
  const std::vector<std::string> aside = SetAsideFiles(store.SystemDirectory());
  ASSERT_EQ(aside.size(), 1u) << outcome.error_text;
  EXPECT_EQ(ReadFile(store.SystemDirectory() + "/" + aside[0]),
            Bytes({'d', 'a', 'm', 'a', 'g', 'e', 'd'}));
  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
}

// The player rewrites the master while the panel starts: it removes the
// file, or has written only part of it, and completes it a moment later.
TEST(FailureTest, ARewriteInProgressIsWaitedFor) {
  const Bytes master = FirstRunMasterFile({"a.test"});
  const struct {
    const char* what;
    Bytes first;  // nullopt-like: empty with `remove` means the file is gone
    bool remove;
  } cases[] = {
      {"removed", {}, true},
      {"created empty", {}, false},
      {"half written", Bytes(master.begin(), master.begin() + master.size() / 2), false},
  };
  for (const auto& race : cases) {
    SCOPED_TRACE(race.what);
    TempStore store;
    WriteStoreWithOneSite(store);
    if (race.remove) {
      ASSERT_EQ(0, unlink(store.MasterFile().c_str()));
    } else {
      WriteFile(store.MasterFile(), race.first);
    }
    fflush(nullptr);
    const pid_t player = fork();
    ASSERT_GE(player, 0);
    if (player == 0) {
      usleep(30 * 1000);
      const std::string fresh = store.MasterFile() + ".player";
      const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const bool written =
          fd >= 0 && write(fd, master.data(), master.size()) == static_cast<ssize_t>(master.size());
      if (fd >= 0) close(fd);
      _exit(written && rename(fresh.c_str(), store.MasterFile().c_str()) == 0 ? 0 : 1);
    }
    testing::internal::CaptureStderr();
    SettingsManager& manager = store.manager();
    testing::internal::GetCapturedStderr();
    int status = 0;
    ASSERT_EQ(waitpid(player, &status, 0), player);
    EXPECT_EQ(DomainNames(manager), std::vector<std::string>{"a.test"});
    EXPECT_TRUE(SetAsideFiles(store.SystemDirectory()).empty());
  }
}

// The same for a site's file, missing from its folder for a moment: met
// on the site's first access, or by a write of the loaded site, which then
// applies its change to the player's new file.
TEST(FailureTest, ASiteFileBeingRewrittenIsWaitedFor) {
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "a write of the loaded site" : "the first access");
    TempStore store;
    WriteStoreWithOneSite(store);
    const Bytes site = NewSiteFile("a.test", 5.0);
    SettingsManager& manager = store.manager();
    if (loaded) {
      ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
    }
    ASSERT_EQ(0, unlink(store.SiteFile("a.test").c_str()));
    fflush(nullptr);
    const pid_t player = fork();
    ASSERT_GE(player, 0);
    if (player == 0) {
      usleep(30 * 1000);
      const std::string fresh = store.SiteFile("a.test") + ".player";
      const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const bool written =
          fd >= 0 && write(fd, site.data(), site.size()) == static_cast<ssize_t>(site.size());
      if (fd >= 0) close(fd);
      _exit(written && rename(fresh.c_str(), store.SiteFile("a.test").c_str()) == 0 ? 0 : 1);
    }
    if (loaded) {
      const auto always = Boolean("always", true);
      EXPECT_TRUE(manager.SetSetting(&always, "always", "a.test"));
    } else {
      const SASM::SettingDataItem* limit = manager.GetSetting("klimit", "a.test");
      ASSERT_NE(limit, nullptr);
      EXPECT_EQ(limit->mData.number, 5.0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(player, &status, 0), player);
    if (loaded) {
      store.Close();
      EXPECT_EQ(store.manager().GetSetting("klimit", "a.test")->mData.number, 5.0);
      EXPECT_TRUE(store.manager().GetSetting("always", "a.test")->mData.boolean);
    } else {
      EXPECT_EQ(ReadFile(store.SiteFile("a.test")), site);
    }
  }
}

// Files that are no settings files: refused at once with one line, kept.
TEST(FailureTest, MasterThatIsNoRegularFileOrTooLargeIsRefusedAndKept) {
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
                                      store.MasterFile() +
                                      "\nSMSettingsManager: Unreadable settings file kept as " +
                                      store.SystemDirectory() + "/" + aside[0] + "\n");
    EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
  }
}

// The player changes files while the panel is open; the panel's next write
// keeps the player's changes.
TEST(FailureTest, ThePlayersChangesSurviveThePanelsWrites) {
  TempStore store;
  WriteStoreWithTwoSites(store);
  SettingsManager& manager = store.manager();
  ASSERT_NE(manager.GetSetting("klimit", "b.test"), nullptr);

  // The player allows the camera for b.test and registers c.test. File
  // times tick with the kernel's coarse clock: a moment later, so that the
  // rewrite in place, of the same size, shows in them.
  usleep(20 * 1000);
  const Bytes b_allowed =
      SettingsFile("b.test/settings", {BooleanEntry("p2pallow", 0), BooleanEntry("always", 1),
                                       BooleanEntry("p2palways", 0), NumberEntry("klimit", 100.0),
                                       BooleanEntry("allow", 1)});
  WriteFile(store.SiteFile("b.test"), b_allowed);
  MakeDirs(store.SiteDirectory("c.test"));
  WriteFile(store.SiteFile("c.test"), NewSiteFile("c.test"));
  WriteFile(store.MasterFile(), ReloadedMasterFile({"a.test", "b.test", "c.test"}));

  // The user picks another storage limit for every site, then removes a.
  const auto limit = Number("defaultklimit", 10.0);
  ASSERT_TRUE(manager.SetSetting(&limit, "defaultklimit", Master()));
  const auto site_limit = Number("klimit", 10.0);
  ASSERT_TRUE(manager.SetSetting(&site_limit, "klimit", "b.test"));
  ASSERT_TRUE(manager.RemoveDomainInformation("a.test", true, true));

  // Read back, "always" and "p2pallow" (one bucket) swap places.
  EXPECT_EQ(
      ReadFile(store.SiteFile("b.test")),
      SettingsFile("b.test/settings", {BooleanEntry("always", 1), BooleanEntry("p2pallow", 0),
                                       BooleanEntry("p2palways", 0), NumberEntry("klimit", 10.0),
                                       BooleanEntry("allow", 1)}));
  EXPECT_EQ(DomainNames(manager), (std::vector<std::string>{"b.test", "c.test"}));
  store.Close();
  EXPECT_EQ(DomainNames(store.manager()), (std::vector<std::string>{"b.test", "c.test"}));
  EXPECT_EQ(store.manager().GetSetting("defaultklimit", Master())->mData.number, 10.0);
}

// The same when the panel's next write of the master is one of the
// registry itself: the player's list is merged, not replaced by the panel's.
TEST(FailureTest, ThePlayersRegistrationSurvivesTheNextRegistryWrite) {
  const struct {
    const char* what;
    bool add;
    std::vector<std::string> registry;
  } cases[] = {
      {"the user adds d.test", true, {"a.test", "b.test", "c.test", "d.test"}},
      {"the user removes a.test", false, {"b.test", "c.test"}},
  };
  for (const auto& change : cases) {
    SCOPED_TRACE(change.what);
    TempStore store;
    WriteStoreWithTwoSites(store);
    SettingsManager& manager = store.manager();
    // The player registers c.test a moment later (see above for why).
    usleep(20 * 1000);
    MakeDirs(store.SiteDirectory("c.test"));
    WriteFile(store.SiteFile("c.test"), NewSiteFile("c.test"));
    WriteFile(store.MasterFile(), ReloadedMasterFile({"a.test", "b.test", "c.test"}));

    if (change.add) {
      ASSERT_TRUE(manager.AddDomainWithDefaultSettings("d.test"));
    } else {
      ASSERT_TRUE(manager.RemoveDomainInformation("a.test", true, true));
    }
    EXPECT_EQ(DomainNames(manager), change.registry);
    store.Close();
    EXPECT_EQ(DomainNames(store.manager()), change.registry);
  }
}

// A removed site that the player writes again and the user then adds: the
// defaults go into the player's file in the order they are filled in, the
// bytes those of a site registered with the player's limit.
TEST(FailureTest, DefaultsFilledIntoThePlayersFileKeepTheirOrder) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  ASSERT_TRUE(manager.RemoveDomainInformation("a.test", true, true));
  MakeDirs(store.SiteDirectory("a.test"));
  WriteFile(store.SiteFile("a.test"),
            SettingsFile("a.test/settings", {NumberEntry("klimit", 5.0)}));
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("a.test")), NewSiteFile("a.test", 5.0));
}

TEST(FailureTest, AFailedWriteLeavesMemoryAsTheStoreHoldsIt) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  EXPECT_FALSE(manager.TakeWriteFailure());
  const ChildOutcome outcome = UnderFileSizeLimit(10, [&manager] {
    const auto limit = Number("klimit", 7.0);
    if (manager.SetSetting(&limit, "klimit", "a.test")) return 1;
    if (!manager.TakeWriteFailure() || manager.TakeWriteFailure()) return 3;
    // The value on disk, not the one that could not be written.
    return manager.GetSetting("klimit", "a.test")->mData.number == 100.0 ? 0 : 4;
  });
  EXPECT_EQ(outcome.exit_code, 0);
}

// Links at the top of local storage: nothing is removed through them.
TEST(FailureTest, NothingIsRemovedThroughALinkAtTheTopOfLocalStorage) {
  // "#SharedObjects" itself a link.
  {
    TempStore store;
    MakeDirs(store.dir().Path("outside/root/a.test"));
    MakeDirs(store.Base());
    ASSERT_EQ(0, symlink(store.dir().Path("outside").c_str(), store.SharedObjects().c_str()));
    SettingsManager& manager = store.manager();
    ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.RemoveDomainInformation("a.test", false, true));
    EXPECT_FALSE(manager.RemoveAllSettingsAndOrLocalStorage(false, true));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(PathExists(store.dir().Path("outside/root/a.test")));
  }
  // The first entry a link: the next real folder is the root.
  {
    TempStore store;
    MakeDirs(store.dir().Path("outside/a.test"));
    MakeDirs(store.SharedObjects() + "/real/a.test");
    ASSERT_EQ(
        0, symlink(store.dir().Path("outside").c_str(), (store.SharedObjects() + "/link").c_str()));
    SettingsManager& manager = store.manager();
    EXPECT_EQ(std::string(manager.mLocalStorageDirectory.mString), store.SharedObjects() + "/real");
    ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
    EXPECT_TRUE(manager.RemoveDomainInformation("a.test", true, true));
    EXPECT_FALSE(PathExists(store.SharedObjects() + "/real/a.test"));
    EXPECT_TRUE(manager.RemoveAllSettingsAndOrLocalStorage(true, true));
    EXPECT_TRUE(DirectoryEntries(store.SharedObjects()).empty());
    EXPECT_TRUE(PathExists(store.dir().Path("outside/a.test")));
  }
  // A file as the first entry: per-site removals find nothing below it.
  {
    TempStore store;
    MakeDirs(store.SharedObjects());
    WriteFile(store.SharedObjects() + "/.keep", std::string());
    SettingsManager& manager = store.manager();
    ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(manager.RemoveDomainInformation("a.test", true, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(DomainNames(manager).empty());
  }
}

TEST(FailureTest, ASiteSettingsFolderThatIsALinkIsNotWrittenThrough) {
  TempStore store;
  SettingsManager& manager = store.manager();
  MakeDirs(store.dir().Path("outside"));
  ASSERT_EQ(0, symlink(store.dir().Path("outside").c_str(), store.SiteDirectory("a.test").c_str()));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(manager.AddDomainWithDefaultSettings("a.test"));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(DirectoryEntries(store.dir().Path("outside")).empty());
  EXPECT_TRUE(DomainNames(manager).empty());
}

TEST(FailureTest, ARemovalThatLeavesAnUnreadableFolderFails) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempStore store;
  MakeDirs(store.SharedObjects() + "/root/a.test/closed");
  WriteFile(store.SharedObjects() + "/root/a.test/closed/data.sol", std::string("x"));
  ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings("a.test"));
  ASSERT_EQ(0, nftw(store.dir().path().c_str(), GiveToNobody, 16, FTW_PHYS));
  ASSERT_EQ(0, chmod((store.SharedObjects() + "/root/a.test/closed").c_str(), 0));
  SettingsManager& manager = store.manager();
  const ChildOutcome outcome = RunInChild([&manager] {
    if (!BecomeUser(kNobody)) return 2;
    if (manager.RemoveDomainInformation("a.test", true, true)) return 1;
    if (manager.RemoveAllSettingsAndOrLocalStorage(true, true)) return 3;
    return 0;
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(PathExists(store.SharedObjects() + "/root/a.test/closed/data.sol"));
}

// "#SharedObjects" itself cannot be listed: nothing below it is removed,
// and delete all must say so.
TEST(FailureTest, RemovingAllLocalStorageFailsWhenItCannotBeListed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  for (mode_t mode : {0000, 0300}) {
    SCOPED_TRACE(mode);
    TempStore store;
    MakeDirs(store.SharedObjects() + "/root/a.test");
    WriteFile(store.SharedObjects() + "/root/a.test/data.sol", std::string("x"));
    SettingsManager& manager = store.manager();
    ASSERT_EQ(0, nftw(store.dir().path().c_str(), GiveToNobody, 16, FTW_PHYS));
    ASSERT_EQ(0, chmod(store.SharedObjects().c_str(), mode));
    const ChildOutcome outcome = RunInChild([&manager] {
      if (!BecomeUser(kNobody)) return 2;
      return manager.RemoveAllSettingsAndOrLocalStorage(false, true) ? 1 : 0;
    });
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.error_text, "RemoveFilesRecursively: open dir: Permission denied\n");
    EXPECT_TRUE(PathExists(store.SharedObjects() + "/root/a.test/data.sol"));
  }
}

// Small ones: the mode of a replaced file, leftover new files, a registry
// of another type.
TEST(FailureTest, AReplacedFileKeepsItsMode) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_EQ(0, chmod(store.MasterFile().c_str(), 0600));
  const auto limit = Number("defaultklimit", 1.0);
  ASSERT_TRUE(manager.SetSetting(&limit, "defaultklimit", Master()));
  struct stat status;
  ASSERT_EQ(0, stat(store.MasterFile().c_str(), &status));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A damaged file that appears while the panel runs goes aside at the next
// write, and what takes its place is a new file the player can read, not
// one with the damaged file's mode.
TEST(FailureTest, AFileSetAsideAtAWriteIsReplacedByAReadableOne) {
  TempStore store;
  WriteStoreWithOneSite(store);
  SettingsManager& manager = store.manager();
  ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
  const std::string damaged = "damaged";
  WriteFile(store.SiteFile("a.test"), damaged);
  ASSERT_EQ(0, chmod(store.SiteFile("a.test").c_str(), 0));
  const auto limit = Number("klimit", 10.0);
  ASSERT_TRUE(manager.SetSetting(&limit, "klimit", "a.test"));
  const std::vector<std::string> aside = SetAsideFiles(store.SiteDirectory("a.test"));
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(store.SiteDirectory("a.test") + "/" + aside[0]),
            Bytes(damaged.begin(), damaged.end()));
  struct stat status;
  ASSERT_EQ(0, stat(store.SiteFile("a.test").c_str(), &status));
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
}

TEST(FailureTest, OldLeftoverNewFilesGoWithTheNextWrite) {
  TempStore store;
  store.manager();
  const std::string old_leftover = store.MasterFile() + ".new-1-1";
  const std::string recent = store.MasterFile() + ".new-2-1";
  WriteFile(old_leftover, std::string("x"));
  WriteFile(recent, std::string("x"));
  const timeval ten_minutes_ago[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
  ASSERT_EQ(0, utimes(old_leftover.c_str(), ten_minutes_ago));
  store.Close();
  store.manager();
  EXPECT_FALSE(PathExists(old_leftover));
  EXPECT_TRUE(PathExists(recent));
}

TEST(FailureTest, ARegistryOfAnotherTypeIsReplacedAtLoad) {
  TempStore store;
  MakeDirs(store.SystemDirectory());
  std::vector<Bytes> entries = FirstRunMasterEntries();
  entries[8] = StringEntry("domains", "not a list");
  WriteFile(store.MasterFile(), SettingsFile("settings", entries));
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  EXPECT_EQ(DomainNames(manager), std::vector<std::string>{"a.test"});
}

}  // namespace
