/*
 * Polls a condition against the steady clock, which changes of the system time do not move. The
 * file clock wait is built on the same loop.
 */
#include "tests/support/wait.h"

#include <sys/stat.h>
#include <time.h>

#include <thread>

namespace test_support {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  // Tested before the deadline, so the condition runs at least once even with a deadline of zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

namespace {

long long Nanoseconds(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

bool WaitForFileClockToPass(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  const long long changed = Nanoseconds(status.st_mtim);
  return WaitUntil([changed] {
    timespec now;
    // Strictly later, since an equal time would still look alike.
    return clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && Nanoseconds(now) > changed;
  });
}

}  // namespace test_support
