/*
 * Starts the real panel inside the benchmark and runs the GTK main loop up to a known point: idle,
 * a finished batch or a drawn window. StartPanel retires the old windows, closes their store,
 * opens the new one and only then starts the panel. PanelOn reuses that panel while the store's
 * address, kept in a static beside the list of contexts, still matches; RetirePanels clears the
 * address.
 */
#include "bench/panel_driver.h"

#include <gtk/gtk.h>

#include <vector>

#include "app/site_loading.h"
#include "startup/startup.h"
#include "store/manager/settings_manager.h"

namespace bench {

namespace {

// Returning FALSE removes the source, so each scheduling quits the loop once.
gboolean QuitLoop(gpointer /*data*/) {
  gtk_main_quit();
  return FALSE;
}

// The panels started so far stay reachable, as the program's one context
// does; only the newest has a main window.
std::vector<_GnomeVZCapplet*>& Panels() {
  static std::vector<_GnomeVZCapplet*> panels;
  return panels;
}

const Store*& PanelStore() {
  static const Store* store = nullptr;
  return store;
}

}  // namespace

void RunUntilIdle() {
  gdk_flush();
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, QuitLoop, nullptr, nullptr);
  gtk_main();
}

void RunUntilSettled(_GnomeVZCapplet* context) {
  gdk_flush();
  // gtk_main_iteration blocks when nothing is pending, so a running batch is waited for without
  // spinning; a null context only drains events.
  while ((context != nullptr && store_batch_running(context)) || gtk_events_pending()) {
    gtk_main_iteration();
  }
}

void RunFor(double seconds) {
  g_timeout_add(static_cast<guint>(seconds * 1000), QuitLoop, nullptr);
  gtk_main();
}

void RetirePanels() {
  for (_GnomeVZCapplet* context : Panels()) {
    // A null main_dialog marks a panel already retired, so a repeated call destroys nothing twice.
    if (context->main_dialog == nullptr) continue;
    gtk_widget_destroy(context->main_dialog);
    context->main_dialog = nullptr;
  }
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  PanelStore() = nullptr;
}

_GnomeVZCapplet* StartPanel(const Store& store, StartTimes* times) {
  RetirePanels();
  CloseStore();
  const gint64 start = g_get_monotonic_time();
  // The store opens as the program opens it: the master alone, the sites
  // read once the window is shown.
  SASM::SettingsManager::CheckSitesLater(true);
  OpenStore(store);
  // The switch is static and outlasts this open, so it is turned off before anything else calls
  // OpenStore.
  SASM::SettingsManager::CheckSitesLater(false);
  static char program[] = "zintar-player-properties";
  char* arguments[] = {program, nullptr};
  char** argv = arguments;
  int argc = 1;
  int exit_status = 0;
  _GnomeVZCapplet* context = start_panel(&argc, &argv, &exit_status);
  if (context != nullptr && context->main_dialog != nullptr) {
    // Shown: the window's first drawing.
    bool drawn = false;
    const gulong handler =
        g_signal_connect(context->main_dialog, "expose-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventExpose*, gpointer data) -> gboolean {
                           *static_cast<bool*>(data) = true;
                           return FALSE;
                         }),
                         &drawn);
    gdk_flush();
    while (!drawn) gtk_main_iteration();
    // The handler writes to the local drawn, so it must be gone before this block ends.
    g_signal_handler_disconnect(context->main_dialog, handler);
    // Microseconds to seconds: 1250000 gives 1.25.
    if (times != nullptr) times->to_window = (g_get_monotonic_time() - start) / 1e6;
    while (sites_loading(context)) gtk_main_iteration();
    if (times != nullptr) times->to_loaded = (g_get_monotonic_time() - start) / 1e6;
  }
  RunUntilIdle();
  if (context != nullptr) Panels().push_back(context);
  PanelStore() = &store;
  return context;
}

_GnomeVZCapplet* PanelOn(const Store& store) {
  if (Panels().empty() || PanelStore() != &store) StartPanel(store);
  return Panels().empty() ? nullptr : Panels().back();
}

void TimedStart(benchmark::State& state, const Store& store) {
  for (auto _ : state) {
    // Teardown stays untimed; StartPanel repeats it and finds no window or store left.
    state.PauseTiming();
    RetirePanels();
    CloseStore();
    state.ResumeTiming();
    benchmark::DoNotOptimize(StartPanel(store));
  }
}

void RegisterFigure(const std::string& figure, const Store* store, int repetitions,
                    std::function<void(benchmark::State&)> body, bool manual_time) {
  const std::string name = figure + "/" + std::to_string(store->sites);
  benchmark::internal::Benchmark* run = benchmark::RegisterBenchmark(name.c_str(), body)
                                            ->Iterations(1)
                                            ->Repetitions(repetitions)
                                            ->Unit(benchmark::kMillisecond);
  if (manual_time) {
    run->UseManualTime();
  } else {
    // Wall time, because CPU time would leave out waits in the main loop.
    run->UseRealTime();
  }
}

}  // namespace bench
