// The panel's figures under a display: start-up to the first idle of the
// main loop, the refresh of each page with its list store and view, the
// same with a list sorted by each sortable column and with the per-site
// dialog shown, a keystroke in the dialog's search field, and the peak
// memory of a panel.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/context.h"
#include "app/refresh.h"
#include "bench/figures.h"
#include "startup/startup.h"

namespace bench {

namespace {

gboolean QuitLoop(gpointer /*data*/) {
  gtk_main_quit();
  return FALSE;
}

// Runs the main loop until everything the toolkit queued ahead of an idle
// of default priority is done: resizing, row validation, drawing.
void RunUntilIdle() {
  gdk_flush();
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, QuitLoop, nullptr, nullptr);
  gtk_main();
}

// The panels started so far stay reachable, as the program's one context
// does; only the newest is shown.
std::vector<_GnomeVZCapplet*>& Panels() {
  static std::vector<_GnomeVZCapplet*> panels;
  return panels;
}

const Store*& PanelStore() {
  static const Store* store = nullptr;
  return store;
}

_GnomeVZCapplet* StartPanel(const Store& store) {
  if (!Panels().empty() && Panels().back()->main_dialog != nullptr) {
    gtk_widget_hide(Panels().back()->main_dialog);
  }
  OpenStore(store);
  static char program[] = "zintar-player-properties";
  char* arguments[] = {program, nullptr};
  char** argv = arguments;
  int argc = 1;
  int exit_status = 0;
  _GnomeVZCapplet* context = start_panel(&argc, &argv, &exit_status);
  RunUntilIdle();
  if (context != nullptr) Panels().push_back(context);
  PanelStore() = &store;
  return context;
}

// The newest panel when it shows `store`, else a new one on it.
_GnomeVZCapplet* PanelOn(const Store& store) {
  if (Panels().empty() || PanelStore() != &store) StartPanel(store);
  return Panels().empty() ? nullptr : Panels().back();
}

GtkTreeSortable* Sortable(_GnomeVZCapplet* context, const char* list_id) {
  return GTK_TREE_SORTABLE(gtk_builder_get_object(context->builder, list_id));
}

void Register(const std::string& figure, Store* store, int repetitions,
              std::function<void(benchmark::State&)> body) {
  const std::string name = figure + "/" + std::to_string(store->sites);
  benchmark::RegisterBenchmark(name.c_str(), body)
      ->Iterations(1)
      ->Repetitions(repetitions)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

struct Page {
  const char* name;
  int number;
  const char* list_id;
  const char* dialog_id;
  const char* search_id;
  std::vector<int> sort_columns;
};

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = {
      {"storage",
       0,
       "site_storage_list",
       "storage_by_site_dialog",
       "site_storage_search_entry",
       {kStorageDomain, kStorageUsedBytes, kStorageState}},
      {"camera",
       1,
       "site_privacy_list",
       "cam_and_mic_by_site_dialog",
       "site_privacy_search_entry",
       {kPermissionDomain, kPermissionState}},
      {"p2p",
       2,
       "site_p2p_list",
       "p2p_by_site_dialog",
       "site_p2p_search_entry",
       {kPermissionDomain, kPermissionState}},
  };
  return pages;
}

void TimedRefresh(benchmark::State& state, _GnomeVZCapplet* context, int page) {
  for (auto _ : state) {
    if (context == nullptr) {
      state.SkipWithError("the panel did not start");
      return;
    }
    refresh_page(context, page);
    RunUntilIdle();
  }
}

// One keystroke in the per-site dialog's search field, from "ma" to "map"
// (about one site in twelve shows): the handler alone (the rows filtered
// and counted, the new rows in the view), or up to the next idle, with
// every row shown measured and the view drawn. The filter works on the
// rows the refresh read.
void TimedKeystroke(benchmark::State& state, _GnomeVZCapplet* context, int page,
                    const char* dialog_id, const char* search_id, bool drawn) {
  GtkWidget* dialog = context != nullptr ? get_widget(context->builder, dialog_id) : nullptr;
  GtkWidget* search = context != nullptr ? get_widget(context->builder, search_id) : nullptr;
  for (auto _ : state) {
    if (dialog == nullptr || search == nullptr) {
      state.SkipWithError("the panel did not start");
      return;
    }
    state.PauseTiming();
    refresh_page(context, page);
    gtk_widget_show(dialog);
    gtk_entry_set_text(GTK_ENTRY(search), "ma");
    RunUntilIdle();
    state.ResumeTiming();
    gtk_entry_set_text(GTK_ENTRY(search), "map");
    if (drawn) RunUntilIdle();
  }
  if (search != nullptr) gtk_entry_set_text(GTK_ENTRY(search), "");
  if (dialog != nullptr) gtk_widget_hide(dialog);
  RunUntilIdle();
}

}  // namespace

void RegisterPanelFigures(Store* store, int repetitions) {
  Register("start_to_idle", store, repetitions, [store](benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      CloseStore();
      state.ResumeTiming();
      benchmark::DoNotOptimize(StartPanel(*store));
    }
  });
  for (const Page& page : Pages()) {
    const int number = page.number;
    Register(
        std::string("page_") + page.name, store, repetitions,
        [store, number](benchmark::State& state) { TimedRefresh(state, PanelOn(*store), number); });
    for (int column : page.sort_columns) {
      const char* list_id = page.list_id;
      Register(std::string("page_") + page.name + "_sorted_" + std::to_string(column), store,
               repetitions, [store, number, list_id, column](benchmark::State& state) {
                 _GnomeVZCapplet* context = PanelOn(*store);
                 if (context != nullptr) {
                   gtk_tree_sortable_set_sort_column_id(Sortable(context, list_id), column,
                                                        GTK_SORT_ASCENDING);
                 }
                 TimedRefresh(state, context, number);
                 if (context != nullptr) {
                   gtk_tree_sortable_set_sort_column_id(Sortable(context, list_id),
                                                        GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                                        GTK_SORT_ASCENDING);
                 }
               });
    }
    const char* dialog_id = page.dialog_id;
    const char* search_id = page.search_id;
    for (bool drawn : {false, true}) {
      Register(std::string("page_") + page.name + "_filter_keystroke" + (drawn ? "_drawn" : ""),
               store, repetitions,
               [store, number, dialog_id, search_id, drawn](benchmark::State& state) {
                 TimedKeystroke(state, PanelOn(*store), number, dialog_id, search_id, drawn);
               });
    }
    Register(std::string("page_") + page.name + "_dialog_shown", store, repetitions,
             [store, number, dialog_id](benchmark::State& state) {
               _GnomeVZCapplet* context = PanelOn(*store);
               GtkWidget* dialog =
                   context != nullptr ? get_widget(context->builder, dialog_id) : nullptr;
               if (dialog != nullptr) {
                 gtk_widget_show(dialog);
                 RunUntilIdle();
               }
               TimedRefresh(state, context, number);
               if (dialog != nullptr) gtk_widget_hide(dialog);
             });
  }
}

long PeakMemoryKiB(const std::string& home) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = '\0';
  const std::string command = std::string("'") + self + "' '--memory-child=" + home + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long kib = -1;
  if (fscanf(child, "%ld", &kib) != 1) kib = -1;
  return pclose(child) == 0 ? kib : -1;
}

int RunMemoryChild(const std::string& home) {
  int argc = 1;
  static char program[] = "zintar_bench";
  char* arguments[] = {program, nullptr};
  char** argv = arguments;
  if (!gtk_init_check(&argc, &argv)) return 1;
  Store store{home, 0, {}, {}};
  if (StartPanel(store) == nullptr) return 1;
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}

}  // namespace bench
