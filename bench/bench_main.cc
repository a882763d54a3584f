// zintar_bench: the store and the panel at scale, each figure beside the
// floor measured in the same run. See bench/README.md.
//
//   zintar_bench [--sites=1000,10000,50000] [--master-keys=50000,200000]
//                [--stores=DIR] [--repetitions=3] [--keep-stores] [--no-cold]
//                [benchmark options]
//
// Makes one store of realistic shape per size below DIR (default
// /tmp/zintar-benchstores), and one per master size whose master holds
// that many keys of the player's own, runs every figure, prints Google Benchmark's
// table and then a summary of each figure as a ratio to its floor and as a
// cost per site. The panel's figures need a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/store_maker.h"
#include "platform/linux_file_manager.h"

namespace {

// The sites registered in a store made for its master's keys.
constexpr int kMasterStoreSites = 20;

// A default holds until its option is given; ParseSizes clears the list first, so the given sizes
// replace the default ones and are not added to them.
struct Options {
  std::vector<int> sites = {1000, 10000, 50000};
  std::vector<int> master_keys = {50000, 200000};
  std::string stores = "/tmp/zintar-benchstores";
  int repetitions = 3;
  bool keep_stores = false;
  bool cold = true;
};

// "N,N...": positive numbers, or none at all when `text` is empty.
bool ParseSizes(const char* text, std::vector<int>* sizes) {
  sizes->clear();
  // Each pass reads one number and steps over one comma, so "1000,10000" gives 1000 and then
  // 10000. Where no number can be read strtol leaves end at p; returning there also keeps the loop
  // from standing still on the same character.
  for (const char* p = text; *p != '\0';) {
    char* end = nullptr;
    const long n = strtol(p, &end, 10);
    if (end == p || n <= 0) return false;
    sizes->push_back(static_cast<int>(n));
    p = *end == ',' ? end + 1 : end;
  }
  return true;
}

// Takes our own options out of argv and leaves the rest to the library.
bool ParseOptions(int* argc, char** argv, Options* options) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const char* arg = argv[i];
    if (strncmp(arg, "--sites=", 8) == 0) {
      if (!ParseSizes(arg + 8, &options->sites)) return false;
    } else if (strncmp(arg, "--master-keys=", 14) == 0) {
      if (!ParseSizes(arg + 14, &options->master_keys)) return false;
    } else if (strncmp(arg, "--stores=", 9) == 0) {
      options->stores = arg + 9;
    } else if (strncmp(arg, "--repetitions=", 14) == 0) {
      options->repetitions = atoi(arg + 14);
      if (options->repetitions <= 0) return false;
    } else if (strcmp(arg, "--keep-stores") == 0) {
      options->keep_stores = true;
    } else if (strcmp(arg, "--no-cold") == 0) {
      options->cold = false;
    } else {
      // The arguments left over are moved down in the same array. kept is never ahead of i, so no
      // argument is overwritten before it was read. With "--no-cold --x" in places 1 and 2, "--x"
      // moves to place 1 and argc becomes 2.
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  // kept is at most the old argc, and argv has a slot at that index for its closing null pointer,
  // so this write stays inside the array.
  argv[kept] = nullptr;
  // "--sites=" with nothing after it parses but is refused here, as the summary is built on at
  // least one size. "--master-keys=" with nothing is allowed: no master store is made and the
  // master's table is left out.
  return !options->sites.empty();
}

// Keeps the seconds per iteration of every figure: the median of the
// repetitions, or the one run.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  explicit CollectingReporter(int repetitions) : mRepetitions(repetitions) {}

  // The base class prints the table as usual; the override then picks the one run of each figure
  // worth keeping. With one repetition there is no median to wait for, so the plain iteration run
  // is taken; with more, the single repetitions are passed over and the median aggregate is taken.
  // Runs that failed or did no iterations are dropped, so Seconds answers -1 for them, and the
  // division below is never by zero.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const bool wanted = mRepetitions == 1
                              ? run.run_type == Run::RT_Iteration
                              : run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!wanted) continue;
      // The key is the registered name without the suffixes the library adds for repetitions or
      // aggregates. A figure must therefore be registered as "name/size", such as
      // "floor_read/1000", for Seconds to find it.
      const std::string& name = run.run_name.function_name;
      // The library reports time as a total over the iterations: 6 s over 3 iterations is kept as
      // 2 s.
      mSeconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      for (const auto& counter : run.counters)
        mSeconds[name + "#" + counter.first] = counter.second;
    }
  }

  // The figure's seconds, or with `counter` the counter it keeps; -1 when
  // the figure did not run.
  double Seconds(const std::string& figure, int sites, const char* counter = nullptr) const {
    // Must build the same key that ReportRuns stores: "bulk_delete_all/1000" for the time,
    // "bulk_delete_all/1000#rm_rf" for a counter.
    std::string name = figure + "/" + std::to_string(sites);
    if (counter != nullptr) name += std::string("#") + counter;
    const auto found = mSeconds.find(name);
    return found != mSeconds.end() ? found->second : -1.0;
  }

 private:
  int mRepetitions;
  std::map<std::string, double> mSeconds;
};

// One line of a summary table. Cell looks at the fields in a fixed order: with over set the row is
// a ratio of two values of the same figure, else with counter set it is that counter in seconds,
// else it is the figure's time, set against its floor if it has one. A row with over or counter
// therefore has no use for a floor.
struct Row {
  const char* label;
  const char* figure;
  std::vector<const char*> floor;  // figures whose sum is the floor
  // Printed as it stands in the last column; no result is compared with it.
  const char* goal;
  // When set, the row shows this counter of the figure, in seconds, and
  // not the figure's time.
  const char* counter = nullptr;
  // When set, the row shows the figure's time (or `counter`) over this
  // counter of the same figure.
  const char* over = nullptr;
};

// The goal of every bulk action through the panel, and of the store's own
// part of the global changes.
constexpr char kBulkGoal[] = "0.25x at 10000, 0.3x at 50000";
constexpr char kBlockGoal[] = "0.2 s";

// The order here is the order printed, and a label that starts with two spaces belongs to the row
// above it. The figure, floor and counter names are lookup keys: one that matches nothing measured
// does not stop the summary, it shows as "-" or as a time without its ratio.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"floor: read (open, read, close every file)", "floor_read", {}, ""},
      {"floor: walk (link-safe status walk of every tree)", "floor_walk", {}, ""},
      {"floor: write (create, write, rename every site file)", "floor_write", {}, ""},
      {"store open / read floor", "store_open", {"floor_read"}, "0.8x"},
      {"start to first idle / read + walk", "start_to_idle", {"floor_read", "floor_walk"}, "1.2x"},
      {"start to window, warm / read + walk",
       "start_to_window",
       {"floor_read", "floor_walk"},
       "0.3 s"},
      {"  every site read", "start_to_window", {}, "", "loaded"},
      {"cold floor: read, on a fresh mount", "cold_floor_read", {}, ""},
      {"cold floor: walk, on a fresh mount", "cold_floor_walk", {}, ""},
      {"cold start to window / cold read + walk",
       "cold_start_to_window",
       {"cold_floor_read", "cold_floor_walk"},
       "0.2x"},
      {"  every site read", "cold_start_to_window", {}, "", "loaded"},
      {"storage rows, store only, first / read + walk",
       "storage_rows_first",
       {"floor_read", "floor_walk"},
       ""},
      {"storage rows, store only, later / walk", "storage_rows_later", {"floor_walk"}, ""},
      {"storage page refresh / read + walk", "page_storage", {"floor_read", "floor_walk"}, "1.0x"},
      {"  sorted by site / unsorted", "page_storage_sorted_0", {"page_storage"}, "1.0x"},
      {"  sorted by used space / unsorted", "page_storage_sorted_1", {"page_storage"}, "1.0x"},
      {"  sorted by permission / unsorted", "page_storage_sorted_2", {"page_storage"}, "1.0x"},
      {"  per-site dialog shown / unsorted", "page_storage_dialog_shown", {"page_storage"}, "1.0x"},
      {"  search keystroke, filtered / unsorted",
       "page_storage_filter_keystroke",
       {"page_storage"},
       ""},
      {"  search keystroke, drawn / unsorted",
       "page_storage_filter_keystroke_drawn",
       {"page_storage"},
       ""},
      {"camera page refresh / read floor", "page_camera", {"floor_read"}, "0.3x"},
      {"  sorted by site / unsorted", "page_camera_sorted_0", {"page_camera"}, "1.0x"},
      {"  sorted by permission / unsorted", "page_camera_sorted_1", {"page_camera"}, "1.0x"},
      {"  per-site dialog shown / unsorted", "page_camera_dialog_shown", {"page_camera"}, "1.0x"},
      {"  search keystroke, filtered / unsorted",
       "page_camera_filter_keystroke",
       {"page_camera"},
       ""},
      {"  search keystroke, drawn / unsorted",
       "page_camera_filter_keystroke_drawn",
       {"page_camera"},
       ""},
      {"peer-assisted page refresh / read floor", "page_p2p", {"floor_read"}, "0.3x"},
      {"  sorted by site / unsorted", "page_p2p_sorted_0", {"page_p2p"}, "1.0x"},
      {"  sorted by permission / unsorted", "page_p2p_sorted_1", {"page_p2p"}, "1.0x"},
      {"  per-site dialog shown / unsorted", "page_p2p_dialog_shown", {"page_p2p"}, "1.0x"},
      {"  search keystroke, filtered / unsorted", "page_p2p_filter_keystroke", {"page_p2p"}, ""},
      {"  search keystroke, drawn / unsorted", "page_p2p_filter_keystroke_drawn", {"page_p2p"}, ""},
      {"global storage change, store only / write floor",
       "global_storage",
       {"floor_write"},
       kBulkGoal},
      {"  after every site's file was replaced, store only / write floor",
       "global_storage_replaced",
       {"floor_write"},
       "0.3x"},
      {"global camera change, store only / write floor",
       "global_camera",
       {"floor_write"},
       kBulkGoal},
      {"bulk: global storage, panel / write floor",
       "bulk_global_storage",
       {"floor_write"},
       kBulkGoal},
      {"  longest main-loop block", "bulk_global_storage", {}, kBlockGoal, "longest_block"},
      {"  after every site's file was replaced, panel / write floor",
       "bulk_global_storage_replaced",
       {"floor_write"},
       "0.3x"},
      {"  longest main-loop block",
       "bulk_global_storage_replaced",
       {},
       kBlockGoal,
       "longest_block"},
      {"bulk: global camera, panel / write floor",
       "bulk_global_camera",
       {"floor_write"},
       kBulkGoal},
      {"  longest main-loop block", "bulk_global_camera", {}, kBlockGoal, "longest_block"},
      {"bulk: delete all, panel / write floor", "bulk_delete_all", {"floor_write"}, kBulkGoal},
      {"  longest main-loop block", "bulk_delete_all", {}, kBlockGoal, "longest_block"},
      {"  shown / rm -rf of the same trees", "bulk_delete_all", {}, "0.1x", nullptr, "rm_rf"},
      {"  disk clean / rm -rf of the same trees",
       "bulk_delete_all",
       {},
       "1.2x",
       "disk_clean",
       "rm_rf"},
      {"bulk: remove 5,000 selected sites, panel / write floor",
       "bulk_remove_sites",
       {"floor_write"},
       kBulkGoal},
      {"  longest main-loop block", "bulk_remove_sites", {}, kBlockGoal, "longest_block"},
      {"  shown / rm -rf of the same trees", "bulk_remove_sites", {}, "0.1x", nullptr, "rm_rf"},
      {"  disk clean / rm -rf of the same trees",
       "bulk_remove_sites",
       {},
       "1.2x",
       "disk_clean",
       "rm_rf"},
  };
  return rows;
}

std::string Cell(const CollectingReporter& results, const Row& row, int sites) {
  const double seconds = results.Seconds(row.figure, sites, row.counter);
  if (seconds < 0) return "-";
  char text[96];
  if (row.over != nullptr) {
    const double over = results.Seconds(row.figure, sites, row.over);
    // Covers both a counter that is missing, which comes back as -1, and one of zero, which cannot
    // be divided by.
    if (over <= 0) return "-";
    snprintf(text, sizeof text, "%.2fx (%.3f s / %.3f s)", seconds / over, seconds, over);
    return text;
  }
  if (row.counter != nullptr) {
    snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
  }
  double floor = 0;
  for (const char* part : row.floor) {
    const double s = results.Seconds(part, sites);
    // One missing part spoils the whole floor: a sum of the others would be too small and make the
    // ratio look worse than it is. The -1 sends the cell to the last branch, which prints the time
    // without a ratio. With both parts there, 2 s against a read of 1 s and a walk of 0.6 s prints
    // 1.25x, and at 1000 sites 2000 us/site.
    if (s < 0) {
      floor = -1;
      break;
    }
    floor += s;
  }
  if (row.floor.empty()) {
    snprintf(text, sizeof text, "%.3f s (%.1f us/site)", seconds, seconds * 1e6 / sites);
  } else if (floor > 0) {
    // A ratio far under its floor keeps a digit that says something.
    snprintf(
        text, sizeof text,
        seconds / floor < 0.1 ? "%.3fx (%.3f s, %.1f us/site)" : "%.2fx (%.3f s, %.1f us/site)",
        seconds / floor, seconds, seconds * 1e6 / sites);
  } else {
    snprintf(text, sizeof text, "%.3f s (%.1f us/site)", seconds, seconds * 1e6 / sites);
  }
  return text;
}

// The figures of the stores made for their master's keys.
const std::vector<Row>& MasterRows() {
  static const std::vector<Row> rows = {
      {"floor: read the master", "floor_master_read", {}, ""},
      {"floor: write the master (create, write, flush, rename)", "floor_master_write", {}, ""},
      {"store open / read floor", "master_open", {"floor_master_read"}, "1.5 per key"},
      {"one global change / write floor", "master_change", {"floor_master_write"}, "1.5 per key"},
      {"start to first idle / read floor",
       "master_start_to_idle",
       {"floor_master_read"},
       "60 s; 1.5 per key"},
  };
  return rows;
}

// The cost per site at the largest size over that at the smallest.
std::string Flatness(const CollectingReporter& results, const char* figure,
                     const std::vector<int>& sizes) {
  // The first size of the list is taken as the smallest and the last as the largest, so the sizes
  // need to be given in rising order. A single size has nothing to be compared with.
  if (sizes.size() < 2) return "-";
  const double first = results.Seconds(figure, sizes.front());
  const double last = results.Seconds(figure, sizes.back());
  if (first <= 0 || last < 0) return "-";
  char text[32];
  // 1.00 means the cost grows in step with the size. 0.5 s at 1000 sites is 500 us each and 30 s
  // at 50000 is 600 us each, which gives 1.20.
  snprintf(text, sizeof text, "%.2f", (last / sizes.back()) / (first / sizes.front()));
  return text;
}

// Peak memory in KiB by store size, 0 for the empty store; -1 when it
// could not be measured.
using PeakMemory = std::map<int, long>;

// Filled at two points of main: first_idle as each store is made, the other two after the
// benchmarks have run. Without a display the first two maps stay empty and their rows show "-".
struct MemoryFigures {
  PeakMemory first_idle;
  PeakMemory session;
  PeakMemory store_session;
};

void PrintMemoryRow(const char* label, const PeakMemory& memory, const std::vector<int>& sizes,
                    const char* goal) {
  // The empty store's peak is the baseline taken off each size, so without it the whole row is
  // "-". With 50000 KiB for the empty store and 60000 KiB at 10000 sites, the cell shows 1.00 KiB
  // per site.
  const auto empty = memory.find(0);
  printf("| %s |", label);
  for (int sites : sizes) {
    const auto found = memory.find(sites);
    if (empty == memory.end() || found == memory.end() || found->second < 0 || empty->second < 0) {
      printf(" - |");
    } else {
      printf(" %.2f KiB (%ld KiB in all) |",
             static_cast<double>(found->second - empty->second) / sites, found->second);
    }
  }
  // The bar at the start closes an empty cell under the column for largest over smallest, which
  // has no value for memory.
  printf(" | %s |\n", goal);
}

// A cell of the master's table: a floor in milliseconds (the master is
// read in well under one), a figure as its ratio to the floor and seconds.
std::string MasterCell(const CollectingReporter& results, const Row& row, int keys) {
  const double seconds = results.Seconds(row.figure, keys);
  if (seconds < 0) return "-";
  double floor = 0;
  // A floor that was not measured comes back as -1 and counts as 0 here, so the cell falls through
  // to plain seconds. A figure of 0.003 s over a floor of 2 ms shows 1.5x.
  for (const char* part : row.floor) floor += std::max(0.0, results.Seconds(part, keys));
  char text[64];
  if (row.floor.empty()) {
    snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else if (floor > 0) {
    snprintf(text, sizeof text, "%.1fx (%.3f s)", seconds / floor, seconds);
  } else {
    snprintf(text, sizeof text, "%.3f s", seconds);
  }
  return text;
}

// The master's table: its sizes are keys.
void PrintMasterSummary(const CollectingReporter& results, const Options& options) {
  if (options.master_keys.empty()) return;
  printf("\n| master of many keys |");
  for (int keys : options.master_keys) printf(" %d keys |", keys);
  printf(" per key, largest / smallest | goal |\n|---|");
  // A Markdown table needs as many cells in this line as in its heading: one for the label, one
  // for each size and two for the closing columns.
  for (size_t i = 0; i < options.master_keys.size(); ++i) printf("---|");
  printf("---|---|\n");
  for (const Row& row : MasterRows()) {
    printf("| %s |", row.label);
    for (int keys : options.master_keys) printf(" %s |", MasterCell(results, row, keys).c_str());
    printf(" %s | %s |\n", Flatness(results, row.figure, options.master_keys).c_str(), row.goal);
  }
}

void PrintSummary(const CollectingReporter& results, const Options& options,
                  const MemoryFigures& memory) {
  printf("\n| figure |");
  for (int sites : options.sites) printf(" %d sites |", sites);
  printf(" per site, largest / smallest | goal |\n|---|");
  for (size_t i = 0; i < options.sites.size(); ++i) printf("---|");
  printf("---|---|\n");
  for (const Row& row : Rows()) {
    printf("| %s |", row.label);
    for (int sites : options.sites) printf(" %s |", Cell(results, row, sites).c_str());
    // Flatness looks up the figure's time, which is not what a counter's row shows, so the cell is
    // left blank there.
    const std::string flatness =
        row.counter != nullptr ? "" : Flatness(results, row.figure, options.sites);
    printf(" %s | %s |\n", flatness.c_str(), row.goal);
  }
  PrintMemoryRow("peak memory at first idle, per site above an empty store", memory.first_idle,
                 options.sites, "");
  PrintMemoryRow("peak memory over a session, per site above an empty store", memory.session,
                 options.sites, "0.5 KB (next 0.35 KB)");
  PrintMemoryRow("  the store alone over its part of the session", memory.store_session,
                 options.sites, "");
}

// Used both to make a master store and to remove it at the end, so that the two paths cannot
// differ.
std::string MasterStoreHome(const Options& options, int keys) {
  return options.stores + "/master-" + std::to_string(keys);
}

}  // namespace

// The order of the phases matters. Every store is made and its figures registered first, then all
// benchmarks run in one go, then the session memory is measured, and the summaries come after that
// because they draw on both. The stores are removed last.
int main(int argc, char** argv) {
  // A run with a memory child's option as its one argument does that job and ends, before options
  // are parsed, GTK is started or any store is made, so none of that happens in such a process.
  if (argc == 2 && bench::IsMemoryChildOption(argv[1])) return bench::RunMemoryChild(argv[1]);
  Options options;
  if (!ParseOptions(&argc, argv, &options)) {
    fprintf(stderr,
            "usage: zintar_bench [--sites=N,N...] [--master-keys=N,N...] [--stores=DIR] "
            "[--repetitions=R] [--keep-stores] [--no-cold] [benchmark options]\n");
    return 2;
  }
  // Our own options are already out of argv and this call takes out the library's, so whatever is
  // left is unknown and ends the run before the slow making of stores. GTK gets the arguments
  // after that, so its command line options are refused as well.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  // Unlike gtk_init, this returns false when there is no display and does not end the program, so
  // the store's figures can still run.
  const bool display = gtk_init_check(&argc, &argv);
  if (!display) fprintf(stderr, "zintar_bench: no display; the panel's figures are left out\n");

  // The register calls are handed plain pointers to these stores while the benchmarks run much
  // later, so the stores are owned here until main ends. Growth of the vector moves the owning
  // pointers and leaves each Store at its address.
  std::vector<std::unique_ptr<bench::Store>> stores;
  MemoryFigures memory;
  std::vector<int> sizes = options.sites;
  // Added to this copy and not to options.sites, so the summary gets no column for it.
  sizes.insert(sizes.begin(), 0);  // the empty store, for the memory baseline
  for (int sites : sizes) {
    auto store = std::make_unique<bench::Store>();
    store->home = options.stores + "/sites-" + std::to_string(sites);
    store->sites = sites;
    const auto start = std::chrono::steady_clock::now();
    if (!bench::MakeStore(store->home, sites)) return 1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    fprintf(stderr, "zintar_bench: made a store of %d sites in %.1f s\n", sites, took.count());
    store->files = bench::ListStoreFiles(store->home, sites);
    store->site_images = bench::ReadSiteImages(store->files);
    // Warm the cache before anything is timed.
    bench::ReadFloor(store->files);
    bench::WalkFloor(store->files);
    if (display) {
      // Taken while the store is as it was made: no benchmark has run on it yet.
      memory.first_idle[sites] = bench::PeakMemoryKiB(store->home, bench::MemorySpan::kFirstIdle);
    }
    // The empty store serves the memory rows alone: no figure is registered for it, and a cost per
    // site would divide by zero. Its directory stays on disk for the session measurements below.
    if (sites == 0) continue;
    // Google Benchmark by default runs figures in the order they are registered, so for each store
    // the global changes and the bulk actions come after the store, panel and start figures. Keep
    // that order when adding a figure that changes the store.
    bench::RegisterStoreFigures(store.get(), options.repetitions);
    if (display) {
      bench::RegisterPanelFigures(store.get(), options.repetitions);
      bench::RegisterStartFigures(store.get(), options.repetitions, options.cold);
    }
    bench::RegisterGlobalChangeFigures(store.get(), options.repetitions);
    if (display) bench::RegisterBulkFigures(store.get(), options.repetitions);
    stores.push_back(std::move(store));
  }
  for (int keys : options.master_keys) {
    auto store = std::make_unique<bench::Store>();
    store->home = MasterStoreHome(options, keys);
    // This field holds the number of keys here, not of sites, because MasterCell looks the results
    // up by keys. The store itself has kMasterStoreSites sites, which is why that number, and not
    // this field, goes to MakeStore and ListStoreFiles.
    store->sites = keys;
    if (!bench::MakeStore(store->home, kMasterStoreSites, keys)) return 1;
    store->files = bench::ListStoreFiles(store->home, kMasterStoreSites);
    bench::ReadFloor(store->files);
    bench::RegisterMasterFigures(store.get(), options.repetitions);
    if (display) bench::RegisterMasterPanelFigures(store.get(), options.repetitions);
    stores.push_back(std::move(store));
  }

  // Must be given the same repetitions as the figures were registered with: it decides whether a
  // lone run or a median is kept, and with the wrong one nothing would be collected.
  CollectingReporter reporter(options.repetitions);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Last, as its global changes rewrite every site's limit.
  for (int sites : sizes) {
    const std::string home = options.stores + "/sites-" + std::to_string(sites);
    if (display) memory.session[sites] = bench::PeakMemoryKiB(home, bench::MemorySpan::kSession);
    // Outside the display check, so this row is filled even when the panel cannot be shown.
    memory.store_session[sites] = bench::PeakMemoryKiB(home, bench::MemorySpan::kStoreSession);
  }
  PrintSummary(reporter, options, memory);
  PrintMasterSummary(reporter, options);

  // Removes the directories this run made, the empty store's among them, by the paths they were
  // made under. The directory that holds them is left in place.
  if (!options.keep_stores) {
    SASM::LinuxFileManager files;
    for (int sites : sizes)
      files.RemoveFileAtPath((options.stores + "/sites-" + std::to_string(sites)).c_str());
    for (int keys : options.master_keys)
      files.RemoveFileAtPath(MasterStoreHome(options, keys).c_str());
  }
  return 0;
}
