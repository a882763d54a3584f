#include "store/manager/panel_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "platform/new_files.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

bool Lock(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

PanelLock::~PanelLock() {
  if (mFd >= 0) close(mFd);
}

bool PanelLock::Open(const char* system_directory) {
  if (mFd >= 0) return true;
  // Made in the system folder reached from the store's base without
  // following a link below it, as every write reaches it.
  const std::string path = system_directory;
  const std::string tail = std::string("/") + layout::kSystemDirectory;
  if (path.size() <= tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  Descriptor file = OpenOrMakeFileIn(path.substr(0, path.size() - tail.size()).c_str(),
                                     layout::kSystemDirectory, layout::kPanelLockFileName);
  if (!file.valid()) return false;
  // Kept open for the rest of the run: the lock belongs to this open file.
  mFd = dup(file.get());
  return mFd >= 0;
}

void PanelLock::SetWait(double limit_seconds, WaitTurn turn) {
  mWaitLimit = limit_seconds;
  mWaitTurn = std::move(turn);
}

bool PanelLock::Acquire(const char* system_directory) {
  if (mDepth > 0) {
    ++mDepth;
    return true;
  }
  if (mGivenUp) return false;
  mLocked = false;
  if (Open(system_directory)) {
    mLocked = Lock(mFd, LOCK_EX | LOCK_NB);
    // Held by another panel: waited for in slices, never in one blocking
    // call, so that the thread (the panel's main loop) goes on meanwhile.
    if (!mLocked && errno == EWOULDBLOCK) {
      using Clock = std::chrono::steady_clock;
      const Clock::time_point deadline =
          Clock::now() +
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(mWaitLimit));
      bool busy = true;
      while (busy && Clock::now() < deadline) {
        if (mWaitTurn) mWaitTurn(true);
        std::this_thread::sleep_for(std::chrono::duration<double>(kWaitSlice));
        mLocked = Lock(mFd, LOCK_EX | LOCK_NB);
        busy = !mLocked && errno == EWOULDBLOCK;
      }
      if (mWaitTurn) mWaitTurn(false);
      if (busy) {
        fprintf(stderr,
                "SMSettingsManager: Another panel holds the store; the change is given up\n");
        mGivenUp = true;
        return false;
      }
    }
  }
  ++mDepth;
  return true;
}

bool PanelLock::TryAcquire(const char* system_directory) {
  if (mDepth > 0) {
    ++mDepth;
    return true;
  }
  if (Open(system_directory)) {
    if (!Lock(mFd, LOCK_EX | LOCK_NB)) {
      // Held by another panel; any other failure means no locking here.
      if (errno == EWOULDBLOCK) return false;
    } else {
      mLocked = true;
    }
  }
  ++mDepth;
  return true;
}

void PanelLock::Release() {
  if (mDepth == 0 || --mDepth > 0) return;
  if (mLocked) Lock(mFd, LOCK_UN);
  mLocked = false;
}

}  // namespace SASM
