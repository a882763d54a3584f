// Driving the real panel from the benchmark: starting it on a store,
// running its main loop until the toolkit or a change of many sites is
// done, and registering a figure that does so. Needs a display.
#ifndef ZINTAR_BENCH_PANEL_DRIVER_H_
#define ZINTAR_BENCH_PANEL_DRIVER_H_

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "app/context.h"
#include "bench/figures.h"

namespace bench {

// Runs the main loop until everything the toolkit queued ahead of an idle
// of default priority is done: resizing, row validation, drawing.
void RunUntilIdle();

// Runs the main loop until no change of many sites is under way and no
// event is pending: the end of a bulk action's work.
void RunUntilSettled(_GnomeVZCapplet* context);

// Runs the main loop for `seconds`, so that what a change set going (the
// live view's reading of the master it wrote) is done before the next
// figure's clock starts.
void RunFor(double seconds);

// Seconds from opening the store to the main window's first drawing, and
// to every site read.
struct StartTimes {
  double to_window = 0;
  double to_loaded = 0;
};
// A panel started on `store` as the program starts (the store opened with
// its master alone), every site read, up to its first idle; the panel
// before it is retired and its store closed. Null when start-up failed.
_GnomeVZCapplet* StartPanel(const Store& store, StartTimes* times = nullptr);
// The newest panel when it shows `store`, else a new one on it.
_GnomeVZCapplet* PanelOn(const Store& store);
// Destroys the main window of every panel started so far, which stops its
// live view: a retired panel's store may be closed and removed. The
// contexts stay reachable, as the program's one context does.
void RetirePanels();

// Times StartPanel on `store` from a closed store, the panels before it
// retired: the whole start-up, the wait for the window.
void TimedStart(benchmark::State& state, const Store& store);

// One Google Benchmark run per repetition, one iteration each, named
// "<figure>/<sites>". With `manual_time` the body times itself
// (state.SetIterationTime).
void RegisterFigure(const std::string& figure, const Store* store, int repetitions,
                    std::function<void(benchmark::State&)> body, bool manual_time = false);

}  // namespace bench

#endif  // ZINTAR_BENCH_PANEL_DRIVER_H_
