#include "store/manager/holding_area.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

namespace SASM {

namespace {

// Deletion is bound by the file system's work per freed block, which goes
// faster with several trees under way at once.
constexpr size_t kDeleteThreads = 8;
// Folders this close to a removal's top are spread over the threads entry
// by entry (a removal's own folder, its settings and storage folders, a
// storage root); deeper ones go whole, each on one thread.
constexpr int kSpreadDepth = 3;
constexpr char kAreaPrefix[] = "panel-";

// The process id in an area's name, 0 when there is none.
pid_t OwnerOf(const std::string& name) {
  if (name.compare(0, strlen(kAreaPrefix), kAreaPrefix) != 0) return 0;
  return static_cast<pid_t>(strtol(name.c_str() + strlen(kAreaPrefix), nullptr, 10));
}

// An area whose owner is gone: its lock free, or (an area caught before
// its owner made the lock) no process of its number.
bool OwnerGone(int area, const std::string& name, Descriptor* lock) {
  *lock = Descriptor(openat(area, kHoldingOwnerLock, O_RDWR | O_CLOEXEC));
  if (!lock->valid()) {
    const pid_t owner = OwnerOf(name);
    return errno == ENOENT && owner > 0 && kill(owner, 0) != 0 && errno == ESRCH;
  }
  return flock(lock->get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

// A folder being emptied by the jobs of its entries; it goes itself once
// the last of them is done. A root (the area) stays.
struct HoldingArea::Folder {
  Descriptor folder;
  std::shared_ptr<Folder> up;
  std::string name;
  size_t pending = 0;
  bool root = false;
};

HoldingArea::HoldingArea(std::string base_directory)
    : mPath(std::move(base_directory) + "/" + kHoldingDirectory) {}

HoldingArea::~HoldingArea() {
  WaitUntilIdle();
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
  }
  mChanged.notify_all();
  for (std::thread& thread : mThreads) thread.join();
  // An area left empty goes; one of another run's being deleted stays.
  if (mOwn.valid()) {
    mOwnerLock.Reset();
    unlinkat(mOwn.get(), kHoldingOwnerLock, 0);
    mOwn.Reset();
    if (mHolding.valid()) unlinkat(mHolding.get(), mOwnName.c_str(), AT_REMOVEDIR);
  }
}

std::string HoldingArea::own_path() {
  const std::lock_guard<std::mutex> lock(mMutex);
  return mOwnName.empty() ? std::string() : mPath + "/" + mOwnName;
}

bool HoldingArea::MakeOwnArea() {
  if (mOwn.valid()) return true;
  if (!mHolding.valid()) {
    if (mkdir(mPath.c_str(), 0700) != 0 && errno != EEXIST) return false;
    mHolding = OpenFolder(mPath.c_str(), LastLink::kRefuse);
    if (!mHolding.valid()) return false;
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const std::string name = std::string(kAreaPrefix) + std::to_string(getpid()) + "-" +
                           std::to_string(now.tv_sec) + std::to_string(now.tv_nsec);
  if (mkdirat(mHolding.get(), name.c_str(), 0700) != 0) return false;
  Descriptor own = OpenFolderAt(mHolding.get(), name.c_str(), FolderUse::kList);
  if (!own.valid()) return false;
  Descriptor owner_lock(
      openat(own.get(), kHoldingOwnerLock, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!owner_lock.valid() || flock(owner_lock.get(), LOCK_EX | LOCK_NB) != 0) return false;
  mOwnName = name;
  mOwnerLock = std::move(owner_lock);
  mOwnFolder = std::make_shared<Folder>();
  mOwnFolder->folder = Descriptor(fcntl(own.get(), F_DUPFD_CLOEXEC, 0));
  mOwnFolder->root = true;
  mOwn = std::move(own);
  return true;
}

HoldingArea::Removal HoldingArea::NewRemoval() {
  Removal removal;
  const std::lock_guard<std::mutex> lock(mMutex);
  if (!MakeOwnArea()) return removal;
  removal.number = mNextRemoval++;
  const std::string name = std::to_string(removal.number);
  if (mkdirat(mOwn.get(), name.c_str(), 0700) != 0) return removal;
  Descriptor folder = OpenFolderAt(mOwn.get(), name.c_str(), FolderUse::kList);
  if (!folder.valid()) return removal;
  for (const char* part : {kHeldSettings, kHeldStorage}) {
    if (mkdirat(folder.get(), part, 0700) != 0) return removal;
  }
  removal.settings = OpenFolderAt(folder.get(), kHeldSettings, FolderUse::kList);
  removal.storage = OpenFolderAt(folder.get(), kHeldStorage, FolderUse::kList);
  if (removal.settings.valid() && removal.storage.valid()) removal.folder = std::move(folder);
  return removal;
}

void HoldingArea::Discard(uint64_t number) {
  std::shared_ptr<Folder> own;
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    own = mOwnFolder;
  }
  if (own != nullptr) Queue(own, std::to_string(number), 0);
}

std::vector<std::string> HoldingArea::TakeOverLeftovers() {
  std::vector<std::string> domains;
  Descriptor holding = OpenFolder(mPath.c_str(), LastLink::kRefuse);
  std::vector<std::string> areas;
  if (!holding.valid() || !ListFolder(holding.get(), &areas)) return domains;
  auto root = std::make_shared<Folder>();
  root->folder = std::move(holding);
  root->root = true;
  std::string own;
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    own = mOwnName;
  }
  for (const std::string& name : areas) {
    if (name == own) continue;
    const Descriptor area = OpenFolderAt(root->folder.get(), name.c_str(), FolderUse::kList);
    Descriptor owner_lock;
    if (!area.valid() || !OwnerGone(area.get(), name, &owner_lock)) continue;
    std::vector<std::string> removals;
    ListFolder(area.get(), &removals);
    for (const std::string& removal : removals) {
      const Descriptor held = OpenFolderAt(area.get(), removal.c_str(), FolderUse::kAtCallsOnly);
      if (!held.valid()) continue;
      const Descriptor settings = OpenFolderAt(held.get(), kHeldSettings, FolderUse::kList);
      std::vector<std::string> entries;
      if (settings.valid()) ListFolder(settings.get(), &entries);
      for (const std::string& entry : entries) {
        if (entry.size() > 1 && entry[0] == '#') domains.push_back(entry.substr(1));
      }
    }
    // Kept locked while its deletion runs, so that no other start takes
    // it over as well.
    Queue(root, name, 0);
    const std::lock_guard<std::mutex> lock(mMutex);
    mTakenLocks.push_back(std::move(owner_lock));
  }
  return domains;
}

bool HoldingArea::Busy() {
  const std::lock_guard<std::mutex> lock(mMutex);
  return !mQueue.empty() || mRunning > 0;
}

void HoldingArea::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mMutex);
  mChanged.wait(lock, [this] { return mQueue.empty() && mRunning == 0; });
}

void HoldingArea::Queue(std::shared_ptr<Folder> in, std::string name, int depth) {
  bool threads = false;
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    ++in->pending;
    mQueue.push_back({std::move(in), std::move(name), depth});
    StartThreads();
    threads = !mThreads.empty();
  }
  mChanged.notify_all();
  // No thread could start (a process limit): the deletion runs here, so
  // that what is held never outlives the run.
  if (!threads) Work(false);
}

void HoldingArea::StartThreads() {
  while (mThreads.size() < kDeleteThreads) {
    try {
      mThreads.emplace_back([this] { Work(true); });
    } catch (const std::system_error&) {
      return;
    }
  }
}

void HoldingArea::Work(bool wait_for_more) {
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    if (wait_for_more) mChanged.wait(lock, [this] { return mStopping || !mQueue.empty(); });
    if (mQueue.empty()) return;
    Job job = std::move(mQueue.back());
    mQueue.pop_back();
    ++mRunning;
    lock.unlock();
    Delete(std::move(job));
    lock.lock();
    --mRunning;
    mChanged.notify_all();
  }
}

void HoldingArea::Delete(Job job) {
  const int parent = job.in->folder.get();
  if (job.depth < kSpreadDepth) {
    Descriptor folder = OpenFolderAt(parent, job.name.c_str(), FolderUse::kList);
    std::vector<std::string> names;
    if (folder.valid() && ListFolder(folder.get(), &names) && !names.empty()) {
      auto spread = std::make_shared<Folder>();
      spread->folder = std::move(folder);
      spread->up = job.in;
      spread->name = job.name;
      // The job's count in `in` passes to the folder, which is done once
      // its entries are: all counted before any can be done.
      {
        const std::lock_guard<std::mutex> lock(mMutex);
        spread->pending = names.size();
        for (std::string& name : names) mQueue.push_back({spread, std::move(name), job.depth + 1});
        // Without threads, the caller's own Work takes these too.
        StartThreads();
      }
      mChanged.notify_all();
      return;
    }
  }
  RemoveTreeAt(parent, job.name.c_str());
  Done(job.in);
}

void HoldingArea::Done(const std::shared_ptr<Folder>& folder) {
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (--folder->pending != 0 || folder->root) return;
  }
  folder->folder.Reset();
  RemoveTreeAt(folder->up->folder.get(), folder->name.c_str());
  Done(folder->up);
}

}  // namespace SASM
