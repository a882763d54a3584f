// The skeleton of a race between two panels on one store: each runs in a
// forked child with a settings manager of its own, adds entries of its own
// and removes every third of them again, both at once; at the end the
// store lists every entry either kept, and none that either removed.
#ifndef ZINTAR_TESTS_SUPPORT_TWO_PANELS_H_
#define ZINTAR_TESTS_SUPPORT_TWO_PANELS_H_

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// The two panels' names, handed to each panel's part.
extern const char* const kTwoPanels[2];

// Whether a panel removes its entry `i` again after adding it.
inline bool RemovedAgain(int i) { return i % 3 == 0; }

// Runs `panel(who)` for both panels at once, each in a forked child; its
// result is the child's exit status (0: every edit succeeded). Fails the
// current test when a panel did not end with 0.
void RunTwoPanelsAtOnce(const std::function<int(const char* who)>& panel);

// What the store should list after both panels added their entries
// `name(who, 0)` to `name(who, count - 1)` and removed those RemovedAgain
// names: sorted.
std::vector<std::string> KeptByTwoPanels(int count,
                                         const std::function<std::string(const char*, int)>& name);

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_TWO_PANELS_H_
