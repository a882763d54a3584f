// The panel's figures under a display: start-up to the first idle of the
// main loop, the refresh of each page with its list store and view, the
// same with a list sorted by each sortable column and with the per-site
// dialog shown, and a keystroke in the dialog's search field.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "app/context.h"
#include "app/refresh.h"
#include "bench/figures.h"
#include "bench/panel_driver.h"

namespace bench {

namespace {

GtkTreeSortable* Sortable(_GnomeVZCapplet* context, const char* list_id) {
  return GTK_TREE_SORTABLE(gtk_builder_get_object(context->builder, list_id));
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
  RegisterFigure("start_to_idle", store, repetitions,
                 [store](benchmark::State& state) { TimedStart(state, *store); });
  for (const Page& page : Pages()) {
    const int number = page.number;
    RegisterFigure(
        std::string("page_") + page.name, store, repetitions,
        [store, number](benchmark::State& state) { TimedRefresh(state, PanelOn(*store), number); });
    for (int column : page.sort_columns) {
      const char* list_id = page.list_id;
      RegisterFigure(std::string("page_") + page.name + "_sorted_" + std::to_string(column), store,
                     repetitions, [store, number, list_id, column](benchmark::State& state) {
                       _GnomeVZCapplet* context = PanelOn(*store);
                       if (context != nullptr) {
                         gtk_tree_sortable_set_sort_column_id(Sortable(context, list_id), column,
                                                              GTK_SORT_ASCENDING);
                         // The view's answer to the new order is not the
                         // refresh's: it settles before the clock starts.
                         RunUntilIdle();
                       }
                       TimedRefresh(state, context, number);
                       if (context != nullptr) {
                         gtk_tree_sortable_set_sort_column_id(
                             Sortable(context, list_id), GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                             GTK_SORT_ASCENDING);
                       }
                     });
    }
    const char* dialog_id = page.dialog_id;
    const char* search_id = page.search_id;
    for (bool drawn : {false, true}) {
      RegisterFigure(
          std::string("page_") + page.name + "_filter_keystroke" + (drawn ? "_drawn" : ""), store,
          repetitions, [store, number, dialog_id, search_id, drawn](benchmark::State& state) {
            TimedKeystroke(state, PanelOn(*store), number, dialog_id, search_id, drawn);
          });
    }
    RegisterFigure(std::string("page_") + page.name + "_dialog_shown", store, repetitions,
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

}  // namespace bench
