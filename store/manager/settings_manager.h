// SettingsManager: the front of the per-user settings store shared with the
// player plug-in.
//
// The store's layout, with the names Y (the system directory) and R (the
// local storage root) used below, is drawn in store_layout.h; HACKING.md
// lists the files the class is made of and what each does.
//
// Every domain's settings are loaded on first use and then kept in memory
// (the settings cache) for the rest of the run; every change rewrites the
// domain's whole file at once. A file is replaced by writing a new file
// beside it and renaming it over the old one, so a failed write never costs
// the settings already on disk.
//
// A site domain that cannot name one path component (empty, holding "/",
// "." or "..") never reaches the disk: its settings live in memory only and
// every file operation for it reports failure.
//
// Nothing is lost on failure: a settings file that exists but is damaged
// or unreadable (its bytes do not parse, it is no regular file, too large,
// or its permissions forbid reading it) is renamed aside before anything is
// written in its place; one that cannot be read only for now (out of
// descriptors or memory, an input error) is neither set aside nor written
// over: a write that needs it fails, and a site loaded meanwhile shows its
// defaults. A site's settings folder that is a link is never read or
// written through: the site shows its defaults. No other folder below the
// base directory (the system directory and the folders on the way to it)
// is written, made or removed through when it is a link, though what it
// leads to is read; a settings file that is a link is read, and every
// write of it is refused at once. The failure then names the link. A file that another
// writer (the player, a second panel) changed since it was read is read
// again before it is replaced, and the change being made is applied to the
// fresh contents.
//
// What a failed write leaves in memory: the change is made in memory
// first, then written. When the write fails outside loading, the domain's
// settings are read back from its file, so that memory shows what the
// store holds and the change is gone; when that file cannot be read either
// (or the failed write was one of loading's), memory keeps the change, the
// only copy of it left. Either way the failure is recorded for
// TakeWriteFailure.
#ifndef ZINTAR_STORE_MANAGER_SETTINGS_MANAGER_H_
#define ZINTAR_STORE_MANAGER_SETTINGS_MANAGER_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/core/growing_hash_map.h"
#include "store/core/hash_map.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"
#include "store/file/settings_file_input.h"
#include "store/file/settings_reader.h"
#include "store/manager/global_change.h"
#include "store/manager/held_removal.h"
#include "store/manager/holding_area.h"
#include "store/manager/panel_lock.h"
#include "store/manager/registry_merge.h"
#include "store/manager/settings_batch.h"
#include "store/manager/site_record.h"
#include "store/manager/store_failure.h"

namespace SASM {

class Descriptor;
struct OpenedFolder;
struct RemovalFailure;
enum class LastLink;
class FileManager;

class SettingsManager {
 public:
  // Computes the store's paths and loads, completes and rewrites the master
  // settings. `file_manager` is used, never owned; it must outlive the
  // manager.
  explicit SettingsManager(FileManager* file_manager);
  // Destroying it releases every cached domain map.
  ~SettingsManager();
  SettingsManager(const SettingsManager&) = delete;
  SettingsManager& operator=(const SettingsManager&) = delete;

  // "___MASTER_DOMAIN", the domain of the global settings.
  static const SimpleString& MasterDomain();

  // --- Loading and reading (load.cc) ---
  // (Re)loads the master settings, fills in missing defaults, makes sure of
  // a "domains" list and writes the master file. Always true.
  bool LoadMasterSettingsFromDisk();
  // Reads and parses one settings file, as the loading does but without
  // setting anything aside. Returns a new map (the caller owns it) or null.
  // `*name` receives a new string with the file's internal name whenever
  // the header could be read; the caller releases it.
  SettingsMap* GetNewSettingsDataFromFile(const SimpleString& path, SimpleString** name);
  // The domain's map in the settings cache, never null. A domain without a
  // valid settings file gets an empty map, written to disk at once. The
  // map stays whole until ReleaseRetiredSettings.
  SettingsMap* EnsureSettingsAreLoadedForDomain(const SimpleString& domain);
  bool HasSetting(const SimpleString& key, const SimpleString& domain);
  // The stored item, or null. It points into the domain's map: valid while
  // the domain stays loaded, changed in place when the key is stored again.
  // The domain's map stays whole until ReleaseRetiredSettings.
  SettingDataItem* GetSetting(const SimpleString& key, const SimpleString& domain);
  // True when the domain's settings are in the cache (as a map or a record).
  bool IsLoaded(const SimpleString& domain) { return LoadedEntry(domain) != nullptr; }
  // The stored item, or null, for a look at once: valid only until the
  // next call into the manager. A site kept as a record stays one.
  const SettingDataItem* PeekSetting(const SimpleString& key, const SimpleString& domain);
  // The registry of known sites (the master "domains" array), or null when
  // there is none or it is not an array. Owned by the master settings and
  // replaced whenever "domains" is stored.
  SDIVector* GetDomains();
  // Drops the sites without a non-empty settings file from the in-memory
  // registry; the master file changes with its next write, unless another
  // writer replaced it meanwhile (then its entries stay). An entry named
  // like the master domain stays too (it is no site; see SiteNames).
  void VerifyDomainsList();
  // With `later` set, a manager constructed from then on (and a reload
  // of the master) leaves the registry's check to CheckAndLoadListedSite,
  // so that the start does not wait for a status call per site: the panel
  // loads the sites in slices with its window shown.
  static void CheckSitesLater(bool later) { sCheckSitesLater = later; }
  // One step of loading the registry's sites in order: the entry at
  // `*position` is dropped from the in-memory registry when it has no
  // non-empty settings file (as VerifyDomainsList drops it; only when the
  // registry was not checked whole), or else its site is loaded and
  // `*position` moves past it. The entries before `*position` are then
  // checked and loaded. False, with nothing done, at the registry's end.
  bool CheckAndLoadListedSite(uint32_t* position);
  // Copies of the domain's keys in map order; the caller deletes the list.
  StringVector* GetNewSettingKeys(const SimpleString& domain);
  // The names of the sites in the registry as it stands in memory, in its
  // order: every entry but one named like the master domain.
  std::vector<std::string> SiteNames();
  // The same as the registry's strings, which share one copy of each name.
  std::vector<SimpleString> SiteDomains();
  // False for a site domain that cannot be one path component (empty,
  // holding "/", "." or ".."): such a domain never reaches the disk. True
  // for the master domain.
  static bool CanNameSiteFolder(const SimpleString& domain);
  // Loads the site when it is not yet loaded. True for a site whose
  // settings folder or file could not be read (no permission, an input
  // error) when it was loaded, and has not been read
  // or written since: it shows its defaults, and its registry entry stays.
  bool SiteCouldNotBeRead(const SimpleString& domain);
  // Bytes used by the site's local storage; 0 for the master domain.
  uint64_t SizeOfLocalStorage(const SimpleString& domain) const;

  // --- Writing (write.cc) ---
  // Stores a copy of `item` under `key` and rewrites the domain's file
  // (see above for what a failed write leaves in memory).
  bool SetSetting(const SettingDataItem* item, const SimpleString& key, const SimpleString& domain);
  // Stores copies of `count` items, each under its own name, in order, and
  // rewrites the domain's file once: the file ends as after one SetSetting
  // per item, with one write instead of `count`.
  bool SetSettings(const SettingDataItem* const* items, uint32_t count, const SimpleString& domain);
  // Writes the domain's whole in-memory map to its settings file. When the
  // file changed on disk since it was read, its fresh keys are kept and
  // only the keys missing there are added from memory.
  bool SynchronizeSettingsForDomain(const SimpleString& domain);
  // Removes a site's settings file, or with `only_settings_file` false its
  // whole settings directory; for the master domain the master file.
  bool DeleteDomainSettingsFile(const SimpleString& domain, bool only_settings_file);
  // Adds the missing master defaults and writes the master file.
  bool WriteOrUpdateDefaultMasterSettings();
  // Adds the missing site defaults to `domain` and writes its file.
  bool WriteOrUpdateSettingsForDomain(const SimpleString& domain);
  // Registers a site: its defaults (filled into its file as it is, never
  // from an older copy in memory) and one entry in "domains", at the end.
  // True without any change when the domain is listed once already; a
  // domain listed more than once keeps its first entry only. False for the
  // master domain.
  bool AddDomainWithDefaultSettings(const SimpleString& domain);

  // --- Removing (remove.cc) ---
  bool DeleteDomainStorage(const SimpleString& domain);
  bool RemoveDomainInformation(const SimpleString& domain, bool remove_settings,
                               bool remove_local_storage);
  bool RemoveAllSettingsAndOrLocalStorage(bool remove_settings, bool remove_local_storage);
  // The asset cache; one that is a link stays, and is told as refused.
  bool RemoveAssetCache();
  // --- Removals held for their undo (undo_removal.cc, holding_area.h) ---
  // The removal batches move what they take into the panel's holding
  // folder (SettingsBatch::TakeHeld hands it out). Puts back what `held`
  // took: every tree byte for byte, the sites in the registry at their
  // places (what another writer listed meanwhile stays). A site that the
  // player made again meanwhile is kept as it is now, and named in the
  // result. What could not be put back is deleted in the background.
  RemovalUndo UndoRemoval(std::unique_ptr<HeldRemoval> held);
  // The same in its three steps (see RemovalUndoWork), for a caller that
  // runs the renames on a thread of its own: null when nothing is held.
  std::unique_ptr<RemovalUndoWork> StartUndo(std::unique_ptr<HeldRemoval> held);
  RemovalUndo FinishUndo(std::unique_ptr<RemovalUndoWork> work);
  // Delete all's last part: the asset cache moved into `held` (or, where
  // it cannot be, removed at once). True when it is gone.
  bool HoldAssetCache(HeldRemoval* held);
  // At start: what killed runs left in holding folders is deleted in the
  // background, and a listed site whose settings folder lies there (a
  // removal that was confirmed) leaves the registry.
  void FinishKilledRemovals();
  // True while held trees are being deleted; waits until none is.
  bool DeletingHeldRemovals();
  void WaitForHeldRemovals();
  // At the end of the run: waits as WaitForHeldRemovals does, then gives
  // up the panel's own holding folder (removed when empty, its lock
  // released). A later removal makes a new one.
  void CloseHolding();
  // The panel's holding folders (B/<kHoldingDirectory>).
  HoldingArea& Holding();

  // True when a removal of a site's files or of everything left something
  // behind since the last call; clears the record. `failure`, when given,
  // receives the first: the site whose removal did not finish (empty for
  // delete all), the folder that could not be emptied (or, for a site
  // whose files went but whose registry entry could not be written away,
  // the settings folder) and the errno (0 for a folder the removal
  // refused: a link, or one moved while it was being emptied).
  bool TakeRemovalFailure(StoreFailure* failure);

  // True when a write of settings failed since the last call (writes made
  // while loading do not count); clears the record. `failure`, when
  // given, receives the first one: the settings folder of the domain whose
  // write failed, and the errno of the failing step (0 when no call of the
  // system failed: a domain that names no folder, an image too large).
  bool TakeWriteFailure(StoreFailure* failure = nullptr);
  // True when, since the last call, a change was not made because its site
  // was removed meanwhile by another writer (its settings folder gone);
  // clears the record. Such a write also returns false, but is no failure:
  // the site is forgotten and the registry read again.
  bool TakeSiteGone();
  // True when, since the last call, a change was given up because another
  // panel held the store for the whole wait (see SetPanelLockWait); clears
  // the record, and the next change waits for the store again. Until
  // then every write gives up at once: the rest of the change goes with
  // it. Such a write is also recorded as a failed one.
  bool TakeLockRefused() {
    const bool refused = mLockRefused;
    mLockRefused = false;
    mPanelLock.ForgetGivenUp();
    return refused;
  }
  // How a change waits for the store while another panel holds it: for at
  // most `limit_seconds`, with `turn` run between its tries (see
  // PanelLock::SetWait).
  void SetPanelLockWait(double limit_seconds, PanelLock::WaitTurn turn) {
    mPanelLock.SetWait(limit_seconds, std::move(turn));
  }
  // How long a write goes on merging with a settings file that another
  // program replaces under it at every try before it gives up (reported
  // as a failed write, with EBUSY): at least ten rounds, and for at most
  // `limit_seconds` (ten by default).
  void SetRewriteLimit(double limit_seconds) { mRewriteLimitSeconds = limit_seconds; }
  // The damaged or unreadable settings files set aside since the last
  // call, in the order it happened; clears the record.
  std::vector<SetAsideFile> TakeSetAsideFiles();

  // A mark of the sites forgotten so far: removed by the panel (a site, or
  // every site), or found removed by another writer. ForgottenSince is
  // true for a site forgotten after `mark` was taken, whether or not it
  // was added again since.
  uint64_t ForgetMark() const { return mForgetCount; }
  bool ForgottenSince(const SimpleString& domain, uint64_t mark);

  // Frees the maps that reloads and merged writes took out of the cache,
  // and keeps as records the sites whose maps were handed out.
  // A pointer handed out before (GetSetting, GetDomains, a setting's
  // vector) may point into one of them, so call this only where none is
  // held any more: the panel does after each change has been shown. Until
  // then every replaced map stays, which over a long session with merged
  // writes adds up.
  void ReleaseRetiredSettings();

  // --- Changes of many sites at once (settings_batch.cc, settings_batch.h) ---
  // Each site's change stored as SetSettings does (or the same `items` for
  // every one of `sites`); each site's storage, or each site, removed as
  // RemoveDomainInformation does (the registry written once, at the end);
  // everything, as delete all does. The panels' lock is held until the
  // batch finishes.
  std::unique_ptr<SettingsBatch> StartBatch(std::vector<SiteChange> changes);
  std::unique_ptr<SettingsBatch> StartBatch(std::vector<SimpleString> sites,
                                            std::vector<SettingDataItem> items);
  std::unique_ptr<SettingsBatch> StartRemovalBatch(std::vector<SimpleString> sites, BatchKind kind);
  std::unique_ptr<SettingsBatch> StartDeleteAll();
  // Works on `batch` for about `seconds` on the thread that started it:
  // true once it finished, its failures recorded as the single calls do.
  // RunBatch steps it to its end: true when every site's part succeeded.
  bool StepBatch(SettingsBatch* batch, double seconds);
  bool RunBatch(SettingsBatch* batch);

  // --- The record of a global change being made (global_change.cc) ---
  // Records `change` before its first write, in the panel's own file in
  // the system folder; false (said on standard error) when it could not
  // be recorded. ForgetGlobalChange removes the record after the last
  // write. InterruptedGlobalChange reads a record a killed run left: true
  // with `*change` filled (when not null); a record it cannot read is
  // removed.
  bool RecordGlobalChange(const GlobalChange& change);
  void ForgetGlobalChange();
  bool InterruptedGlobalChange(GlobalChange* change);

  // --- Edits of the trusted locations (write.cc) ---
  // Makes `edits` (see registry_merge.h) on the trusted locations in
  // memory and writes the master file, where they are made again on the
  // list as the file holds it then: what another writer changed in the
  // list meanwhile stays. False, with nothing changed, when the store holds
  // the key as another type than a list, or when the write fails (see
  // above for what memory keeps then).
  bool EditTrustedPaths(const ListEdits& edits);

  // --- Catching up without writing (reload.cc) ---
  // When the master file on disk is no longer the one last read or
  // written, reads it and makes it the cached master settings, and loads
  // the sites it newly lists; true then. Never writes: a missing or
  // damaged file, or one without a registry, changes nothing in memory
  // (the next write deals with it).
  bool ReloadMasterIfChanged();
  // The same for each of the listed sites that is cached; a site whose
  // settings folder is a link is never read through. Returns the sites
  // that were read again, in the order given.
  std::vector<std::string> ReloadChangedSites(const std::vector<std::string>& sites);
  // The folder that holds the master file (and the sites' folders).
  SimpleString MasterSettingsFolder() const;

  SimpleString mBaseDirectory;
  SimpleString mLocalStorageDirectory;
  FileManager* mFileManager;

 private:
  // Per domain's settings file: its identity when last
  // read or written, and whether its folder was swept of leftover new files
  // in this run.
  struct FileState {
    FileIdentity identity;
    bool swept = false;
    // Its folder or file could not be read when it was loaded (no
    // permission, an input error): what memory holds are defaults.
    bool unreadable = false;
    // Forgotten (see ForgetCachedSite): the cached map is an empty stand-in
    // until the site's file is there to be read. `forgotten_at` is the
    // ForgetMark the forgetting made.
    bool forgotten = false;
    uint64_t forgotten_at = 0;
  };
  // A domain's settings in the cache: its whole map, or for a site whose
  // map a record can hold (see site_record.h) and that no pointer was
  // handed out into, only the record while nothing uses the map.
  struct CachedSettings {
    SettingsMap* map = nullptr;  // null while the record holds it all
    SiteRecord record;           // its flags: kLoaded, kPinned, kPending
    // Kept whether or not the settings are loaded.
    FileState file;
  };
  // The settings cache: domain name to that domain's settings and the
  // state of its file, a table that grows with the sites (nothing reaches
  // a file or the screen in its order). An entry may hold the file's state
  // alone: then the domain is not loaded.
  using DomainSettingsCache = GrowingHashMap<CachedSettings>;
  DomainSettingsCache mDomainSettings;
  // The domain's entry when its settings are loaded; null otherwise.
  CachedSettings* LoadedEntry(const SimpleString& domain);

  // Y; Y for the master domain and Y/#<domain> for a site; that joined
  // with "settings.sol"; `base` + separator + `component`.
  SimpleString SystemDirectory() const;
  SimpleString SettingsDirectory(const SimpleString& domain) const;
  SimpleString SettingsFilePath(const SimpleString& domain) const;
  // The domain's settings folder relative to the base directory B.
  std::string StoreRelativeDirectory(const SimpleString& domain) const;
  // The system directory opened for `use` as every write reaches it: from
  // B, following no link below B (see OpenFolderBelow).
  Descriptor OpenSystemFolderBelowBase(FolderUse use = FolderUse::kAtCallsOnly) const;
  // True when the open `folder` is the store's folder `relative` (to B)
  // as reached without following a link below B: only there is a file
  // set aside at load.
  bool IsOwnFolder(int folder, const std::string& relative) const;
  SimpleString Join(const SimpleString& base, const char* component) const;
  static bool IsMasterDomain(const SimpleString& domain);

  // A settings file as found on disk.
  struct LoadedFile {
    SettingsMap* settings = nullptr;  // new, owned by the caller; null if none
    bool damaged = false;             // there, not empty, and not read or not parseable
    // There (or its folder is), but not read now (a transient error):
    // neither set aside nor written over.
    bool not_now = false;
    FileIdentity identity;
  };
  // Reads and parses `path`: the one reader of settings files. A file
  // caught in the middle of being rewritten (cut short, or missing while
  // `expected`) is tried again a few times within about 100 ms before it
  // counts as it is. `name`, when given, receives the file's internal name
  // as GetNewSettingsDataFromFile hands it out. The folder of `path` is
  // followed when it is the system directory; any other (a site's) is
  // never read through a link (see OpenFolderToRead).
  LoadedFile ReadSettingsFile(const SimpleString& path, bool expected,
                              SimpleString** name = nullptr);
  // The same for the settings file in the open `folder`; `path` names it
  // in messages and where it is set aside.
  LoadedFile ReadSettingsFileIn(int folder, const SimpleString& path, bool expected,
                                SimpleString** name = nullptr);
  // Opens `folder_path` (`last_link` as for OpenFolder) to read the
  // settings file in it. When it cannot be opened, `*loaded` says how the
  // file counts: missing with the folder; with kRefuse, a folder that is a
  // link (or no folder) holds empty settings, and one line says so;
  // otherwise not read now. A site's folder is opened in the system folder
  // held open (see SystemFolderForLoading), not through its whole path.
  Descriptor OpenFolderToRead(const SimpleString& folder_path, LastLink last_link,
                              LoadedFile* loaded);
  // VerifyDomainsList's test of one entry, and its drop of one.
  bool ListedSiteHasFile(const SimpleString& site);
  void DropListedSite(SDIVector* domains, uint32_t index);
  static bool sCheckSitesLater;
  // The registry was checked whole since the master was last loaded.
  bool mSitesChecked = false;
  // The system folder, held open for the sites' folders to be opened in
  // (load.cc); -1 when it cannot be opened. Opened again after it was
  // dropped: when a site's folder is missing in it, and whenever the
  // master is read again.
  int SystemFolderForLoading();
  void DropSystemFolderForLoading();
  int mSystemFolder = -1;
  // Renames a damaged or unreadable settings file (`path`, in the open
  // `folder`) aside in that folder, keeping the oldest and the newest few
  // set aside there, says so on standard error and records it for
  // TakeSetAsideFiles. False when the file is still there: then nothing
  // may be written over it. With `left`, an empty file with the damaged
  // one's mode (the owner's reading and writing added) takes its place,
  // and `*left` receives its identity (none when there is nothing there).
  bool SetAsideDamagedFile(int folder, const SimpleString& path, FileIdentity* left = nullptr);
  std::vector<SetAsideFile> mSetAsideFiles;
  // Puts `settings` in the cache for `domain`, keeping the map it replaces.
  void ReplaceCachedSettings(const SimpleString& domain, SettingsMap* settings);
  // The domain's whole map, loaded or made from its record when needed;
  // never null. Made from a record, it goes back to one when the
  // outermost CacheScope ends, unless it was handed out (Pin) meanwhile.
  SettingsMap* LoadedSettings(const SimpleString& domain);
  // LoadedSettings' loading: the cached map (there when cached), or the
  // settings read from the domain's file.
  SettingsMap* LoadWholeSettings(const SimpleString& domain);
  // The cached domain's map, made from its record when it is one.
  SettingsMap* WholeMap(const SimpleString& domain, CachedSettings* cached);
  // Drops every domain's settings from the cache (their maps retired),
  // keeping the states of their files.
  void UnloadAll();
  // Adds `settings` to the cache as the domain's (not loaded yet).
  void CacheNewSettings(const SimpleString& domain, SettingsMap* settings);
  // A map in use that may go back to a record once its use ends.
  void MarkPending(const SimpleString& domain, CachedSettings* cached);
  // Keeps the domain's map whole until ReleaseRetiredSettings.
  void Pin(const SimpleString& domain);
  // The map freed and its record kept, when the map is not pinned and a
  // record can hold it; true when the record holds the settings now.
  static bool KeepAsRecord(const SimpleString& domain, CachedSettings* cached);
  // The site's map a record again now, when no pointer into it can be
  // held: it was made for the step under way and used up.
  void SettleAsRecord(const SimpleString& domain);
  // Every pending map that can be a record again becomes one.
  void KeepPendingAsRecords();
  // Held by every call that may use a site's map: when the outermost one
  // ends, no pointer into an unpinned map is left, and the maps made for
  // it become records again.
  class CacheScope {
   public:
    explicit CacheScope(SettingsManager* manager) : mManager(manager) { ++manager->mCacheDepth; }
    ~CacheScope() {
      if (--mManager->mCacheDepth == 0) mManager->KeepPendingAsRecords();
    }
    CacheScope(const CacheScope&) = delete;
    CacheScope& operator=(const CacheScope&) = delete;

   private:
    SettingsManager* mManager;
  };
  int mCacheDepth = 0;
  std::vector<SimpleString> mPendingSites;
  std::vector<SimpleString> mPinnedSites;
  // Forgets a site's cached settings and file identity: until its file is
  // there again, it reads as empty, and reading it writes nothing; once a
  // file is there (the player registered it again, or it is added again),
  // the site is read from it. ForgetSite also drops every entry of the
  // site from the in-memory registry (false when there is none);
  // ForgetAllSites forgets every site and empties the registry. No writes.
  void ForgetCachedSite(const SimpleString& domain);
  bool ForgetSite(const SimpleString& domain);
  void ForgetAllSites();

  // The keys a write is for: `count` keys being set, or none (`keys` null)
  // when the whole map is written. With `registry_as_is` the registry in
  // memory replaces the one on disk instead of being merged with it.
  struct ChangedKeys {
    const SimpleString* const* keys;
    uint32_t count;
    bool registry_as_is = false;
  };
  // How the master file's registry is written: merged with the player's
  // registrations made meanwhile, or replacing them (delete all).
  enum class RegistryRule { kMerge, kReplace };
  // Writes the master file for a change of the in-memory registry.
  bool WriteRegistry(RegistryRule rule);

  // The write path, step by step. WriteDomain writes the domain's file for
  // the `changed` keys and records a failure; WriteDomainFile runs the
  // steps: it opens the settings folder (OpenSettingsFolder, creating it
  // when missing, never through a site folder that is a link), catches up
  // with what another writer put on disk (CatchUpWithDisk: re-read and
  // MergeFreshSettings, or set a damaged file aside; false when nothing
  // may be written), serialises and replaces the file. After a failure
  // RestoreFromDisk puts back what the file holds.
  bool WriteDomain(const SimpleString& domain, ChangedKeys changed);
  // Removes the master folder's leftover new files of killed runs, at
  // start, unless another panel is writing.
  void SweepMasterFolder();
  enum class WriteOutcome { kWritten, kFailed, kSiteGone };
  WriteOutcome WriteDomainFile(const SimpleString& domain, ChangedKeys changed);
  // True for a site that another writer removed since the panel listed it
  // (its folder gone, and no longer in the registry on disk, which is read
  // again for it).
  bool WasRemovedMeanwhile(const SimpleString& domain);
  // Opens the domain's settings folder, making it (and telling `*created`)
  // when missing and `may_create`.
  Descriptor OpenSettingsFolder(const SimpleString& domain, bool may_create, bool* created);
  // Removes the domain's settings folder made for a write that failed.
  void RemoveMadeFolder(const SimpleString& domain);

  bool CatchUpWithDisk(const SimpleString& domain, int folder, ChangedKeys changed,
                       SettingsMap** settings);
  // Folds the fresh contents of the domain's file into memory: the
  // `changed` keys (or, for a whole-map write, every key missing there)
  // come from `current`, all else from the file; the registry is merged
  // (see registry_merge.h). `fresh` becomes the cached map and is
  // returned.
  SettingsMap* MergeFreshSettings(const SimpleString& domain, ChangedKeys changed,
                                  const SettingsMap& current, SettingsMap* fresh);
  void RestoreFromDisk(const SimpleString& domain);

  // The reload of one domain's file found as `on_disk` (reload.cc): read
  // and cached when it is there and not the file last read or written.
  bool ReloadDomainFile(const SimpleString& domain, const FileIdentity& on_disk);
  // Loads the sites the registry lists that are not loaded yet, as they
  // are on disk, writing nothing: a site without a readable file gets an
  // empty map and no identity, so that its file, once there, shows as
  // changed (and a damaged one is left to the next write).
  void LoadListedSitesWithoutWriting();

  // Reads a forgotten site's file when one is there now (the player
  // registered the site again), writing nothing; the site is remembered
  // again once its file was found.
  void ReadForgottenSite(const SimpleString& domain, FileState* state);
  // Ends a site's forgotten state: its cached map is what its file holds.
  void Remembered(FileState* state);
  uint64_t mForgetCount = 0;   // ForgetMark
  size_t mForgottenSites = 0;  // in the forgotten state now
  // Catches up with the disk and replaces the file in the open `folder`,
  // merging again (bounded) whenever another writer replaced it meanwhile.
  bool ReplaceWithMerges(const SimpleString& domain, int folder, ChangedKeys changed,
                         SettingsMap* settings, FileState* file_state);
  // The state of the domain's file, its cache entry made (not loaded) when
  // there is none yet. The reference stays valid while the manager lives.
  FileState& FileStateOf(const SimpleString& domain);
  // The panel's edits of the registry and of the trusted locations since
  // the master file was last read or written, made again on the file's
  // lists by the next write of the master (see registry_merge.h). Kept
  // until a write of the master succeeds or memory goes back to the file.
  ListEdits mRegistryEdits;
  ListEdits mTrustedEdits;
  void ForgetListEdits();
  // Taken by every write, so that two panels never interleave theirs.
  PanelLock mPanelLock;
  // Above zero while loading, whose writes are not the user's changes.
  int mLoading = 0;
  bool mWriteFailed = false;
  bool mSiteGone = false;
  bool mLockRefused = false;
  double mRewriteLimitSeconds = 10.0;  // see SetRewriteLimit

  // --- What failed, for TakeWriteFailure and TakeRemovalFailure ---
  StoreFailure mWriteFailure;  // the first since the last take
  int mWriteError = 0;         // the errno of the failing step of the write under way
  std::string mWriteLink;      // the link that write refused, if any
  bool mWriteLinkIsFile = false;
  bool mRemovalFailed = false;
  StoreFailure mRemovalFailure;
  void NoteRemovalFailure(const SimpleString& site, const RemovalFailure& failure);
  // The removals, their first failure kept in `*failure`.
  bool DeleteDomainSettingsFileIn(const SimpleString& domain, bool only_settings_file,
                                  RemovalFailure* failure);
  // The local storage root, opened as the removals open it.
  OpenedFolder OpenStorageRoot(RemovalFailure* failure) const;
  bool DeleteDomainStorageIn(const SimpleString& domain, RemovalFailure* failure);
  bool RemoveAllLocalStorage(RemovalFailure* failure);

  // Maps dropped from the cache by a reload or a merged write. Pointers
  // handed out may point into them: freed by ReleaseRetiredSettings.
  std::vector<SettingsMap*> mRetiredSettings;
  friend class BatchSteps;  // the batches' steps on the caller's thread
  std::shared_ptr<HoldingArea> mHolding;
  std::unique_ptr<HeldRemoval> NewHeldRemoval(HeldRemoval::Kind kind);
  // Trades "#SharedObjects" (in the open base folder `base`) for an empty
  // folder in `held`: true when all local storage went so.
  static bool SwapOutSharedObjects(int base, HeldRemoval* held);
  // The undo's parts: the moved entries of `held_folder` put back into
  // `folder` without replacing anything; the names that could not be.
  void RestoreRegistry(const HeldRemoval& held, const std::vector<std::string>& sites);
  std::unique_ptr<SettingsBatch> StartWrites(std::unique_ptr<SettingsBatch> batch);
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_SETTINGS_MANAGER_H_
