// The store with many registered sites: loading it (which rewrites the
// master file and sizes every site's file), registering one more site, and
// building the master file image alone.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/linux_file_manager.h"
#include "store/file/settings_writer.h"
#include "store/manager/settings_manager.h"

namespace {

// The real file manager over a store of its own below /tmp.
class BenchFileManager : public SASM::LinuxFileManager {
 public:
  BenchFileManager() {
    char pattern[] = "/tmp/zintar-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) perror("mkdtemp");
    mRoot = pattern;
    mBase = (mRoot + "/Zintar_Player").c_str();
  }
  ~BenchFileManager() override { RemoveFileAtPath(mRoot.c_str()); }

  const SASM::SimpleString& GetUserSettingsBaseDirectory() const override { return mBase; }

 private:
  std::string mRoot;
  SASM::SimpleString mBase;
};

std::string SiteName(int index) { return "site" + std::to_string(index) + ".example"; }

// A store with `sites` registered sites, built once per benchmark run.
void Populate(BenchFileManager& files, int sites) {
  SASM::SettingsManager manager(&files);
  for (int i = 0; i < sites; ++i) manager.AddDomainWithDefaultSettings(SiteName(i).c_str());
}

void BM_LoadStore(benchmark::State& state) {
  BenchFileManager files;
  Populate(files, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SASM::SettingsManager manager(&files);
    benchmark::DoNotOptimize(manager.GetDomains());
  }
}
BENCHMARK(BM_LoadStore)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_AddOneMoreSite(benchmark::State& state) {
  BenchFileManager files;
  const int sites = static_cast<int>(state.range(0));
  Populate(files, sites);
  SASM::SettingsManager manager(&files);
  int next = sites;
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.AddDomainWithDefaultSettings(SiteName(next++).c_str()));
  }
}
BENCHMARK(BM_AddOneMoreSite)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_MasterImage(benchmark::State& state) {
  BenchFileManager files;
  Populate(files, static_cast<int>(state.range(0)));
  SASM::SettingsManager manager(&files);
  for (auto _ : state) {
    SMImplementation::SettingsWriter writer(&manager, SASM::SettingsManager::MasterDomain());
    unsigned char* image = nullptr;
    unsigned long length = 0;
    writer.GetNewSettingsWithName("settings", &image, length);
    std::unique_ptr<unsigned char[]> owned(image);
    benchmark::DoNotOptimize(image);
    state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(length));
  }
}
BENCHMARK(BM_MasterImage)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
