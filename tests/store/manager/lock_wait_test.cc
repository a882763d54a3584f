// A change while another panel holds the store waits for it in slices,
// running the caller's turn between them, and gives up after the wait
// limit: nothing is written, the refusal is told once, and the rest of
// the same change is given up with it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/manager/settings_batch.h"
#include "tests/store/manager/temp_store.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// Another panel's hold on the lock: an open file of its own, locked.
class OtherPanel {
 public:
  explicit OtherPanel(const std::string& system_directory)
      : mFd(open((system_directory + "/panel.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    mHeld = mFd >= 0 && flock(mFd, LOCK_EX | LOCK_NB) == 0;
  }
  ~OtherPanel() { Release(); }
  bool held() const { return mHeld; }
  void Release() {
    if (mFd >= 0) close(mFd);
    mFd = -1;
  }

 private:
  int mFd;
  bool mHeld = false;
};

struct Turns {
  int waiting = 0;
  int ended = 0;
};

TEST(LockWaitTest, AChangeGivesUpOnAnotherPanelAfterTheWait) {
  TempStore store;
  WriteStoreWithSites(store, {"a.test", "b.test"});
  SettingsManager& manager = store.manager();
  ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
  Turns turns;
  manager.SetPanelLockWait(0.2,
                           [&turns](bool waiting) { ++(waiting ? turns.waiting : turns.ended); });
  const Bytes before = ReadFile(store.SiteFile("a.test"));
  const Bytes master_before = ReadFile(store.MasterFile());
  OtherPanel other(store.SystemDirectory());
  ASSERT_TRUE(other.held());

  const auto limit = Number("klimit", 5.0);
  EXPECT_FALSE(manager.SetSetting(&limit, "klimit", "a.test"));
  EXPECT_GT(turns.waiting, 1);
  EXPECT_EQ(turns.ended, 1);
  // The rest of the same change gives up at once: no half-made change.
  const auto always = Boolean("defaultalways", true);
  EXPECT_FALSE(manager.SetSetting(&always, "defaultalways", Master()));
  EXPECT_EQ(turns.ended, 1);
  EXPECT_TRUE(manager.TakeLockRefused());
  EXPECT_FALSE(manager.TakeLockRefused());
  EXPECT_TRUE(manager.TakeWriteFailure());
  EXPECT_EQ(manager.GetSetting("klimit", "a.test")->mData.number, 100.0);

  // A batch waits anew, and gives up without touching a site.
  const auto batch = manager.StartBatch(manager.SiteDomains(), {Number("klimit", 7.0)});
  EXPECT_FALSE(manager.RunBatch(batch.get()));
  EXPECT_TRUE(batch->finished());
  EXPECT_TRUE(batch->succeeded().empty());
  EXPECT_EQ(turns.ended, 2);
  EXPECT_TRUE(manager.TakeLockRefused());
  EXPECT_EQ(manager.GetSetting("klimit", "b.test")->mData.number, 100.0);
  EXPECT_EQ(ReadFile(store.SiteFile("a.test")), before);
  EXPECT_EQ(ReadFile(store.MasterFile()), master_before);
}

TEST(LockWaitTest, AChangeGoesOnOnceTheOtherPanelLetsGo) {
  TempStore store;
  WriteStoreWithSites(store, {"a.test"});
  SettingsManager& manager = store.manager();
  ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
  OtherPanel other(store.SystemDirectory());
  ASSERT_TRUE(other.held());
  int turns = 0;
  // A long limit: the other panel lets go at the third turn.
  manager.SetPanelLockWait(600, [&](bool waiting) {
    if (waiting && ++turns == 3) other.Release();
  });
  const auto limit = Number("klimit", 5.0);
  EXPECT_TRUE(manager.SetSetting(&limit, "klimit", "a.test"));
  EXPECT_GE(turns, 3);
  EXPECT_FALSE(manager.TakeLockRefused());
  store.Close();
  EXPECT_EQ(store.manager().GetSetting("klimit", "a.test")->mData.number, 5.0);
}

// A write of loading (a site's first use leaves its empty file) that gave
// up is no change of the user's: the next change waits for the store anew.
TEST(LockWaitTest, ALoadingWriteGivenUpLeavesTheNextChangeToWait) {
  TempStore store;
  WriteStoreWithSites(store, {"a.test"});
  SettingsManager& manager = store.manager();
  manager.SetPanelLockWait(0.1, nullptr);
  {
    OtherPanel other(store.SystemDirectory());
    ASSERT_TRUE(other.held());
    EXPECT_EQ(manager.GetSetting("klimit", "new.test"), nullptr);
  }
  const auto limit = Number("klimit", 5.0);
  EXPECT_TRUE(manager.SetSetting(&limit, "klimit", "a.test"));
  EXPECT_FALSE(manager.TakeLockRefused());
  EXPECT_FALSE(manager.TakeWriteFailure());
}

}  // namespace
