// The panel's holding folders: where a removal puts what it takes out of
// the store, so that the player no longer finds it while the removal can
// still be undone, and from where it is deleted for good in the background
// once the undo is no longer offered.
//
// Below the base directory B, outside every folder the player lists (the
// system folder, the local storage roots, the asset cache):
//   B/<kHoldingDirectory>/                    the holding folders of all panels
//     panel-<pid>-<stamp>/                    one running panel's own
//       <kHoldingOwnerLock>                   locked while that panel lives
//       <n>/                                  one removal
//         <kHeldSettings>/#<domain>           a site's settings folder
//         <kHeldStorage>/<domain>             a site's local storage
//         <kHeldShared>                       delete all: the whole
//                                             "#SharedObjects" swapped out
//         <kHeldAssets>                       delete all: the asset cache
// A move there is one rename on the same file system; where that is not
// possible (another file system, a file system that cannot), the removal
// deletes at once as it always did.
//
// The deletion runs on threads of the area's own that see only descriptors
// and names, never the settings manager.
#ifndef ZINTAR_STORE_MANAGER_HOLDING_AREA_H_
#define ZINTAR_STORE_MANAGER_HOLDING_AREA_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/link_safety.h"

namespace SASM {

constexpr char kHoldingDirectory[] = "zintar-panel-removals";
constexpr char kHoldingOwnerLock[] = "owner.lock";
constexpr char kHeldSettings[] = "settings";
constexpr char kHeldStorage[] = "storage";
constexpr char kHeldShared[] = "shared";
constexpr char kHeldAssets[] = "assets";

class HoldingArea {
 public:
  // The area below `base_directory`; nothing is made before the first
  // removal.
  explicit HoldingArea(std::string base_directory);
  // Waits for the deletions queued.
  ~HoldingArea();
  HoldingArea(const HoldingArea&) = delete;
  HoldingArea& operator=(const HoldingArea&) = delete;

  // A new folder for one removal, with its settings and storage folders,
  // in this panel's own area (made, and its owner lock taken, the first
  // time). `folder` is invalid when it cannot be made.
  struct Removal {
    uint64_t number = 0;
    Descriptor folder;
    Descriptor settings;
    Descriptor storage;
  };
  Removal NewRemoval();

  // Deletes removal `number`'s folder, with whatever is still in it, on the
  // background threads.
  void Discard(uint64_t number);

  // The areas of panels that ended without emptying theirs (killed): the
  // domains whose settings folders lie in them, for the registry to drop,
  // and each area queued for deletion. The areas of running panels stay.
  std::vector<std::string> TakeOverLeftovers();

  // True while deletions are queued or under way.
  bool Busy();
  // Blocks until nothing is queued or under way.
  void WaitUntilIdle();

  // B/<kHoldingDirectory>, and this panel's own area ("" before the first
  // removal made it).
  const std::string& path() const { return mPath; }
  std::string own_path();

 private:
  struct Folder;
  struct Job {
    std::shared_ptr<Folder> in;
    std::string name;
    int depth = 0;
  };
  bool MakeOwnArea();
  // Queues the entry `name` of `in` for deletion.
  void Queue(std::shared_ptr<Folder> in, std::string name, int depth);
  // Starts deleting threads up to their number, as many as can start;
  // called with mMutex held.
  void StartThreads();
  // Takes jobs until none is left; a thread also waits for more, until
  // the area stops.
  void Work(bool wait_for_more);
  void Delete(Job job);
  void Done(const std::shared_ptr<Folder>& folder);

  const std::string mPath;
  std::mutex mMutex;  // guards everything below
  std::condition_variable mChanged;
  Descriptor mHolding;    // B/<kHoldingDirectory>
  Descriptor mOwn;        // this panel's area
  Descriptor mOwnerLock;  // locked while the panel lives
  std::string mOwnName;
  std::shared_ptr<Folder> mOwnFolder;
  uint64_t mNextRemoval = 1;
  // The owner locks of other runs' areas being deleted.
  std::vector<Descriptor> mTakenLocks;
  std::vector<Job> mQueue;
  size_t mRunning = 0;
  bool mStopping = false;
  std::vector<std::thread> mThreads;
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_HOLDING_AREA_H_
