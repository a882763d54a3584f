// The figures of the benchmark: each is one Google Benchmark run per store
// size, named "<figure>/<sites>", and the summary compares each with its
// floor.
#ifndef ZINTAR_BENCH_FIGURES_H_
#define ZINTAR_BENCH_FIGURES_H_

#include <string>
#include <vector>

#include "bench/floors.h"

namespace SASM {
class SettingsManager;
}  // namespace SASM

namespace bench {

// One store made for the run.
struct Store {
  std::string home;
  // The sites it registers; for a store made for its master, the keys of
  // the player's own in the master, which name its figures.
  int sites;
  StoreFiles files;
  std::vector<std::vector<unsigned char>> site_images;
};

// A new settings manager over `store`, made the one that setting objects
// use (the one it replaces is deleted).
SASM::SettingsManager* OpenStore(const Store& store);
// Deletes the manager that setting objects use, if any. The figures do
// this before their clocks start: the program itself never deletes it.
void CloseStore();
// Whether the store's writes flush each file before the rename, so that
// the write floor does the same.
bool StoreSyncsWrites();

// The floors and the figures of the store alone (no display needed).
void RegisterStoreFigures(Store* store, int repetitions);
// The figures of the panel: start-up, page refreshes, sorted lists, the
// per-site dialogs. Needs a display (the toolkit already initialised).
void RegisterPanelFigures(Store* store, int repetitions);
// Start-up to the main window's first drawing, warm and cold (on a copy
// of the store on a loop device mounted afresh, as root; skipped where
// that cannot be done), with the read and walk floors on the cold copy;
// the cold ones only when `cold`. Needs a display.
void RegisterStartFigures(Store* store, int repetitions, bool cold);
// The global changes, which rewrite every site file; run after the store's
// and the panel's other figures.
void RegisterGlobalChangeFigures(Store* store, int repetitions);
// The bulk actions through the panel's handlers (the global storage and
// camera choices, Delete All, removing selected sites), each with the
// longest main-loop block during it; the last two on new copies of the
// store. Needs a display; run last.
void RegisterBulkFigures(Store* store, int repetitions);

// The figures of a store whose master holds `store->sites` keys of the
// player's own: its floors (reading the master, replacing it), opening the
// store and one change of a global setting.
void RegisterMasterFigures(Store* store, int repetitions);
// Start-up to the first idle on that store. Needs a display.
void RegisterMasterPanelFigures(Store* store, int repetitions);

// How far the panel runs before its peak memory is read: to its first
// idle, or through a session (every page shown, a sorted refresh, two
// global storage changes); or the store's own part of that session alone,
// without the toolkit (every site's storage row read, the same two global
// storage changes).
enum class MemorySpan { kFirstIdle, kSession, kStoreSession };

// Peak resident memory in KiB of a panel (or the store alone) started on
// the store below `home` and run for `span`, measured in a fresh process
// running this program; -1 on failure.
long PeakMemoryKiB(const std::string& home, MemorySpan span);
// Whether the program's one argument makes it that child.
bool IsMemoryChildOption(const char* argument);
// The body of that child: runs the panel, prints its peak memory.
int RunMemoryChild(const char* argument);
// The store's own session: every site's storage row read, then the global
// storage change made twice, between Allow and Ask, the one not chosen
// first.
void RunStoreSession(const Store& store);

}  // namespace bench

#endif  // ZINTAR_BENCH_FIGURES_H_
