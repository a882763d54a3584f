// Start-up to the window: warm (the store just used), and cold, on a copy
// of the store on a file system of its own (a loop device with direct I/O,
// so that nothing of it stays in the page cache of the file backing it)
// mounted afresh before each run, beside the read and walk floors measured
// on the same copy, each just after a fresh mount too.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/figures.h"
#include "bench/floors.h"
#include "bench/panel_driver.h"

namespace bench {

namespace {

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A copy of a store on a loop device of its own; removed with the
// program's end.
class ColdCopy {
 public:
  explicit ColdCopy(const Store& store)
      : mImage(store.home + ".cold.img"), mMount(store.home + ".cold") {
    mStore.home = mMount + "/home";
    mStore.sites = store.sites;
    if (geteuid() != 0) {
      mWhyNot = "cold figures need root (loop devices and mounts)";
      return;
    }
    // Room for the store's blocks and inodes; the image is sparse.
    const long long bytes = 256LL * 1024 * 1024 + static_cast<long long>(store.sites) * 96 * 1024;
    FILE* pipe = nullptr;
    char device[128] = {0};
    if (!Run("truncate -s " + std::to_string(bytes) + " " + Quoted(mImage)) ||
        (pipe =
             popen(("losetup --direct-io=on -f --show " + Quoted(mImage) + " 2>/dev/null").c_str(),
                   "r")) == nullptr) {
      mWhyNot = "no loop device";
      return;
    }
    const bool got = fgets(device, sizeof device, pipe) != nullptr;
    pclose(pipe);
    mDevice = got ? std::string(device, strcspn(device, "\n")) : std::string();
    if (mDevice.empty()) {
      mWhyNot = "no loop device could be set up here";
      return;
    }
    // Every inode table written now, not by the kernel while timing; an
    // inode per 4 KiB, as the store is mostly small files and folders.
    if (!Run("mkfs.ext4 -q -i 4096 -E lazy_itable_init=0,lazy_journal_init=0 " + Quoted(mDevice)) ||
        !Run("mkdir -p " + Quoted(mMount)) || !Mount() ||
        !Run("cp -a " + Quoted(store.home) + " " + Quoted(mStore.home)) ||
        !Run("umount " + Quoted(mMount))) {
      mWhyNot = "the loop device's file system could not be made";
      return;
    }
    mMounted = false;
    mStore.files = ListStoreFiles(mStore.home, mStore.sites);
    mReady = true;
  }

  ~ColdCopy() {
    if (mMounted) Run("umount " + Quoted(mMount));
    if (!mDevice.empty()) Run("losetup -d " + Quoted(mDevice));
    Run("rm -f " + Quoted(mImage));
    rmdir(mMount.c_str());
  }

  // Mounted afresh: nothing of the copy is cached. Empty when it could be.
  std::string Fresh() {
    if (!mReady) return mWhyNot;
    // Nothing may hold the file system open.
    RetirePanels();
    CloseStore();
    if (mMounted && !Run("umount " + Quoted(mMount))) return "could not unmount the copy";
    mMounted = false;
    if (!Mount()) return "could not mount the copy";
    return std::string();
  }

  // Unmounted, with nothing holding it, for the figures after.
  void Leave() {
    RetirePanels();
    CloseStore();
    if (mMounted && Run("umount " + Quoted(mMount))) mMounted = false;
  }

  const Store& store() const { return mStore; }

 private:
  bool Mount() {
    mMounted = Run("mount " + Quoted(mDevice) + " " + Quoted(mMount));
    return mMounted;
  }

  std::string mImage;
  std::string mMount;
  std::string mDevice;
  Store mStore;
  bool mReady = false;
  bool mMounted = false;
  std::string mWhyNot;
};

ColdCopy& CopyOf(const Store& store) {
  static std::map<std::string, std::unique_ptr<ColdCopy>> copies;
  std::unique_ptr<ColdCopy>& copy = copies[store.home];
  if (copy == nullptr) copy = std::make_unique<ColdCopy>(store);
  return *copy;
}

void TimedStartToWindow(benchmark::State& state, const Store& store) {
  StartTimes times;
  if (StartPanel(store, &times) == nullptr) {
    state.SkipWithError("the panel did not start");
    return;
  }
  state.SetIterationTime(times.to_window);
  state.counters["loaded"] = times.to_loaded;
}

// A figure on the cold copy of `store`: each iteration mounts it afresh
// first, then runs `once` on it; skipped with the reason where the copy
// cannot be made.
void RegisterColdFigure(const std::string& name, Store* store, int repetitions,
                        std::function<void(benchmark::State&, const Store&)> once) {
  RegisterFigure(
      name, store, repetitions,
      [store, once](benchmark::State& state) {
        ColdCopy& copy = CopyOf(*store);
        for (auto _ : state) {
          const std::string why_not = copy.Fresh();
          if (!why_not.empty()) {
            state.SkipWithError(why_not.c_str());
            break;
          }
          once(state, copy.store());
        }
        copy.Leave();
      },
      true);
}

}  // namespace

void RegisterStartFigures(Store* store, int repetitions, bool cold) {
  RegisterFigure(
      "start_to_window", store, repetitions,
      [store](benchmark::State& state) {
        for (auto _ : state) TimedStartToWindow(state, *store);
      },
      true);
  // The cold figures mount a copy of the store on a loop device: not in
  // the quick run the tests make.
  if (!cold) return;
  RegisterColdFigure("cold_floor_read", store, repetitions,
                     [](benchmark::State& state, const Store& copy) {
                       const gint64 start = g_get_monotonic_time();
                       benchmark::DoNotOptimize(ReadFloor(copy.files));
                       state.SetIterationTime((g_get_monotonic_time() - start) / 1e6);
                     });
  RegisterColdFigure("cold_floor_walk", store, repetitions,
                     [](benchmark::State& state, const Store& copy) {
                       const gint64 start = g_get_monotonic_time();
                       benchmark::DoNotOptimize(WalkFloor(copy.files));
                       state.SetIterationTime((g_get_monotonic_time() - start) / 1e6);
                     });
  RegisterColdFigure("cold_start_to_window", store, repetitions, TimedStartToWindow);
}

}  // namespace bench
