// A change of many sites at once, written by worker threads while the
// caller's thread stays free (the panel's main loop keeps running).
//
// The work is split three ways. The caller's thread makes the change in
// memory and the new file image of each site (SettingsManager::StartBatch
// and StepBatch); the worker threads only write those images, or remove
// files, with the same per-file sequence a single write uses (a new file,
// flushed, swapped in only for the file last seen, the folder flushed);
// back on the caller's thread each result is applied: new file
// identities, a site read back after a failure. A file another writer
// replaced meanwhile is read, merged with and written on the worker
// (batch_merge.h), and its merged map put in the cache when applied; what
// a worker cannot settle alone goes the single change's way there. The
// workers never touch the settings manager, its cache or anything of the
// panel: they see a job's own bytes, items and descriptors and nothing
// else.
#ifndef ZINTAR_STORE_MANAGER_SETTINGS_BATCH_H_
#define ZINTAR_STORE_MANAGER_SETTINGS_BATCH_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/link_safety.h"
#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"
#include "store/file/settings_file_input.h"
#include "store/file/settings_reader.h"
#include "store/manager/held_removal.h"
#include "store/manager/panel_lock.h"

namespace SASM {

// One site's part of a batch of changes: `items`, each stored under its
// own name, as one SetSettings call would store them.
struct SiteChange {
  std::string domain;
  std::vector<SettingDataItem> items;
};

// What a batch does to each of its sites.
enum class BatchKind {
  kWrite,          // store the sites' changes and write their files
  kRemoveStorage,  // remove the sites' local storage (blocking them)
  kRemoveSites,    // remove the sites: storage, settings folder, registry entry
  kDeleteAll,      // remove every site's settings and all local storage
};

class SettingsManager;

// How a batch starts a worker thread. A test puts in one that throws
// std::system_error, as std::thread does under a process limit; null puts
// the real one back.
using WorkerStart = std::thread (*)(std::function<void()> body);
void SetWorkerStartForTesting(WorkerStart start);

// A batch under way. Made by SettingsManager::StartBatch and the like,
// advanced only by SettingsManager::StepBatch on the thread that made it.
// Destroying an unfinished batch waits for the files being written.
class SettingsBatch {
 public:
  ~SettingsBatch();
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;

  BatchKind kind() const { return mKind; }
  // How many sites (for delete all, entries) the batch has, and for how
  // many the result has been applied.
  size_t total() const { return mNames.size(); }
  size_t done() const { return mApplied; }
  bool finished() const { return mFinished; }
  // The sites whose part reached the disk (written, found holding the new
  // bytes already, or removed), in the order given. For delete all: none.
  std::vector<SimpleString> succeeded() const;
  // True when every part of the batch succeeded (what RunBatch returns).
  bool all_succeeded() const { return mAllSucceeded; }
  // What the progress shows: sites (for delete all, the sites' settings
  // folders and whatever else the system folder held), and how many of
  // them are done.
  size_t progress_total() const { return mKind == BatchKind::kDeleteAll ? mSystemJobs : total(); }
  size_t progress_done() const {
    return mKind == BatchKind::kDeleteAll ? mSystemJobsApplied : done();
  }
  // A finished removal: what it moved into the panel's holding folder, for
  // its undo (null when it held nothing). Not taken, it is deleted for good
  // in the background when the batch goes.
  std::unique_ptr<HeldRemoval> TakeHeld();

  // For tests: while held, the workers of every batch run no further job,
  // so that a test sees a batch under way for as long as it needs rather
  // than for as long as the disk takes. Let go before the batch ends.
  static void HoldWorkers(bool held);

 private:
  friend class SettingsManager;
  friend class BatchSteps;

  // How a job's work on a worker ended.
  enum class Outcome {
    kPending,
    kDone,            // written (or found holding these bytes), or removed
    kFailed,          // a call of the system failed (`error`, `removal`)
    kAsSingleChange,  // left to the caller's thread, to be done as a
                      // single change is: the file changed since it was
                      // read, the folder is missing or no folder, no
                      // worker could start, ...
  };
  // The work of one site (one entry, for delete all) while it is in
  // flight: made ready, run by a worker, applied. Only a bounded number
  // are in flight, each in a slot of its own, so that a batch of many
  // sites holds little more than their names.
  struct Job {
    size_t index = 0;  // of the site in the batch
    // A write's new image and its file as last seen.
    std::unique_ptr<unsigned char[]> image;
    unsigned long length = 0;
    FileIdentity identity;
    // A write that met another writer's file: that file's settings with
    // the site's items stored over them, for the cache once written.
    std::unique_ptr<SettingsMap> merged;
    bool sweep = false;
    // The folder (an index of mFolders) the job works in; the one a
    // removal failed in.
    int folder = -1;
    RemovalFailure removal;
    int error = 0;
    // A removal's trees moved into the holding folder rather than deleted,
    // and the bytes of the storage moved.
    bool storage_moved = false;
    bool settings_moved = false;
    uint64_t bytes = 0;
    // Set by the worker that ran the job, read by the caller's thread
    // once it is no longer kPending.
    std::atomic<Outcome> outcome{Outcome::kPending};
  };
  using Work = std::function<Outcome(Job&)>;

  explicit SettingsBatch(BatchKind kind) : mKind(kind) {}
  // Keeps the first listing of each site, with the items of every listing
  // of it (kWrite).
  void DropRepeatedSites();
  // Starts up to `threads` workers (never more than jobs) running `work`
  // on the jobs queued. A thread that cannot start (a process limit) ends
  // the starting: the batch goes on with those that did, or with none.
  void StartWorkers(size_t threads, Work work);
  // The slot of site `index` while it is in flight.
  Job& JobOf(size_t index) { return mSlots[index % mSlots.size()]; }
  // The items site `index` stores (kWrite).
  const std::vector<SettingDataItem>& ItemsOf(size_t index) const {
    return mItems.empty() ? mSharedItems : mItems[index];
  }
  // Hands the prepared job of site `index` to the workers.
  void Queue(size_t index);
  // Waits until the job of site `index` has an outcome, at most `seconds`.
  void WaitFor(size_t index, double seconds);
  // Lets the workers end once their current job is done, and waits.
  void StopWorkers();
  // The open folder `index` and its path, for the jobs.
  int AddFolder(Descriptor folder, const SimpleString& path);

  BatchKind mKind;
  // Per site: its name (for delete all, the entry's), and what it stores:
  // its own items, or the items every site stores.
  std::vector<SimpleString> mNames;
  std::vector<std::vector<SettingDataItem>> mItems;
  std::vector<SettingDataItem> mSharedItems;
  std::vector<int> mEntryFolders;  // delete all: the folder of each entry
  std::vector<Job> mSlots;
  std::vector<uint32_t> mSucceeded;  // indices of the sites
  // kRemoveSites: the sites whose files went, to be forgotten together at
  // the end (one pass over the registry rather than one per site).
  std::vector<uint32_t> mToForget;
  bool mAllSucceeded = true;
  size_t mPrepared = 0;  // jobs made ready on the caller's thread
  size_t mApplied = 0;   // jobs whose outcome it applied
  bool mFinished = false;
  // Removals: the system folder's index in mFolders, and local storage's
  // (-1: not opened; a job then goes the single change's way); a folder missing at
  // the start has nothing to remove.
  int mSystemFolder = -1;
  int mStorageFolder = -1;
  bool mNoSystemFolder = false;
  bool mNoStorage = false;
  // Delete all: the folders below local storage emptied by the jobs, to
  // go themselves at the end, and the first failure met at the start.
  std::vector<std::string> mEmptiedFolders;
  RemovalFailure mStartFailure;
  // Where the removal's trees go (null: deleted at once), and delete all's
  // jobs in the system folder.
  std::unique_ptr<HeldRemoval> mHeld;
  size_t mSystemJobs = 0;
  size_t mSystemJobsApplied = 0;
  std::vector<Descriptor> mFolders;
  std::vector<SimpleString> mFolderPaths;
  // Held from the start to the finish (the batch's workers hold it with
  // the thread that started it).
  PanelLock* mLock = nullptr;
  bool mLockHeld = false;
  bool mLockRefused = false;  // another panel kept it: nothing is done

  std::mutex mMutex;
  std::condition_variable mWork;  // a job queued, or the workers to stop
  std::condition_variable mDone;  // a job's outcome set
  std::vector<size_t> mQueue;     // prepared jobs, in order
  size_t mQueueHead = 0;          // the next one a worker takes
  bool mStopping = false;
  std::vector<std::thread> mWorkers;
  Work mJobWork;  // what the workers run; with none, delete all runs it itself
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_SETTINGS_BATCH_H_
