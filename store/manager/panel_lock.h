// The advisory lock that keeps two panels from interleaving their
// read-merge-write of a settings file. The player takes no lock, so a
// write also checks the file again right before it replaces it.
#ifndef ZINTAR_STORE_MANAGER_PANEL_LOCK_H_
#define ZINTAR_STORE_MANAGER_PANEL_LOCK_H_

namespace SASM {

// flock on a lock file of its own in the system folder, never on a
// settings file, which the player replaces. Taken for the length of one
// write (or sweep); nested holds within the process count up and down.
class PanelLock {
 public:
  PanelLock() = default;
  ~PanelLock();
  PanelLock(const PanelLock&) = delete;
  PanelLock& operator=(const PanelLock&) = delete;

  // Waits for the lock on the lock file in `system_directory`, made when
  // missing. Where it cannot be had (a folder that cannot be written, a
  // file system without locks) the write goes on without it: the re-check
  // before the rename still holds for the player's writes.
  void Acquire(const char* system_directory);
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
};

// Holds `lock` for the length of a scope.
class PanelLockScope {
 public:
  PanelLockScope(PanelLock* lock, const char* system_directory) : mLock(lock) {
    mLock->Acquire(system_directory);
  }
  ~PanelLockScope() { mLock->Release(); }
  PanelLockScope(const PanelLockScope&) = delete;
  PanelLockScope& operator=(const PanelLockScope&) = delete;

 private:
  PanelLock* mLock;
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_PANEL_LOCK_H_
