// The advisory lock that keeps two panels from interleaving their
// read-merge-write of a settings file. The player takes no lock, so a
// write also checks the file again right before it replaces it.
#ifndef ZINTAR_STORE_MANAGER_PANEL_LOCK_H_
#define ZINTAR_STORE_MANAGER_PANEL_LOCK_H_

#include <functional>

namespace SASM {

// flock on a lock file of its own in the system folder, never on a
// settings file, which the player replaces. Taken for the length of one
// write (or sweep, or batch); nested holds within the process count up and
// down.
class PanelLock {
 public:
  // What the thread does between its tries while another panel holds the
  // lock: called with true before each pause of about kWaitSlice seconds,
  // and once with false when the wait is over. The panel keeps its window
  // alive there.
  using WaitTurn = std::function<void(bool waiting)>;
  static constexpr double kWaitSlice = 0.02;
  // How long a change waits for another panel, unless told otherwise.
  static constexpr double kDefaultWaitLimit = 30.0;

  PanelLock() = default;
  ~PanelLock();
  PanelLock(const PanelLock&) = delete;
  PanelLock& operator=(const PanelLock&) = delete;

  // How Acquire waits: for at most `limit_seconds`, with `turn` (may be
  // empty) between its tries.
  void SetWait(double limit_seconds, WaitTurn turn);

  // Takes the lock on the lock file in `system_directory`, made when
  // missing, waiting in slices while another panel holds it (see
  // SetWait). False when the other panel held it for the whole wait:
  // then nothing may be written, and every later Acquire gives up at once
  // too, until ForgetGivenUp, so that the rest of the change is given up
  // with it (never half of a change written). Where the
  // lock cannot be had at all (a folder that cannot be written, a file
  // system without locks) the write goes on without it: the re-check
  // before the rename still holds for the player's writes.
  bool Acquire(const char* system_directory);
  // True when an Acquire gave up on another panel since ForgetGivenUp.
  bool GivenUp() const { return mGivenUp; }
  void ForgetGivenUp() { mGivenUp = false; }
  // Takes the lock only when no other panel holds it; false otherwise.
  bool TryAcquire(const char* system_directory);
  void Release();
  // True while this process holds the lock itself (not merely goes on
  // without one).
  bool Held() const { return mLocked; }

 private:
  bool Open(const char* system_directory);

  int mFd = -1;
  int mDepth = 0;
  bool mLocked = false;
  bool mGivenUp = false;
  double mWaitLimit = kDefaultWaitLimit;
  WaitTurn mWaitTurn;
};

// Holds `lock` for the length of a scope, unless another panel kept it
// (granted() false).
class PanelLockScope {
 public:
  PanelLockScope(PanelLock* lock, const char* system_directory)
      : mLock(lock), mGranted(lock->Acquire(system_directory)) {}
  ~PanelLockScope() {
    if (mGranted) mLock->Release();
  }
  PanelLockScope(const PanelLockScope&) = delete;
  PanelLockScope& operator=(const PanelLockScope&) = delete;
  bool granted() const { return mGranted; }

 private:
  PanelLock* mLock;
  bool mGranted;
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_PANEL_LOCK_H_
