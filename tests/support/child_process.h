// Runs code in a forked child, for tests that change the process's
// identity or environment, or that need caches the test process has not
// filled yet.
#ifndef ZINTAR_TESTS_PLATFORM_CHILD_PROCESS_H_
#define ZINTAR_TESTS_PLATFORM_CHILD_PROCESS_H_

#include <sys/types.h>

#include <functional>
#include <string>

namespace test_support {

struct ChildOutcome {
  int exit_code;           // -1 when the child did not exit normally
  std::string error_text;  // everything the child wrote to standard error
};

// `body` runs in the child with its standard error captured, and its
// result becomes the child's exit status. The child ends with _exit, so no
// exit handlers (nor the leak checker) run there. `body` reports through
// its result and standard error, never through test assertions, which a
// child cannot pass back.
ChildOutcome RunInChild(const std::function<int()>& body);

// Drops every group and switches real, effective and saved ids to `id`.
// Only root can; false when that fails.
bool BecomeUser(uid_t id);

}  // namespace test_support

#endif  // ZINTAR_TESTS_PLATFORM_CHILD_PROCESS_H_
