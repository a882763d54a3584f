// A long session: many writes that merge with the player's rewrites must
// not keep every replaced map until the end.
#include <malloc.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <string>

#include "store/manager/settings_manager.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

#ifdef ZINTAR_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

using namespace test_support;

namespace {

// The bytes the heap holds now, from the allocator in use.
size_t HeapInUse() {
#ifdef ZINTAR_ADDRESS_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The player writing the master again as it is: a new file renamed over
// it, so that the panel's next write finds it changed and merges.
void PlayerRewritesTheMaster(const TempStore& store) {
  const std::string fresh = store.MasterFile() + ".player";
  WriteFile(fresh, ReadFile(store.MasterFile()));
  ASSERT_EQ(rename(fresh.c_str(), store.MasterFile().c_str()), 0);
}

TEST(LongSessionTest, ThreeHundredMergedWritesKeepTheHeapWithinABound) {
  TempStore store;
  SASM::SettingsManager& manager = store.manager();
  // A master of about 100 KB in memory, as a store with many sites has.
  constexpr size_t kNoteBytes = 100 * 1024;
  const auto note = Text("note", std::string(kNoteBytes, 'n'));
  ASSERT_TRUE(manager.SetSetting(&note, "note", Master()));

  const auto merged_write = [&](int round) {
    PlayerRewritesTheMaster(store);
    const auto limit = Number("defaultklimit", round % 2 == 0 ? 10.0 : 100.0);
    ASSERT_TRUE(manager.SetSetting(&limit, "defaultklimit", Master()));
    // What the panel does once a change is shown.
    manager.ReleaseRetiredSettings();
  };
  for (int round = 0; round < 10; ++round) merged_write(round);
  const size_t before = HeapInUse();
  for (int round = 0; round < 300; ++round) merged_write(round);
  const size_t after = HeapInUse();
  // Keeping every replaced map would add some 30 MB; a few maps' worth of
  // slack is allowed for the allocator's own bookkeeping.
  EXPECT_LT(after, before + 4 * kNoteBytes + (64 << 10))
      << "from " << before << " to " << after << " bytes";
}

}  // namespace
