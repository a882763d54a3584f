// Runs code in a forked child, for tests that change the process's
// identity, limits or environment, or that need caches the test process
// has not filled yet.
#ifndef ZINTAR_TESTS_SUPPORT_CHILD_PROCESS_H_
#define ZINTAR_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/resource.h>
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

// The same with no file of the child growing beyond `bytes`, and SIGXFSZ
// ignored as the program does, so that a write past the limit fails short
// instead of ending the child. Exit status 2: the limit could not be set.
ChildOutcome RunUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& body);

// Starts `body` in a forked child that runs alongside the caller, its
// result the child's exit status; for races between processes.
pid_t StartChild(const std::function<int()>& body);
// Waits for a child of StartChild; its exit status, -1 when it did not
// exit normally.
int WaitForChild(pid_t pid);

// The unprivileged user "nobody". Root ignores permission bits: a test
// that needs an access to be refused makes this user own the files and
// acts as it in a child.
uid_t NobodyId();

// Drops every group and switches real, effective and saved ids to `id`.
// Only root can; false when that fails.
bool BecomeUser(uid_t id);

// The user a test acts as where permission bits must hold: nobody for
// root, which ignores them; any other user, bound by them already, itself.
uid_t UnprivilegedId();
// Becomes UnprivilegedId(): root as BecomeUser does, any other user has
// nothing to do. False when that fails.
bool BecomeUnprivileged();

// Makes `id` the owner and group of `root` and of everything below it,
// links themselves rather than what they point to. False on any failure.
// For a user who is not root, only its own id can be given (the groups
// stay): GiveTreeTo(root, UnprivilegedId()) holds for any builder.
bool GiveTreeTo(const std::string& root, uid_t id);

// Runs `body` in a child that acts as UnprivilegedId() (root is not held
// to a process limit) under a limit of one process, so that no thread can
// start; its result is the child's exit code (10 and 11: the child could
// not become that user or set the limit).
ChildOutcome RunUnderProcessLimit(const std::function<int()>& body);

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_CHILD_PROCESS_H_
