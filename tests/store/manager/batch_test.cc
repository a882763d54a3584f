// Changes of many sites at once: a batch leaves the store byte for byte as
// the same changes made one by one do, skips files that already hold the
// new bytes, merges with a file another writer changed, and when one
// site's part fails, reads that site back and writes the others.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "store/manager/settings_batch.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"

using SASM::BatchKind;
using SASM::SettingsManager;
using SASM::SiteChange;
using namespace test_support;

namespace {

const std::vector<std::string> kSites = {"a.test", "b.test", "c.test", "d.test", "e.test"};

// A store with the sites registered, each with local storage below the
// root "AB7", and a second root "ZQ2".
void MakeStore(TempStore& store) {
  for (const std::string& site : kSites) {
    MakeDirs(store.SharedObjects() + "/AB7/" + site + "/movie");
    WriteFile(store.SharedObjects() + "/AB7/" + site + "/movie/data.sol", std::string("x"));
    // A failed ASSERT leaves only this function; the test that called it runs on.
    ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings(site.c_str()));
  }
  MakeDirs(store.SharedObjects() + "/ZQ2/other.test");
}

std::vector<SiteChange> LimitFor(const std::vector<std::string>& sites, double limit) {
  std::vector<SiteChange> changes;
  for (const std::string& site : sites) changes.push_back({site, {Number("klimit", limit)}});
  return changes;
}

// Every file below the store's directory with its bytes, and every folder.
std::map<std::string, Bytes> Contents(const TempStore& store) {
  std::map<std::string, Bytes> contents;
  for (const std::string& path : store.Tree()) {
    // The panel's holding folders: what a batch moved out of the store.
    if (path.find(SASM::kHoldingDirectory) != std::string::npos) continue;
    struct stat status;
    const std::string full = store.dir().Path(path);
    if (lstat(full.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        path.find("panel.lock") == std::string::npos) {
      contents[path] = ReadFile(full);
    } else {
      contents[path] = Bytes();
    }
  }
  return contents;
}

// A file put in place of another has a different inode, while one left alone keeps its own. A path
// that cannot be looked up gives 0.
ino_t InodeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The same changes in two forms: `one_by_one` makes them at once and tells whether all succeeded,
// `batch` only starts a batch, which the test still has to run.
struct Case {
  const char* what;
  std::function<bool(SettingsManager&)> one_by_one;
  std::function<std::unique_ptr<SASM::SettingsBatch>(SettingsManager&)> batch;
};

std::vector<SASM::SimpleString> Domains(const std::vector<std::string>& names) {
  std::vector<SASM::SimpleString> domains;
  for (const std::string& name : names) domains.push_back(SASM::SimpleString(name.c_str()));
  return domains;
}

std::vector<std::string> Names(const std::vector<SASM::SimpleString>& domains) {
  std::vector<std::string> names;
  // A std::string cannot be made from a null pointer, so a domain passed here must hold a string.
  for (const SASM::SimpleString& domain : domains) names.push_back(domain.mString);
  return names;
}

// Every kind of batch, with the same changes made one by one.
std::vector<Case> EveryKind() {
  static const std::vector<std::string> some = {"b.test", "d.test"};
  return {
      {"limits",
       [](SettingsManager& m) {
         bool all = true;
         for (const std::string& site : kSites) {
           const auto item = Number("klimit", -1.0);
           all = m.SetSetting(&item, "klimit", site.c_str()) && all;
         }
         return all;
       },
       [](SettingsManager& m) { return m.StartBatch(LimitFor(kSites, -1.0)); }},
      {"storage",
       [](SettingsManager& m) {
         bool all = true;
         for (const std::string& site : some) {
           all = m.RemoveDomainInformation(site.c_str(), false, true) && all;
         }
         return all;
       },
       [](SettingsManager& m) {
         return m.StartRemovalBatch(Domains(some), BatchKind::kRemoveStorage);
       }},
      {"sites",
       [](SettingsManager& m) {
         bool all = true;
         for (const std::string& site : some) {
           all = m.RemoveDomainInformation(site.c_str(), true, true) && all;
         }
         return all;
       },
       [](SettingsManager& m) {
         return m.StartRemovalBatch(Domains(some), BatchKind::kRemoveSites);
       }},
      {"delete all",
       [](SettingsManager& m) { return m.RemoveAllSettingsAndOrLocalStorage(true, true); },
       [](SettingsManager& m) { return m.StartDeleteAll(); }},
  };
}

TEST(BatchTest, LeavesTheStoreAsTheSameChangesMadeOneByOne) {
  const std::vector<Case> cases = EveryKind();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore serial, batched;
    MakeStore(serial);
    MakeStore(batched);
    EXPECT_TRUE(c.one_by_one(serial.manager()));
    const auto batch = c.batch(batched.manager());
    EXPECT_TRUE(batched.manager().RunBatch(batch.get()));
    EXPECT_TRUE(batch->finished());
    EXPECT_EQ(batch->done(), batch->total());
    EXPECT_EQ(Contents(batched), Contents(serial));
    EXPECT_EQ(DomainNames(batched.manager()), DomainNames(serial.manager()));
    EXPECT_FALSE(batched.manager().TakeWriteFailure());
    EXPECT_FALSE(batched.manager().TakeRemovalFailure(nullptr));
    // What memory holds is what a fresh start reads.
    batched.Close();
    serial.Close();
    EXPECT_EQ(DomainNames(batched.manager()), DomainNames(serial.manager()));
  }
}

// More sites than a batch holds in flight at once (1,024): every slot
// serves one site after another, and each site gets its own change.
TEST(BatchTest, MoreSitesThanJobsInFlightEachGetTheirOwnChange) {
  TempStore store;
  std::vector<std::string> sites;
  for (int i = 0; i < 2500; ++i) sites.push_back("s" + std::to_string(i) + ".test");
  WriteStoreWithSites(store, sites);
  std::vector<SiteChange> changes;
  for (size_t i = 0; i < sites.size(); ++i) {
    changes.push_back({sites[i], {Number("klimit", static_cast<double>(i))}});
  }
  const auto batch = store.manager().StartBatch(changes);
  ASSERT_TRUE(store.manager().RunBatch(batch.get()));
  EXPECT_EQ(batch->done(), sites.size());
  EXPECT_EQ(Names(batch->succeeded()), sites);
  // What a fresh start reads from each site's file.
  store.Close();
  std::vector<std::string> wrong;
  for (size_t i = 0; i < sites.size(); ++i) {
    const SASM::SettingDataItem* limit = store.manager().GetSetting("klimit", sites[i].c_str());
    if (limit == nullptr || limit->mData.number != static_cast<double>(i))
      wrong.push_back(sites[i]);
  }
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

TEST(BatchTest, AFileThatHoldsTheNewBytesAlreadyIsNotWrittenAgain) {
  TempStore store;
  MakeStore(store);
  // Brings a.test to 7 beforehand, so that the second batch changes only b.test. The temporary
  // batch lives until the end of the full expression, which is long enough for RunBatch to use the
  // pointer.
  ASSERT_TRUE(store.manager().RunBatch(store.manager().StartBatch(LimitFor({"a.test"}, 7)).get()));
  const ino_t a = InodeOf(store.SiteFile("a.test"));
  const ino_t b = InodeOf(store.SiteFile("b.test"));
  const auto batch = store.manager().StartBatch(LimitFor({"a.test", "b.test"}, 7));
  ASSERT_TRUE(store.manager().RunBatch(batch.get()));
  EXPECT_EQ(InodeOf(store.SiteFile("a.test")), a) << "rewritten with the same bytes";
  EXPECT_NE(InodeOf(store.SiteFile("b.test")), b);
  // A site whose file needed no write still counts as succeeded.
  EXPECT_EQ(Names(batch->succeeded()), (std::vector<std::string>{"a.test", "b.test"}));
}

TEST(BatchTest, AFileAnotherWriterChangedIsMergedWith) {
  TempStore store;
  MakeStore(store);
  // The player rewrites one site's file after the panel read it, with a
  // key of its own.
  const std::string fresh = store.SiteFile("c.test") + ".player";
  WriteFile(fresh, SettingsFile("c.test/settings",
                                {NumberEntry("klimit", 100.0), BooleanEntry("playerKey", 1)}));
  // The rename swaps in a complete file with another inode, after the manager has already worked
  // with this site in MakeStore.
  ASSERT_EQ(0, rename(fresh.c_str(), store.SiteFile("c.test").c_str()));
  ASSERT_TRUE(store.manager().RunBatch(store.manager().StartBatch(LimitFor(kSites, 3)).get()));
  // Closing first makes the values below come from the files, not from what the batch left in
  // memory.
  store.Close();
  for (const std::string& site : kSites) {
    EXPECT_EQ(store.manager().GetSetting("klimit", site.c_str())->mData.number, 3.0) << site;
  }
  // The player's file had klimit 100 and playerKey. The batch names only klimit, so that becomes 3
  // and playerKey must survive.
  EXPECT_NE(store.manager().GetSetting("playerKey", "c.test"), nullptr);
}

// Worker threads that cannot start, as under a low process limit: the
// batch goes on with those that did, or with none.
int gStartsLeft = 0;
std::thread StartWhileAllowed(std::function<void()> body) {
  if (gStartsLeft-- <= 0) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  return std::thread(std::move(body));
}

TEST(BatchTest, WorkersThatCannotStartLeaveTheStoreAsOneByOne) {
  for (const int starts : {0, 1}) {
    for (const Case& c : EveryKind()) {
      SCOPED_TRACE(std::string(c.what) + ", threads started: " + std::to_string(starts));
      TempStore serial, batched;
      MakeStore(serial);
      MakeStore(batched);
      EXPECT_TRUE(c.one_by_one(serial.manager()));
      gStartsLeft = starts;
      SASM::SetWorkerStartForTesting(StartWhileAllowed);
      const auto batch = c.batch(batched.manager());
      SASM::SetWorkerStartForTesting(nullptr);
      EXPECT_TRUE(batched.manager().RunBatch(batch.get()));
      EXPECT_EQ(batch->done(), batch->total());
      EXPECT_EQ(Contents(batched), Contents(serial));
      EXPECT_EQ(DomainNames(batched.manager()), DomainNames(serial.manager()));
    }
  }
}

TEST(BatchTest, ABatchUnderAProcessLimitWritesEverySite) {
  TempStore store;
  MakeStore(store);
  ASSERT_TRUE(GiveTreeTo(store.dir().Path(""), UnprivilegedId()));
  SettingsManager& manager = store.manager();
  const ChildOutcome outcome = RunUnderProcessLimit([&] {
    const auto batch = manager.StartBatch(LimitFor(kSites, 9));
    return manager.RunBatch(batch.get()) ? 0 : 1;
  });
  ASSERT_EQ(outcome.exit_code, 0) << outcome.error_text;
  store.Close();
  for (const std::string& site : kSites) {
    EXPECT_EQ(store.manager().GetSetting("klimit", site.c_str())->mData.number, 9.0) << site;
  }
}

TEST(BatchTest, LeftoverNewFilesInASitesFolderGoAtItsNextWrite) {
  const struct {
    const char* what;
    std::function<void(SettingsManager&)> write;
  } cases[] = {
      {"a batch",
       [](SettingsManager& m) {
         ASSERT_TRUE(m.RunBatch(m.StartBatch(LimitFor(kSites, 4)).get()));
       }},
      {"single writes",
       [](SettingsManager& m) {
         const auto limit = Number("klimit", 4);
         for (const std::string& site : kSites)
           ASSERT_TRUE(m.SetSetting(&limit, "klimit", site.c_str()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore store;
    MakeStore(store);
    store.Close();
    // As a run killed in the middle of its writes leaves them: one just
    // made, one from long ago.
    for (const std::string& site : kSites) {
      const std::string folder = store.SiteDirectory(site);
      WriteFile(folder + "/settings.sol.new-999-1", std::string("left"));
      const std::string old = folder + "/settings.sol.new-999-2";
      WriteFile(old, std::string("left long ago"));
      const timespec times[2] = {{1, 0}, {1, 0}};
      ASSERT_EQ(0, utimensat(AT_FDCWD, old.c_str(), times, 0));
    }
    c.write(store.manager());
    for (const std::string& site : kSites) {
      EXPECT_EQ(DirectoryEntries(store.SiteDirectory(site)),
                std::vector<std::string>{"settings.sol"})
          << site;
    }
  }
}

TEST(BatchTest, ASiteListedTwiceIsWrittenOnceWithTheBytesOfASingleListing) {
  const std::vector<SASM::SettingDataItem> items = {Number("klimit", -1.0),
                                                    Boolean("always", true)};
  const auto change_all = [&items](TempStore& store, size_t expected_total) {
    SettingsManager& manager = store.manager();
    const auto batch = manager.StartBatch(manager.SiteDomains(), items);
    EXPECT_EQ(batch->total(), expected_total);
    EXPECT_TRUE(manager.RunBatch(batch.get()));
  };
  TempStore single;
  WriteStoreWithSites(single, {"a.test", "b.test"});
  change_all(single, 2);
  const Bytes expected = ReadFile(single.SiteFile("a.test"));
  // Repeated, as the order a second write would read back varied with
  // the workers' timing.
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    TempStore twice;
    WriteStoreWithSites(twice, {"a.test", "b.test"});
    WriteFile(twice.MasterFile(), FirstRunMasterFile({"a.test", "b.test", "a.test"}));
    change_all(twice, 2);
    EXPECT_EQ(ReadFile(twice.SiteFile("a.test")), expected);
    if (HasFailure()) break;
  }
}

// The player's rewrite of a site's file since the panel read it: its own
// key added, and the limit it had changed.
void PlayerRewrites(TempStore& store, const std::string& site) {
  const std::string fresh = store.SiteFile(site) + ".player";
  WriteFile(fresh, SettingsFile(site + "/settings",
                                {NumberEntry("klimit", 42.0), BooleanEntry("playerKey", 1),
                                 BooleanEntry("always", 1)}));
  ASSERT_EQ(0, rename(fresh.c_str(), store.SiteFile(site).c_str()));
}

TEST(BatchTest, FilesAnotherWriterReplacedAreMergedAsOneByOne) {
  const struct {
    const char* what;
    std::vector<std::string> replaced;
    std::vector<std::string> removed;  // the file alone, the site still listed
  } cases[] = {
      {"every file replaced", kSites, {}},
      {"some replaced, one gone", {"a.test", "c.test", "d.test"}, {"b.test"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore serial, batched;
    for (TempStore* store : {&serial, &batched}) {
      MakeStore(*store);
      for (const std::string& site : c.replaced) PlayerRewrites(*store, site);
      for (const std::string& site : c.removed) {
        ASSERT_EQ(0, unlink(store->SiteFile(site).c_str()));
      }
    }
    for (const std::string& site : kSites) {
      const auto item = Number("klimit", 3);
      EXPECT_TRUE(serial.manager().SetSetting(&item, "klimit", site.c_str()));
    }
    const auto batch = batched.manager().StartBatch(LimitFor(kSites, 3));
    EXPECT_TRUE(batched.manager().RunBatch(batch.get()));
    EXPECT_EQ(batch->succeeded().size(), kSites.size());
    EXPECT_FALSE(batched.manager().TakeWriteFailure());
    EXPECT_EQ(Contents(batched), Contents(serial));
    // Memory holds what was merged, before any fresh start.
    for (const std::string& site : kSites) {
      EXPECT_EQ(batched.manager().GetSetting("klimit", site.c_str())->mData.number, 3.0) << site;
      const bool replaced =
          std::find(c.replaced.begin(), c.replaced.end(), site) != c.replaced.end();
      EXPECT_EQ(batched.manager().GetSetting("playerKey", site.c_str()) != nullptr, replaced)
          << site;
    }
    // A later change finds the file the batch wrote, not another writer's.
    const ino_t written = InodeOf(batched.SiteFile("a.test"));
    ASSERT_TRUE(
        batched.manager().RunBatch(batched.manager().StartBatch(LimitFor({"a.test"}, 3)).get()));
    EXPECT_EQ(InodeOf(batched.SiteFile("a.test")), written);
  }
}

// The store given to an unprivileged user, so that a folder's permissions
// can make one site's part fail (root ignores them).
class BatchFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeStore(store);
    ASSERT_TRUE(GiveTreeTo(store.dir().Path(""), UnprivilegedId()));
  }
  TempStore store;
};

TEST_F(BatchFailureTest, OneSiteFailingIsReadBackAndTheOthersAreWritten) {
  SettingsManager& manager = store.manager();
  const std::string blocked = store.SiteDirectory("c.test");
  const ChildOutcome outcome = RunInChild([&] {
    if (!BecomeUnprivileged() || chmod(blocked.c_str(), 0555) != 0) return 10;
    const auto batch = manager.StartBatch(LimitFor(kSites, 5));
    if (manager.RunBatch(batch.get())) return 1;
    SASM::StoreFailure failure;
    if (!manager.TakeWriteFailure(&failure) || manager.TakeWriteFailure()) return 2;
    if (failure.folder != blocked || failure.error != EACCES) return 3;
    // The failed site shows what its file holds.
    if (manager.GetSetting("klimit", "c.test")->mData.number != 100.0) return 4;
    return batch->succeeded().size() == kSites.size() - 1 ? 0 : 5;
  });
  ASSERT_EQ(outcome.exit_code, 0) << outcome.error_text;
  store.Close();
  for (const std::string& site : kSites) {
    EXPECT_EQ(store.manager().GetSetting("klimit", site.c_str())->mData.number,
              site == "c.test" ? 100.0 : 5.0)
        << site;
  }
}

TEST_F(BatchFailureTest, ASiteWhoseStorageStaysKeepsItsSettingsAndListing) {
  SettingsManager& manager = store.manager();
  // A folder nobody may change can neither be moved out nor emptied.
  const std::string stuck = store.SharedObjects() + "/AB7/b.test";
  const ChildOutcome outcome = RunInChild([&] {
    if (!BecomeUnprivileged() || chmod(stuck.c_str(), 0555) != 0) return 10;
    const auto batch =
        manager.StartRemovalBatch(Domains({"a.test", "b.test"}), BatchKind::kRemoveSites);
    if (manager.RunBatch(batch.get())) return 1;
    SASM::StoreFailure failure;
    if (!manager.TakeRemovalFailure(&failure) || failure.site != "b.test") return 2;
    return Names(batch->succeeded()) == std::vector<std::string>{"a.test"} ? 0 : 3;
  });
  ASSERT_EQ(outcome.exit_code, 0) << outcome.error_text;
  store.Close();
  EXPECT_EQ(DomainNames(store.manager()),
            (std::vector<std::string>{"b.test", "c.test", "d.test", "e.test"}));
  EXPECT_TRUE(PathExists(store.SiteFile("b.test")));
  EXPECT_FALSE(PathExists(store.SiteDirectory("a.test")));
}

}  // namespace
