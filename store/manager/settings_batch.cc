// A batch's own bookkeeping and its worker queue: the threads, the job
// slots they take in turn, and the tests' hold on them (see
// settings_batch.h). What each job does is in batch_steps.cc; the manager's
// functions that start and step batches are in batch_start.cc.
#include "store/manager/settings_batch.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "store/manager/held_removal.h"

namespace SASM {

namespace {

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

WorkerStart gStartWorker = StartThread;

// The tests' hold on the workers (SettingsBatch::HoldWorkers).
std::mutex g_hold_mutex;
std::condition_variable g_hold_changed;
bool g_workers_held = false;

void WaitWhileWorkersHeld() {
  std::unique_lock<std::mutex> lock(g_hold_mutex);
  g_hold_changed.wait(lock, [] { return !g_workers_held; });
}

}  // namespace

// --- The batch's own bookkeeping ---

SettingsBatch::~SettingsBatch() {
  StopWorkers();
  if (mLockHeld) mLock->Release();
}

std::unique_ptr<HeldRemoval> SettingsBatch::TakeHeld() {
  if (!mFinished || mHeld == nullptr || !mHeld->held()) return nullptr;
  if (!mHeld->moved_any() && mHeld->kind() != HeldRemoval::Kind::kEverything) {
    return nullptr;
  }
  return std::move(mHeld);
}

std::vector<SimpleString> SettingsBatch::succeeded() const {
  std::vector<SimpleString> names;
  names.reserve(mSucceeded.size());
  for (uint32_t index : mSucceeded) names.push_back(mNames[index]);
  return names;
}

void SetWorkerStartForTesting(WorkerStart start) {
  gStartWorker = start != nullptr ? start : StartThread;
}

void SettingsBatch::HoldWorkers(bool held) {
  {
    const std::lock_guard<std::mutex> lock(g_hold_mutex);
    g_workers_held = held;
  }
  g_hold_changed.notify_all();
}

void SettingsBatch::DropRepeatedSites() {
  // The first listing of each name, found while the names stay in place.
  std::unordered_map<std::string_view, size_t> first;
  std::vector<size_t> repeats;
  first.reserve(mNames.size());
  for (size_t i = 0; i < mNames.size(); ++i) {
    if (!first.emplace(mNames[i].mString, i).second) repeats.push_back(i);
  }
  if (repeats.empty()) return;
  std::vector<bool> repeated(mNames.size(), false);
  for (size_t i : repeats) {
    repeated[i] = true;
    // Its items follow the first listing's, as a second change of the
    // same site would.
    if (mItems.empty()) continue;
    std::vector<SettingDataItem>& kept = mItems[first.at(mNames[i].mString)];
    kept.insert(kept.end(), mItems[i].begin(), mItems[i].end());
  }
  first.clear();
  size_t kept = 0;
  for (size_t i = 0; i < mNames.size(); ++i) {
    if (repeated[i]) continue;
    if (kept != i) {
      mNames[kept] = mNames[i];
      if (!mItems.empty()) mItems[kept] = std::move(mItems[i]);
    }
    ++kept;
  }
  mNames.resize(kept);
  if (!mItems.empty()) mItems.resize(kept);
}

void SettingsBatch::StartWorkers(size_t threads, Work work) {
  mJobWork = work;
  threads = std::min(threads, mNames.size());
  mWorkers.reserve(threads);
  for (size_t i = 0; i < threads; ++i) {
    // Under a low process limit a thread may not start: the batch goes on
    // with the workers it has, or with none (see Queue).
    try {
      mWorkers.push_back(gStartWorker([this, work] {
        for (;;) {
          size_t index = 0;
          {
            std::unique_lock<std::mutex> lock(mMutex);
            mWork.wait(lock, [this] { return mStopping || mQueueHead < mQueue.size(); });
            if (mStopping) return;
            index = mQueue[mQueueHead++];
          }
          WaitWhileWorkersHeld();
          Job& job = JobOf(index);
          const Outcome outcome = work(job);
          job.image.reset();
          {
            const std::lock_guard<std::mutex> lock(mMutex);
            job.outcome.store(outcome, std::memory_order_release);
          }
          mDone.notify_all();
        }
      }));
    } catch (const std::system_error& error) {
      fprintf(stderr, "SMSettingsManager: A worker thread could not start: %s\n", error.what());
      break;
    }
  }
}

void SettingsBatch::Queue(size_t index) {
  if (mWorkers.empty()) {
    // No worker could start. A write or a site's removal goes the single
    // change's way; an entry of delete all, which has no such way, is
    // removed here by the step a worker would have run.
    Job& job = JobOf(index);
    const Outcome outcome =
        mKind == BatchKind::kDeleteAll ? mJobWork(job) : Outcome::kAsSingleChange;
    job.image.reset();
    job.outcome.store(outcome, std::memory_order_release);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    // Taken up to the end: the queue starts over rather than growing with
    // the sites.
    if (mQueueHead == mQueue.size()) {
      mQueue.clear();
      mQueueHead = 0;
    }
    mQueue.push_back(index);
  }
  mWork.notify_one();
}

void SettingsBatch::WaitFor(size_t index, double seconds) {
  std::unique_lock<std::mutex> lock(mMutex);
  mDone.wait_for(lock, std::chrono::duration<double>(seconds), [this, index] {
    return JobOf(index).outcome.load(std::memory_order_acquire) != Outcome::kPending;
  });
}

void SettingsBatch::StopWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
  }
  mWork.notify_all();
  for (std::thread& worker : mWorkers) worker.join();
  mWorkers.clear();
}

int SettingsBatch::AddFolder(Descriptor folder, const SimpleString& path) {
  mFolders.push_back(std::move(folder));
  mFolderPaths.push_back(path);
  return static_cast<int>(mFolders.size()) - 1;
}

}  // namespace SASM
