// A settings file that cannot be read for a passing reason (here: no free
// descriptor) is no damaged file: it is never set aside nor written over,
// and its site stays registered.
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// While it lives, about `free` more descriptors can be opened (the lowest
// free one counts as the first); then the limit goes back.
class FewFreeDescriptors {
 public:
  explicit FewFreeDescriptors(int free) {
    getrlimit(RLIMIT_NOFILE, &mSaved);
    const int lowest = dup(STDERR_FILENO);
    close(lowest);
    const rlimit limit = {static_cast<rlim_t>(lowest + free), mSaved.rlim_max};
    mSet = lowest >= 0 && setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }
  ~FewFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &mSaved); }
  bool set() const { return mSet; }

 private:
  rlimit mSaved;
  bool mSet = false;
};

// The player's own rewrite of a site, which the panel then changes; the
// panel's descriptors run out at one step or another of that write. None
// of them may cost the player's file, nor the site's registration.
TEST(TransientErrorTest, AWriteShortOfDescriptorsKeepsThePlayersFile) {
  SiteFileValues player_values;
  player_values.allow = true;
  player_values.klimit = 55.0;
  const Bytes player = SiteFileBytes("a.test", player_values);
  for (int free = 0; free <= 4; ++free) {
    SCOPED_TRACE(free);
    TempStore store;
    WriteStoreWithSites(store, {"a.test"});
    const std::string site_file = store.SiteFile("a.test");
    const ChildOutcome outcome = RunInChild([&] {
      SettingsManager& manager = store.manager();
      if (manager.GetSetting("klimit", "a.test") == nullptr) return 10;
      WriteFile(site_file + ".player", player);
      if (rename((site_file + ".player").c_str(), site_file.c_str()) != 0) return 11;
      const auto limit = Number("klimit", 10.0);
      bool written;
      {
        const FewFreeDescriptors few(free);
        if (!few.set()) return 12;
        written = manager.SetSetting(&limit, "klimit", "a.test");
      }
      // A write that did not happen is reported like any failed one.
      if (manager.TakeWriteFailure() == written) return 13;
      return written ? 1 : 0;
    });
    ASSERT_TRUE(outcome.exit_code == 0 || outcome.exit_code == 1) << outcome.error_text;
    const bool written = outcome.exit_code == 1;
    EXPECT_TRUE(SetAsideFiles(store.SiteDirectory("a.test")).empty());
    if (!written) {
      EXPECT_EQ(ReadFile(site_file), player);
    }

    testing::internal::CaptureStderr();
    SettingsManager& reloaded = store.manager();
    EXPECT_EQ(DomainNames(reloaded), std::vector<std::string>{"a.test"});
    const SASM::SettingDataItem* klimit = reloaded.GetSetting("klimit", "a.test");
    const SASM::SettingDataItem* allow = reloaded.GetSetting("allow", "a.test");
    testing::internal::GetCapturedStderr();
    ASSERT_NE(klimit, nullptr);
    ASSERT_NE(allow, nullptr);
    EXPECT_EQ(klimit->mData.number, written ? 10.0 : 55.0);
    EXPECT_TRUE(allow->mData.boolean);
  }
}

// Loading a site short of descriptors shows its defaults for now and
// writes nothing over its file.
TEST(TransientErrorTest, ALoadShortOfDescriptorsWritesNothing) {
  for (int free = 0; free <= 2; ++free) {
    SCOPED_TRACE(free);
    TempStore store;
    WriteStoreWithSites(store, {"a.test"});
    const Bytes site = ReadFile(store.SiteFile("a.test"));
    const ChildOutcome outcome = RunInChild([&] {
      SettingsManager& manager = store.manager();
      const FewFreeDescriptors few(free);
      if (!few.set()) return 12;
      return manager.GetSetting("klimit", "a.test") != nullptr ? 1 : 0;
    });
    ASSERT_TRUE(outcome.exit_code == 0 || outcome.exit_code == 1) << outcome.error_text;
    EXPECT_EQ(ReadFile(store.SiteFile("a.test")), site);
    EXPECT_TRUE(SetAsideFiles(store.SiteDirectory("a.test")).empty());
    EXPECT_EQ(DomainNames(store.manager()), std::vector<std::string>{"a.test"});
  }
}

}  // namespace
