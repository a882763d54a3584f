// The player rewriting a settings file, from a child process: it writes
// the new bytes to a file of its own beside the old one and renames that
// over it, a moment after the start. Meanwhile the file is as the test
// left it: missing, empty or half written.
#ifndef ZINTAR_TESTS_SUPPORT_PLAYER_REWRITE_H_
#define ZINTAR_TESTS_SUPPORT_PLAYER_REWRITE_H_

#include <sys/types.h>

#include <chrono>
#include <string>

#include "tests/support/settings_file_encoder.h"

namespace test_support {

class PlayerRewrite {
 public:
  // Starts the player on `path`; the new file takes its place `delay`
  // after the start.
  PlayerRewrite(const std::string& path, const Bytes& bytes, std::chrono::milliseconds delay);
  ~PlayerRewrite();
  PlayerRewrite(const PlayerRewrite&) = delete;
  PlayerRewrite& operator=(const PlayerRewrite&) = delete;

  // Waits for the player to end; true when it wrote the whole file and
  // renamed it into place.
  bool Finished();

 private:
  pid_t mPid;
};

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_PLAYER_REWRITE_H_
