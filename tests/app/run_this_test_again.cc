/*
 * Starts this program again with a filter that selects only the running test. The parent first
 * copies the files the new process must read, while it still has access to them; the child then
 * sets the environment, calls `prepare` and replaces itself with the program.
 */
#include "tests/app/run_this_test_again.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace test_support {

ChildOutcome RunThisTestAgain(const std::function<bool()>& prepare) {
  // Null outside a running test, so call this only from within one.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  TempDir readable;
  // Others may enter and read, but not write.
  chmod(readable.path().c_str(), 0755);
  const auto copy_for_anyone = [&](const std::string& from, const char* name) {
    const std::string to = readable.Path(name);
    WriteFile(to, ReadFile(from));
    chmod(to.c_str(), 0644);
    return to;
  };
  std::string cookie;
  if (const char* authority = getenv("XAUTHORITY")) cookie = copy_for_anyone(authority, "cookie");
  std::string leak_options;
  if (const char* options = getenv("LSAN_OPTIONS")) {
    leak_options = options;
    const std::string key = "suppressions=";
    const size_t at = leak_options.find(key);
    if (at != std::string::npos) {
      const size_t from = at + key.size();
      // The path ends at a colon, a space or the end: "suppressions=/a/b:x=1" gives "/a/b", and
      // only that part is replaced.
      const size_t to = leak_options.find_first_of(": ", from);
      const size_t length = (to == std::string::npos ? leak_options.size() : to) - from;
      leak_options.replace(from, length,
                           copy_for_anyone(leak_options.substr(from, length), "suppressions"));
    }
  }
  return RunInChild([&] {
    if (!cookie.empty()) setenv("XAUTHORITY", cookie.c_str(), 1);
    if (!leak_options.empty()) setenv("LSAN_OPTIONS", leak_options.c_str(), 1);
    if (!prepare()) return 100;
    // Only the filter is passed on, not options such as --locale. `execl` returns only on failure,
    // hence 101.
    execl("/proc/self/exe", program_invocation_short_name, filter.c_str(),
          static_cast<char*>(nullptr));
    perror("execl");
    return 101;
  });
}

}  // namespace test_support
