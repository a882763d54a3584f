// A master of many keys: the player may keep settings of its own per movie
// or per host in the global settings, tens or hundreds of thousands of
// them. Opening such a store and changing one global setting, each beside
// its floor: reading the master file, and the safe replacement of it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/floors.h"
#include "bench/panel_driver.h"
#include "settings/setting_base.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"

namespace bench {

namespace {

// The master alone, as the write floor takes a list of files.
StoreFiles MasterOnly(const Store& store) {
  StoreFiles files;
  files.site_files.push_back(store.files.master_file);
  return files;
}

}  // namespace

void RegisterMasterFigures(Store* store, int repetitions) {
  RegisterFigure("floor_master_read", store, repetitions, [store](benchmark::State& state) {
    StoreFiles master;
    master.master_file = store->files.master_file;
    for (auto _ : state) benchmark::DoNotOptimize(ReadFloor(master));
  });
  RegisterFigure("floor_master_write", store, repetitions, [store](benchmark::State& state) {
    const StoreFiles master = MasterOnly(*store);
    const std::vector<std::vector<unsigned char>> image = ReadSiteImages(master);
    for (auto _ : state) {
      state.PauseTiming();
      sync();
      state.ResumeTiming();
      benchmark::DoNotOptimize(WriteFloor(master, image, StoreSyncsWrites()));
    }
  });
  // Constructing the settings manager: the master read, completed with its
  // defaults and checked against the sites' folders.
  RegisterFigure("master_open", store, repetitions, [store](benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      CloseStore();
      state.ResumeTiming();
      benchmark::DoNotOptimize(OpenStore(*store));
    }
  });
  // One global setting changed (the camera's "ask" and "block" in turn):
  // the master rewritten with it.
  RegisterFigure("master_change", store, repetitions, [store](benchmark::State& state) {
    static bool blocked = false;
    OpenStore(*store);
    for (auto _ : state) {
      state.PauseTiming();
      sync();
      state.ResumeTiming();
      blocked = !blocked;
      SettingBase always(SASM::keys::kDefaultAlways, SASM::SettingsManager::MasterDomain());
      always.setBoolValue(blocked, always.mName);
    }
  });
}

void RegisterMasterPanelFigures(Store* store, int repetitions) {
  // The window's wait: the whole start-up up to the first idle.
  RegisterFigure("master_start_to_idle", store, repetitions,
                 [store](benchmark::State& state) { TimedStart(state, *store); });
}

}  // namespace bench
