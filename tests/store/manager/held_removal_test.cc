// Removals held in the panel's holding folders: out of the player's sight
// at once, put back byte for byte by their undo (a site the player made
// again meanwhile is kept as the player made it), deleted for good in the
// background otherwise; and a start after a kill at any moment of a
// removal finds a registry that agrees with the folders.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/manager/held_removal.h"
#include "store/manager/holding_area.h"
#include "store/manager/settings_batch.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"

using SASM::BatchKind;
using SASM::SettingsBatch;
using SASM::SettingsManager;
using namespace test_support;

namespace {

std::vector<SASM::SimpleString> Domains(const std::vector<std::string>& names) {
  std::vector<SASM::SimpleString> domains;
  for (const std::string& name : names) domains.emplace_back(name.c_str());
  return domains;
}

std::vector<std::string> Sites(size_t count) {
  std::vector<std::string> sites;
  for (size_t i = 0; i < count; ++i) sites.push_back("site" + std::to_string(i) + ".test");
  return sites;
}

// The sites registered in this order, each with local storage below the
// root "AB7"; a second root "ZQ2" and an asset cache.
void MakeStore(TempStore& store, const std::vector<std::string>& sites) {
  WriteStoreWithSites(store, sites);
  for (const std::string& site : sites) {
    MakeDirs(store.SharedObjects() + "/AB7/" + site + "/movie");
    WriteFile(store.SharedObjects() + "/AB7/" + site + "/movie/data.sol", "data of " + site);
  }
  MakeDirs(store.SharedObjects() + "/ZQ2/other.test");
  WriteFile(store.SharedObjects() + "/ZQ2/other.test/x.sol", std::string("other"));
  MakeDirs(store.AssetCache() + "/part");
  WriteFile(store.AssetCache() + "/part/asset.bin", std::string("asset"));
}

bool Held(const std::string& path) {
  return path.find(SASM::kHoldingDirectory) != std::string::npos;
}

// Every file and folder of the store and the asset cache with its bytes,
// but the holding folders and the lock.
std::map<std::string, Bytes> Contents(const TempStore& store) {
  std::map<std::string, Bytes> contents;
  for (const std::string& path : store.Tree()) {
    if (Held(path) || path.find("panel.lock") != std::string::npos) continue;
    struct stat status;
    const std::string full = store.dir().Path(path);
    contents[path] =
        lstat(full.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? ReadFile(full) : Bytes();
  }
  return contents;
}

// What the holding folders still hold, relative to them.
std::vector<std::string> LeftInHolding(const TempStore& store) {
  std::vector<std::string> left;
  for (const std::string& path : store.Tree()) {
    if (!Held(path)) continue;
    struct stat status;
    if (lstat(store.dir().Path(path).c_str(), &status) == 0 && !S_ISDIR(status.st_mode) &&
        path.find(SASM::kHoldingOwnerLock) == std::string::npos) {
      left.push_back(path);
    }
  }
  return left;
}

// The registry as the master file holds it.
std::vector<std::string> RegistryOnDisk(const TempStore& store, SettingsManager& manager) {
  std::vector<std::string> names;
  SASM::SettingsMap* master =
      manager.GetNewSettingsDataFromFile(store.MasterFile().c_str(), nullptr);
  if (master == nullptr) return names;
  auto registry = master->find("domains");
  if (registry != master->end() && registry->mValue.mType == SASM::kSettingsDataTypeArray) {
    names = SASM::NamesOf(*registry->mValue.mData.array);
  }
  delete master;
  return names;
}

struct Removal {
  const char* what;
  std::function<std::unique_ptr<SettingsBatch>(SettingsManager&)> start;
  std::vector<std::string> gone;  // store paths below the base that must be gone meanwhile
};

std::unique_ptr<SASM::HeldRemoval> RunRemoval(SettingsManager& manager, const Removal& removal) {
  const auto batch = removal.start(manager);
  EXPECT_TRUE(manager.RunBatch(batch.get()));
  std::unique_ptr<SASM::HeldRemoval> held = batch->TakeHeld();
  if (held != nullptr && held->kind() == SASM::HeldRemoval::Kind::kEverything) {
    EXPECT_TRUE(manager.HoldAssetCache(held.get()));
  }
  return held;
}

const std::vector<std::string> kFive = {"a.test", "b.test", "c.test", "d.test", "e.test"};

const Removal kRemovals[] = {
    {"two sites",
     [](SettingsManager& m) {
       return m.StartRemovalBatch(Domains({"d.test", "b.test"}), BatchKind::kRemoveSites);
     },
     {"#SharedObjects/AB7/b.test", "#SharedObjects/AB7/d.test"}},
    {"storage of three sites",
     [](SettingsManager& m) {
       return m.StartRemovalBatch(Domains({"a.test", "c.test", "e.test"}),
                                  BatchKind::kRemoveStorage);
     },
     {"#SharedObjects/AB7/a.test", "#SharedObjects/AB7/e.test"}},
    {"delete all",
     [](SettingsManager& m) { return m.StartDeleteAll(); },
     {"#SharedObjects/AB7", "#SharedObjects/ZQ2"}},
};

TEST(HeldRemovalTest, UndoPutsBackEveryFileByteForByteAndTheSitesAtTheirPlaces) {
  for (const Removal& removal : kRemovals) {
    SCOPED_TRACE(removal.what);
    TempStore store;
    MakeStore(store, kFive);
    const auto before = Contents(store);
    SettingsManager& manager = store.manager();
    std::unique_ptr<SASM::HeldRemoval> held = RunRemoval(manager, removal);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->held());
    for (const std::string& path : removal.gone) {
      EXPECT_FALSE(PathExists(store.Base() + "/" + path)) << path;
    }
    // The folders the player lists never show a holding folder.
    for (const std::string& folder :
         {store.SystemDirectory(), store.SharedObjects(), store.SharedObjects() + "/AB7"}) {
      for (const std::string& name : DirectoryEntries(folder)) {
        EXPECT_EQ(name.find(SASM::kHoldingDirectory), std::string::npos) << folder;
      }
    }
    const SASM::RemovalUndo undo = manager.UndoRemoval(std::move(held));
    EXPECT_TRUE(undo.not_restored.empty());
    EXPECT_EQ(DomainNames(manager), kFive);
    manager.WaitForHeldRemovals();
    // The master file is written afresh; what it holds is compared through
    // the registry, read back below.
    auto after = Contents(store);
    auto expected = before;
    const std::string master = store.MasterFile().substr(store.dir().Path("").size());
    after.erase(master);
    expected.erase(master);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(LeftInHolding(store), std::vector<std::string>());
    store.Close();
    EXPECT_EQ(DomainNames(store.manager()), kFive);
  }
}

TEST(HeldRemovalTest, NotUndoneTheHeldTreesAreDeletedInTheBackground) {
  for (const Removal& removal : kRemovals) {
    SCOPED_TRACE(removal.what);
    TempStore store;
    MakeStore(store, kFive);
    SettingsManager& manager = store.manager();
    { const auto held = RunRemoval(manager, removal); }
    manager.WaitForHeldRemovals();
    EXPECT_EQ(LeftInHolding(store), std::vector<std::string>());
    for (const std::string& path : removal.gone) {
      EXPECT_FALSE(PathExists(store.Base() + "/" + path)) << path;
    }
  }
}

// Under a process limit no deleting thread starts: what is held is still
// deleted for good, by the caller, and the panel goes on.
TEST(HeldRemovalTest, UnderAProcessLimitTheHeldTreesAreStillDeleted) {
  for (const Removal& removal : kRemovals) {
    SCOPED_TRACE(removal.what);
    TempStore store;
    MakeStore(store, kFive);
    ASSERT_TRUE(GiveTreeTo(store.dir().Path(""), UnprivilegedId()));
    SettingsManager& manager = store.manager();
    const ChildOutcome outcome = RunUnderProcessLimit([&] {
      { const auto held = RunRemoval(manager, removal); }
      manager.WaitForHeldRemovals();
      return 0;
    });
    ASSERT_EQ(outcome.exit_code, 0) << outcome.error_text;
    EXPECT_EQ(LeftInHolding(store), std::vector<std::string>());
    for (const std::string& path : removal.gone) {
      EXPECT_FALSE(PathExists(store.Base() + "/" + path)) << path;
    }
  }
}

TEST(HeldRemovalTest, ASiteThePlayerMadeAgainIsKeptAsThePlayerMadeIt) {
  // The two sites' removal, and delete all; the sites put back besides.
  const struct {
    const Removal* removal;
    size_t restored;
  } cases[] = {{&kRemovals[0], 1}, {&kRemovals[2], 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removal->what);
    TempStore store;
    MakeStore(store, kFive);
    SettingsManager& manager = store.manager();
    const Bytes old_file = ReadFile(store.SiteFile("d.test"));
    std::unique_ptr<SASM::HeldRemoval> held = RunRemoval(manager, *c.removal);
    ASSERT_NE(held, nullptr);
    // The player comes back to d.test: a new settings file and new storage.
    MakeDirs(store.SiteDirectory("d.test"));
    WriteFile(store.SiteFile("d.test"), std::string("own"));
    MakeDirs(store.SharedObjects() + "/AB7/d.test");
    WriteFile(store.SharedObjects() + "/AB7/d.test/new.sol", std::string("new"));
    const SASM::RemovalUndo undo = manager.UndoRemoval(std::move(held));
    EXPECT_EQ(undo.restored, c.restored);
    EXPECT_EQ(undo.not_restored, std::vector<std::string>{"d.test"});
    EXPECT_EQ(ReadFile(store.SiteFile("d.test")), Bytes({'o', 'w', 'n'}));
    EXPECT_EQ(ReadFile(store.SharedObjects() + "/AB7/d.test/new.sol"), Bytes({'n', 'e', 'w'}));
    EXPECT_FALSE(PathExists(store.SharedObjects() + "/AB7/d.test/movie"));
    EXPECT_TRUE(PathExists(store.SharedObjects() + "/AB7/b.test/movie/data.sol"));
    EXPECT_EQ(DomainNames(manager),
              (std::vector<std::string>{"a.test", "b.test", "c.test", "e.test"}));
    EXPECT_NE(ReadFile(store.SiteFile("d.test")), old_file);
    manager.WaitForHeldRemovals();
    EXPECT_EQ(LeftInHolding(store), std::vector<std::string>());
  }
}

// Where nothing can be held (here the holding folder's name is taken by a
// file), every removal deletes at once, as it always did, and offers no
// undo.
TEST(HeldRemovalTest, WhereNothingCanBeHeldTheRemovalDeletesAtOnce) {
  for (const Removal& removal : kRemovals) {
    SCOPED_TRACE(removal.what);
    TempStore store;
    MakeStore(store, kFive);
    WriteFile(store.Base() + "/" + SASM::kHoldingDirectory, std::string("a file"));
    SettingsManager& manager = store.manager();
    const auto batch = removal.start(manager);
    EXPECT_TRUE(manager.RunBatch(batch.get()));
    EXPECT_EQ(batch->TakeHeld(), nullptr);
    for (const std::string& path : removal.gone) {
      EXPECT_FALSE(PathExists(store.Base() + "/" + path)) << path;
    }
  }
}

// Delete all's progress counts the sites (their settings folders), not
// the entries of their storage, which goes in one step.
TEST(HeldRemovalTest, DeleteAllCountsSites) {
  TempStore store;
  MakeStore(store, kFive);
  for (const std::string& site : kFive) {
    for (int i = 0; i < 3; ++i) {
      WriteFile(store.SharedObjects() + "/AB7/" + site + "/extra" + std::to_string(i), "x");
    }
  }
  SettingsManager& manager = store.manager();
  const auto batch = manager.StartDeleteAll();
  EXPECT_EQ(batch->progress_total(), kFive.size());
  EXPECT_TRUE(manager.RunBatch(batch.get()));
  EXPECT_EQ(batch->progress_done(), kFive.size());
}

// Kills the panel's process at random moments of a removal of many sites
// and of delete all; the next start empties the holding folders and shows
// a registry whose every site has its settings folder.
TEST(HeldRemovalTest, AStartAfterAKillFindsRegistryAndFoldersAgreeing) {
  const std::vector<std::string> sites = Sites(300);
  std::mt19937 random(24);
  // About the length of either removal on a quick disk: most kills land
  // in the middle of one, some after it.
  constexpr unsigned kRemovalMicroseconds = 12000;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    const bool everything = round % 2 == 1;
    TempStore store;
    MakeStore(store, sites);
    store.Close();
    std::vector<std::string> some;
    for (size_t i = 0; i < sites.size(); i += 2) some.push_back(sites[i]);
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = StartChild([&] {
      SettingsManager& manager = store.manager();
      // The removal starts now: the kill comes within its length.
      if (write(started[1], "s", 1) != 1) return 1;
      const auto batch = everything
                             ? manager.StartDeleteAll()
                             : manager.StartRemovalBatch(Domains(some), BatchKind::kRemoveSites);
      manager.RunBatch(batch.get());
      // The undo offered until the kill.
      const auto held = batch->TakeHeld();
      pause();
      return 0;
    });
    char byte = 0;
    close(started[1]);
    const bool ran = read(started[0], &byte, 1) == 1;
    close(started[0]);
    if (ran)
      std::this_thread::sleep_for(std::chrono::microseconds(random() % kRemovalMicroseconds));
    kill(child, SIGKILL);
    WaitForChild(child);

    SettingsManager& manager = store.manager();
    manager.FinishKilledRemovals();
    manager.WaitForHeldRemovals();
    EXPECT_EQ(LeftInHolding(store), std::vector<std::string>());
    // On disk, not only in memory, where the load drops a site without a
    // settings file.
    for (const std::string& site : RegistryOnDisk(store, manager)) {
      EXPECT_TRUE(PathExists(store.SiteFile(site))) << site;
    }
    for (const std::string& site : DomainNames(manager)) {
      EXPECT_TRUE(PathExists(store.SiteFile(site))) << site;
    }
  }
}

}  // namespace
