#include "tests/support/player_rewrite.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

namespace test_support {

PlayerRewrite::PlayerRewrite(const std::string& path, const Bytes& bytes,
                             std::chrono::milliseconds delay) {
  // Nothing buffered may be written twice, once by each process.
  fflush(nullptr);
  mPid = fork();
  if (mPid < 0) ADD_FAILURE() << "fork failed";
  if (mPid != 0) return;
  // The gap is what is simulated: for that long the file stays as the test
  // left it, and the panel meets it so.
  std::this_thread::sleep_for(delay);
  const std::string fresh = path + ".player";
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const bool written =
      fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) close(fd);
  _exit(written && rename(fresh.c_str(), path.c_str()) == 0 ? 0 : 1);
}

PlayerRewrite::~PlayerRewrite() { Finished(); }

bool PlayerRewrite::Finished() {
  if (mPid <= 0) return false;
  int status = 0;
  const bool ended = waitpid(mPid, &status, 0) == mPid;
  mPid = 0;
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace test_support
