// Runs the current test once more, in a fresh process of this program, for
// a scenario that needs another user or an environment the toolkit reads
// only at its start.
#ifndef ZINTAR_TESTS_APP_RUN_THIS_TEST_AGAIN_H_
#define ZINTAR_TESTS_APP_RUN_THIS_TEST_AGAIN_H_

#include <functional>

#include "tests/support/child_process.h"

namespace test_support {

// `prepare` runs in the child just before this program starts again with
// only the current test selected; false ends the child with status 100.
// The child reads nothing below the build or source tree, so that a user
// without access to them (a tree under /root) can run it: the program is
// started through /proc/self/exe, and the display's cookie and the leak
// checker's suppressions, read at exit, are copied where anyone can read
// them.
ChildOutcome RunThisTestAgain(const std::function<bool()>& prepare);

}  // namespace test_support

#endif  // ZINTAR_TESTS_APP_RUN_THIS_TEST_AGAIN_H_
