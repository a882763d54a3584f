/*
 * Forks both panels and checks their exit statuses, and computes separately, without looking at
 * the store, the list of names that should remain.
 */
#include "tests/support/two_panels.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>

#include "tests/support/child_process.h"

namespace test_support {

const char* const kTwoPanels[2] = {"one", "two"};

void RunTwoPanelsAtOnce(const std::function<int(const char* who)>& panel) {
  // Both children start before the first wait; otherwise the panels would run one after the other.
  const pid_t first = StartChild([&panel] { return panel(kTwoPanels[0]); });
  const pid_t second = StartChild([&panel] { return panel(kTwoPanels[1]); });
  EXPECT_EQ(WaitForChild(first), 0) << "panel " << kTwoPanels[0];
  EXPECT_EQ(WaitForChild(second), 0) << "panel " << kTwoPanels[1];
}

std::vector<std::string> KeptByTwoPanels(int count,
                                         const std::function<std::string(const char*, int)>& name) {
  std::vector<std::string> kept;
  for (const char* who : kTwoPanels) {
    for (int i = 0; i < count; ++i) {
      // With a count of 4, entries 0 and 3 drop out and each panel keeps 1 and 2.
      if (!RemovedAgain(i)) kept.push_back(name(who, i));
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace test_support
