// Reading a settings file's bytes: relative to an open folder, and how each
// failure to open counts (gone, damaged, or only not readable now).
#include "store/file/settings_file_input.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

using SASM::FileReadResult;
using namespace test_support;

namespace {

// The folder's descriptor is what is read through: moved away after it was
// opened, its file is still the one read, not what now lies at its path.
TEST(SettingsFileInputTest, ReadsRelativeToTheOpenFolder) {
  TempDir dir;
  MakeDirs(dir.Path("site"));
  WriteFile(dir.Path("site/settings.sol"), std::string("inside"));
  const int folder = open(dir.Path("site").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(0, rename(dir.Path("site").c_str(), dir.Path("moved").c_str()));
  MakeDirs(dir.Path("site"));
  WriteFile(dir.Path("site/settings.sol"), std::string("swapped in"));
  const SASM::SettingsFileBytes file =
      SASM::ReadSettingsFileBytesAt(folder, "settings.sol", "the/named/path");
  close(folder);
  ASSERT_EQ(file.result, FileReadResult::kRead);
  EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), "inside");
}

// Makes every open of a settings file (the reader's flags) fail with
// `error` in this process from now on. False when the filter cannot be
// installed.
bool FailSettingsFileOpens(int error) {
#if defined(__x86_64__)
  constexpr unsigned kReaderFlags = O_NONBLOCK | O_NOCTTY;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kReaderFlags),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kReaderFlags, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                              filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  (void)error;
  return false;
#endif
}

// A file that is there but whose open fails: only a lasting property of
// the file (permission) makes it unreadable, which the store sets aside;
// running out of descriptors or memory, an input error or an interrupted
// call only means it cannot be read now.
TEST(SettingsFileInputTest, EachOpenErrorCountsAsGoneDamagedOrNotNow) {
  const struct {
    int error;
    FileReadResult result;
  } cases[] = {
      {ENOENT, FileReadResult::kMissing},    {ENOTDIR, FileReadResult::kMissing},
      {EACCES, FileReadResult::kUnreadable}, {EPERM, FileReadResult::kUnreadable},
      {EMFILE, FileReadResult::kNotNow},     {ENFILE, FileReadResult::kNotNow},
      {ENOMEM, FileReadResult::kNotNow},     {EIO, FileReadResult::kNotNow},
      {EINTR, FileReadResult::kNotNow},
  };
  TempDir dir;
  const std::string path = dir.Path("settings.sol");
  WriteFile(path, std::string("good bytes"));
  for (const auto& failure : cases) {
    SCOPED_TRACE(strerror(failure.error));
    const ChildOutcome outcome = RunInChild([&path, &failure] {
      if (!FailSettingsFileOpens(failure.error)) return 77;
      return static_cast<int>(SASM::ReadSettingsFileBytes(path.c_str()).result);
    });
    if (outcome.exit_code == 77) GTEST_SKIP() << "no system call filter here";
    EXPECT_EQ(outcome.exit_code, static_cast<int>(failure.result));
    const std::string line =
        "SMSettingsManager: Unable to open " + path + ": " + strerror(failure.error) + "\n";
    EXPECT_EQ(outcome.error_text, failure.result == FileReadResult::kMissing ? "" : line);
  }
}

}  // namespace
