// The floors and the store's own figures, without a display.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <string>

#include "bench/figures.h"
#include "bench/other_writer.h"
#include "bench/store_maker.h"
#include "platform/linux_file_manager.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "settings/storage_setting.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_batch.h"
#include "store/manager/settings_manager.h"

namespace bench {

namespace {

// The real file manager with the base directory of one bench store.
class StoreFileManager : public SASM::LinuxFileManager {
 public:
  explicit StoreFileManager(const std::string& home) : mBase(StoreBase(home).c_str()) {}
  const SASM::SimpleString& GetUserSettingsBaseDirectory() const override { return mBase; }

 private:
  SASM::SimpleString mBase;
};

using Body = void (*)(benchmark::State&, Store*);

void Register(const char* figure, Store* store, int repetitions, Body body) {
  const std::string name = std::string(figure) + "/" + std::to_string(store->sites);
  benchmark::RegisterBenchmark(name.c_str(),
                               [store, body](benchmark::State& state) { body(state, store); })
      ->Iterations(1)
      ->Repetitions(repetitions)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

const SASM::SimpleString& DomainAt(const SASM::SDIVector* domains, uint32_t index) {
  return domains->itemAt(index)->mName;
}

// What a refresh of the storage page asks of the store for every row.
void StorageRows(SASM::SettingsManager* manager) {
  const SASM::SDIVector* domains = manager->GetDomains();
  for (uint32_t i = 0; domains != nullptr && i < domains->mCount; ++i) {
    StorageSetting storage(SASM::keys::kLimit, DomainAt(domains, i));
    // As the refresh does: one walk gives the number and the text.
    char text[80];
    const double used = storage.spaceUsed();
    StorageSetting::formatSpaceUsed(used, text, sizeof text);
    benchmark::DoNotOptimize(used);
    benchmark::DoNotOptimize(storage.getPermissionState());
  }
}

// As the panel's first refresh loads them: each site read for its limit.
void LoadEverySite(SASM::SettingsManager* manager) {
  const SASM::SDIVector* domains = manager->GetDomains();
  const SASM::SimpleString limit(SASM::keys::kLimit);
  for (uint32_t i = 0; domains != nullptr && i < domains->mCount; ++i) {
    benchmark::DoNotOptimize(manager->PeekSetting(limit, DomainAt(domains, i)));
  }
}

// The writes are bound by the disk: each starts with nothing left to
// write back from the one before, so that the floor and the store meet the
// same conditions.
void StartWritesClean(benchmark::State& state) {
  state.PauseTiming();
  sync();
  state.ResumeTiming();
}

// The global storage commit over every site, Allow and Ask in turn; with
// `replaced_first`, after another writer replaced every site's file.
void TimedGlobalStorage(benchmark::State& state, const Store& store, bool replaced_first) {
  static bool allow = false;
  OpenStore(store);
  LoadEverySite(SettingBase::mSettingsManager);
  for (auto _ : state) {
    if (replaced_first) {
      state.PauseTiming();
      ReplaceEverySiteFile(store.files);
      state.ResumeTiming();
    }
    StartWritesClean(state);
    allow = !allow;
    StorageSetting global(SASM::keys::kDefaultLimit, SASM::SettingsManager::MasterDomain());
    global
        .setPermissionState(allow ? PermissionSetting::kSettingsPermissionAllow
                                  : PermissionSetting::kSettingsPermissionAsk)
        .commit();
  }
}

}  // namespace

void RunStoreSession(const Store& store) {
  SASM::SettingsManager* manager = OpenStore(store);
  StorageRows(manager);
  StorageSetting global(SASM::keys::kDefaultLimit, SASM::SettingsManager::MasterDomain());
  const bool allowed = global.getPermissionState() == PermissionSetting::kSettingsPermissionAllow;
  for (bool allow : {!allowed, allowed}) {
    StorageSetting change(SASM::keys::kDefaultLimit, SASM::SettingsManager::MasterDomain());
    change
        .setPermissionState(allow ? PermissionSetting::kSettingsPermissionAllow
                                  : PermissionSetting::kSettingsPermissionAsk)
        .commit();
    // As the panel does once a change is shown.
    manager->ReleaseRetiredSettings();
  }
}

void CloseStore() {
  delete SettingBase::mSettingsManager;
  SettingBase::mSettingsManager = nullptr;
}

SASM::SettingsManager* OpenStore(const Store& store) {
  // The manager goes before the file manager it was made with.
  CloseStore();
  // Each store keeps its one file manager; managers come and go.
  static StoreFileManager* files = nullptr;
  static std::string files_home;
  if (files == nullptr || files_home != store.home) {
    delete files;
    files = new StoreFileManager(store.home);
    files_home = store.home;
  }
  SettingBase::mSettingsManager = new SASM::SettingsManager(files);
  return SettingBase::mSettingsManager;
}

bool StoreSyncsWrites() { return true; }

void RegisterStoreFigures(Store* store, int repetitions) {
  Register("floor_read", store, repetitions, [](benchmark::State& state, Store* s) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadFloor(s->files));
  });
  Register("floor_walk", store, repetitions, [](benchmark::State& state, Store* s) {
    for (auto _ : state) benchmark::DoNotOptimize(WalkFloor(s->files));
  });
  // Constructing the manager and loading every site.
  Register("store_open", store, repetitions, [](benchmark::State& state, Store* s) {
    for (auto _ : state) {
      state.PauseTiming();
      CloseStore();
      state.ResumeTiming();
      LoadEverySite(OpenStore(*s));
    }
  });
  // The store's part of a storage page refresh: the first on a freshly
  // opened store loads every site; a later one only sizes.
  Register("storage_rows_first", store, repetitions, [](benchmark::State& state, Store* s) {
    for (auto _ : state) {
      state.PauseTiming();
      SASM::SettingsManager* manager = OpenStore(*s);
      state.ResumeTiming();
      StorageRows(manager);
    }
  });
  Register("storage_rows_later", store, repetitions, [](benchmark::State& state, Store* s) {
    // The first pass, untimed, loads every site.
    SASM::SettingsManager* manager = OpenStore(*s);
    StorageRows(manager);
    for (auto _ : state) StorageRows(manager);
  });
}

void RegisterGlobalChangeFigures(Store* store, int repetitions) {
  Register("floor_write", store, repetitions, [](benchmark::State& state, Store* s) {
    for (auto _ : state)
      benchmark::DoNotOptimize(WriteFloor(s->files, s->site_images, StoreSyncsWrites()));
  });
  // What the global storage radio buttons commit: the master limit and
  // every site's, alternating between Allow and Ask (Block would delete
  // the local storage the other figures size).
  Register("global_storage", store, repetitions,
           [](benchmark::State& state, Store* s) { TimedGlobalStorage(state, *s, false); });
  // The same after another writer replaced every site's file since the
  // store read it: each is read again and merged with before it is written.
  Register("global_storage_replaced", store, repetitions,
           [](benchmark::State& state, Store* s) { TimedGlobalStorage(state, *s, true); });
  // What the global camera and microphone radio buttons do: the master
  // choice, then every site's state, as one batch of the store.
  Register("global_camera", store, repetitions, [](benchmark::State& state, Store* s) {
    static bool blocked = false;
    SASM::SettingsManager* manager = OpenStore(*s);
    LoadEverySite(manager);
    for (auto _ : state) {
      StartWritesClean(state);
      blocked = !blocked;
      SettingBase always(SASM::keys::kDefaultAlways, SASM::SettingsManager::MasterDomain());
      always.setBoolValue(blocked, always.mName);
      const PermissionSetting::_SettingsPermissionState site_state =
          blocked ? PermissionSetting::kSettingsPermissionBlock
                  : PermissionSetting::kSettingsPermissionAsk;
      const PermissionSetting permission(SASM::keys::kAlways, SASM::keys::kAllow, "");
      const auto batch =
          manager->StartBatch(manager->SiteDomains(), permission.itemsFor(site_state));
      manager->RunBatch(batch.get());
    }
  });
}

}  // namespace bench
