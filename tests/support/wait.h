// Waiting for something another process or the kernel does: poll for the
// condition with a deadline rather than sleep a fixed time, which is too
// short on a loaded machine and too long everywhere else.
#ifndef ZINTAR_TESTS_SUPPORT_WAIT_H_
#define ZINTAR_TESTS_SUPPORT_WAIT_H_

#include <chrono>
#include <functional>
#include <string>

namespace test_support {

// Polls `condition` every millisecond until it holds or `deadline` has
// passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Waits until a file changed now gets a later modification time than
// `path` has. File times follow the kernel's coarse clock, which ticks
// only every few milliseconds: two writes within one tick look alike to
// anything that compares times. False when `path` cannot be read or the
// clock did not move in time.
bool WaitForFileClockToPass(const std::string& path);

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_WAIT_H_
