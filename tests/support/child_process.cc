/*
 * Runs test bodies in forked children and reports how they ended. RunInChild also collects the
 * child's standard error through a pipe, and both limit runners go through it, so their limits
 * bind the child alone. The ownership helpers ready files for a child without root.
 */
#include "tests/support/child_process.h"

#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace test_support {

pid_t StartChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int WaitForChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

ChildOutcome RunInChild(const std::function<int()>& body) {
  ChildOutcome outcome{-1, ""};
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "pipe failed";
    return outcome;
  }
  // Nothing buffered may be written twice, once by each process.
  fflush(stdout);
  fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[1]);
    const int result = body();
    fflush(stderr);
    _exit(result);
  }
  // The read loop below ends only once every write end is closed, so the parent's copy must go
  // first.
  close(pipe_ends[1]);
  if (child < 0) {
    close(pipe_ends[0]);
    ADD_FAILURE() << "fork failed";
    return outcome;
  }
  char buffer[512];
  // Draining precedes waitpid: a child blocked on a full pipe would never exit while the parent
  // waited.
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    outcome.error_text.append(buffer, static_cast<size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    // Only the low eight bits survive: a body returning -1 reads as 255, unlike an abnormal end.
    outcome.exit_code = WEXITSTATUS(status);
  }
  return outcome;
}

ChildOutcome RunUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
  return RunInChild([bytes, &body] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return body();
  });
}

uid_t NobodyId() {
  const struct passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

bool BecomeUser(uid_t id) {
  // Groups go first, since without root's user id the process could no longer change them.
  return setgroups(0, nullptr) == 0 && setresgid(id, id, id) == 0 && setresuid(id, id, id) == 0;
}

uid_t UnprivilegedId() { return geteuid() == 0 ? NobodyId() : geteuid(); }

bool BecomeUnprivileged() { return geteuid() != 0 || BecomeUser(NobodyId()); }

ChildOutcome RunUnderProcessLimit(const std::function<int()>& body) {
  return RunInChild([&body] {
    if (!BecomeUnprivileged()) return 10;
    const rlimit one = {1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) return 11;
    return body();
  });
}

namespace {

// nftw hands its callback no caller data, so GiveTreeTo passes the ids through these.
uid_t g_new_owner = 0;
gid_t g_new_group = 0;

int GiveEntry(const char* path, const struct stat*, int, struct FTW*) {
  // A failed lchown's -1 stops the walk and becomes nftw's result.
  return lchown(path, g_new_owner, g_new_group);
}

}  // namespace

bool GiveTreeTo(const std::string& root, uid_t id) {
  g_new_owner = id;
  g_new_group = geteuid() == 0 ? static_cast<gid_t>(id) : static_cast<gid_t>(-1);
  return nftw(root.c_str(), GiveEntry, 16, FTW_PHYS) == 0;
}

}  // namespace test_support
