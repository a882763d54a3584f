// A session bus that accepts and never answers, for the tests of what the
// panel does when its bus does not answer.
#ifndef ZINTAR_TESTS_SUPPORT_DEAF_BUS_H_
#define ZINTAR_TESTS_SUPPORT_DEAF_BUS_H_

#include <string>

namespace test_support {

// Listens on the Unix socket `path` and never accepts: the kernel
// completes connections up to the backlog, and nobody answers them. The
// listening descriptor (close it when done), or -1.
int ListenWithoutAnswering(const std::string& path);

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_DEAF_BUS_H_
