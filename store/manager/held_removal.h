// What one removal took out of the store into a holding folder of the
// panel's own (holding_area.h), kept for its undo. Dropping it without an
// undo deletes what it holds for good, in the background.
#ifndef ZINTAR_STORE_MANAGER_HELD_REMOVAL_H_
#define ZINTAR_STORE_MANAGER_HELD_REMOVAL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/core/simple_string.h"
#include "store/manager/holding_area.h"

namespace SASM {

class HeldRemoval {
 public:
  enum class Kind {
    kSites,       // sites removed: their settings, storage and listing
    kStorage,     // sites' local storage (a block)
    kEverything,  // delete all
  };
  ~HeldRemoval();
  HeldRemoval(const HeldRemoval&) = delete;
  HeldRemoval& operator=(const HeldRemoval&) = delete;

  Kind kind() const { return mKind; }
  // The sites whose part went: removed, or whose storage went; for delete
  // all, every site listed before it.
  const std::vector<SimpleString>& sites() const { return mSites; }
  // The bytes of local storage taken.
  uint64_t bytes() const { return mBytes; }
  // False when nothing could be held (it all went for good at once).
  bool held() const { return mHeld.folder.valid(); }
  // True when some tree was moved rather than deleted at once.
  bool moved_any() const {
    return !mSettingsMoved.empty() || !mStorageMoved.empty() || mSharedSwapped || mAssetsMoved;
  }

 private:
  friend class SettingsManager;
  friend class BatchSteps;
  friend class RemovalUndoWork;
  HeldRemoval(std::shared_ptr<HoldingArea> area, Kind kind);

  // Shared: a removal may outlive the manager that made it.
  std::shared_ptr<HoldingArea> mArea;
  HoldingArea::Removal mHeld;
  Kind mKind;
  std::vector<SimpleString> mSites;
  // The entries moved from the system folder into the held settings
  // folder, and from the local storage root into the held storage folder.
  std::vector<std::string> mSettingsMoved;
  std::vector<std::string> mStorageMoved;
  // Delete all: "#SharedObjects" and the asset cache, held whole.
  bool mSharedSwapped = false;
  bool mAssetsMoved = false;
  // The registry's names before a removal of sites, for their places.
  std::vector<std::string> mRegistryBefore;
  uint64_t mBytes = 0;
};

// An undo under way, in three steps: the folders the trees go back into,
// opened on the thread that owns the store (SettingsManager::StartUndo);
// the renames back (PutBack), which any one thread may run, as they see
// only descriptors and names; and the registry written on the store's
// thread again (SettingsManager::FinishUndo).
class RemovalUndoWork {
 public:
  void PutBack();

 private:
  friend class SettingsManager;
  std::unique_ptr<HeldRemoval> mHeld;
  Descriptor mSystem;  // the system folder, for the settings folders
  Descriptor mRoot;    // the local storage root, for the sites' storage
  Descriptor mBase;    // the base folder, for "#SharedObjects"
  std::string mAssetCache;
  // The sites whose settings folder, or storage, the player made again
  // meanwhile: theirs stay.
  std::unordered_set<std::string> mKept;
  std::unordered_set<std::string> mKeptStorage;
};

// What an undo could not put back: the sites another writer (the player)
// made again meanwhile, which stay as that writer made them.
struct RemovalUndo {
  size_t restored = 0;
  std::vector<std::string> not_restored;
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_HELD_REMOVAL_H_
