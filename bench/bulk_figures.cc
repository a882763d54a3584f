// The bulk actions through the panel's own handlers on its real window:
// the global storage and camera choices, Delete All, and the removal of
// many selected sites from the storage list. Each is timed from the action
// (the click, or the OK that confirms it) until its work is done and the
// main loop has nothing left to do; beside it, the longest time the main
// loop went without dispatching meanwhile. For Delete All and the removal
// of sites, whose data goes into the panel's holding folder and is deleted
// for good in the background once the undo goes, also the time until the
// disk is clean (the undo dropped at once), beside `rm -rf` of a copy of
// the same trees made in the same run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/context.h"
#include "bench/figures.h"
#include "bench/other_writer.h"
#include "bench/panel_driver.h"
#include "bench/store_maker.h"
#include "editors/removal_undo.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"
#include "platform/linux_file_manager.h"
#include "tests/editors/modal_answer.h"

namespace bench {

namespace {

// At most this many sites are selected and removed at once.
constexpr int kSitesRemoved = 5000;

// The notebook's pages.
constexpr int kStoragePage = 0;
constexpr int kCameraPage = 1;
constexpr int kAdvancedPage = 3;

// What the live view does after a write of the master (it reads it back
// once the folder has been quiet for 150 ms) is left to run before the
// next action.
constexpr double kSettleSeconds = 0.3;

// The longest time the main loop went without dispatching since Start: a
// timeout of high priority, due every few milliseconds, keeps the largest
// gap between its calls, and the gap from the last call to the question.
class MainLoopWatch {
 public:
  MainLoopWatch() {
    mSource = g_timeout_add_full(G_PRIORITY_HIGH, kTickMilliseconds, Tick, this, nullptr);
  }
  ~MainLoopWatch() { g_source_remove(mSource); }
  MainLoopWatch(const MainLoopWatch&) = delete;
  MainLoopWatch& operator=(const MainLoopWatch&) = delete;

  void Start() {
    mLast = g_get_monotonic_time();
    mLongest = 0;
  }

  double LongestSeconds() const {
    return static_cast<double>(std::max(mLongest, g_get_monotonic_time() - mLast)) / 1e6;
  }

 private:
  static constexpr guint kTickMilliseconds = 5;

  static gboolean Tick(gpointer data) {
    auto* self = static_cast<MainLoopWatch*>(data);
    const gint64 now = g_get_monotonic_time();
    self->mLongest = std::max(self->mLongest, now - self->mLast);
    self->mLast = now;
    return G_SOURCE_CONTINUE;
  }

  guint mSource = 0;
  gint64 mLast = 0;
  gint64 mLongest = 0;
};

// One action's clock and its main-loop watch, started together.
class ActionClock {
 public:
  void Start() {
    mWatch.Start();
    mStart = g_get_monotonic_time();
    mStarted = true;
  }
  bool started() const { return mStarted; }

  // Runs the main loop until the action's work is done, then gives the
  // iteration its time and the longest block.
  void Finish(benchmark::State& state, _GnomeVZCapplet* context) {
    RunUntilSettled(context);
    state.SetIterationTime(Seconds());
    state.counters["longest_block"] = mWatch.LongestSeconds();
  }
  // Since Start.
  double Seconds() const { return static_cast<double>(g_get_monotonic_time() - mStart) / 1e6; }

 private:
  MainLoopWatch mWatch;
  gint64 mStart = 0;
  bool mStarted = false;
};

GtkWidget* Widget(_GnomeVZCapplet* context, const char* id) {
  return get_widget(context->builder, id);
}

void ShowPage(_GnomeVZCapplet* context, int page) {
  gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget(context, "velmora_zintar_notebook")), page);
  RunUntilIdle();
}

// Every timed write starts with nothing left to write back.
void SyncDisk() { sync(); }

// A global choice between two radio buttons, the one not chosen clicked
// each time, so that every iteration changes every site; with
// `replaced_first`, after another writer replaced every site's file.
void TimedGlobalChange(benchmark::State& state, const Store* store, int page, const char* first_id,
                       const char* second_id, bool replaced_first = false) {
  _GnomeVZCapplet* context = StartPanel(*store);
  if (context == nullptr || context->main_dialog == nullptr) {
    state.SkipWithError("the panel did not start");
    return;
  }
  ShowPage(context, page);
  for (auto _ : state) {
    GtkWidget* first = Widget(context, first_id);
    const bool first_chosen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(first));
    GtkWidget* button = first_chosen ? Widget(context, second_id) : first;
    if (replaced_first) ReplaceEverySiteFile(store->files);
    SyncDisk();
    ActionClock clock;
    clock.Start();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
    clock.Finish(state, context);
    RunFor(kSettleSeconds);
  }
}

// A panel on a new store of the same shape and size as `store`, which the
// action may empty. Null, with the error given, on failure.
_GnomeVZCapplet* PanelOnCopy(benchmark::State& state, const Store& store, Store* copy) {
  RetirePanels();
  CloseStore();
  copy->home = store.home + "-copy";
  copy->sites = store.sites;
  if (!MakeStore(copy->home, copy->sites)) {
    state.SkipWithError("the copy of the store could not be made");
    return nullptr;
  }
  _GnomeVZCapplet* context = StartPanel(*copy);
  if (context == nullptr || context->main_dialog == nullptr) {
    state.SkipWithError("the panel did not start");
    return nullptr;
  }
  return context;
}

// The panel on the copy goes before its store, and so does the manager.
void RemoveCopy(const Store& copy) {
  RetirePanels();
  CloseStore();
  SASM::LinuxFileManager files;
  files.RemoveFileAtPath(copy.home.c_str());
}

// `rm -rf` of `paths`, timed until it ends (the disk starts synced); -1
// when it failed. Both sides are timed until their last removal returned:
// a sync afterwards would count the other programs' writes on the disk.
double TimedRemoveByRm(const std::vector<std::string>& paths) {
  std::vector<char*> argv = {const_cast<char*>("rm"), const_cast<char*>("-rf"),
                             const_cast<char*>("--")};
  for (const std::string& path : paths) argv.push_back(const_cast<char*>(path.c_str()));
  argv.push_back(nullptr);
  SyncDisk();
  const gint64 start = g_get_monotonic_time();
  const pid_t child = fork();
  if (child == 0) {
    execvp("rm", argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<double>(g_get_monotonic_time() - start) / 1e6;
}

// After a removal was shown: its undo dropped at once, the time from the
// OK until what it held is deleted.
void TimeUntilClean(benchmark::State& state, _GnomeVZCapplet* context, const ActionClock& clock) {
  drop_removal_undos(context);
  context->settings_manager->WaitForHeldRemovals();
  state.counters["disk_clean"] = clock.Seconds();
}

// Clicks `button_id` and confirms with OK the modal dialog of `type` that
// it runs (`dialog_id`'s, when given); the clock starts at the OK. `after`
// runs once the action's work is shown.
void ClickAndConfirm(benchmark::State& state, _GnomeVZCapplet* context, const char* button_id,
                     GType type, const char* dialog_id,
                     const std::function<void(const ActionClock&)>& after = nullptr) {
  ActionClock clock;
  GtkWidget* wanted = dialog_id != nullptr ? Widget(context, dialog_id) : nullptr;
  {
    const test_support::ModalAnswer answer(type, GTK_RESPONSE_OK, [&](GtkDialog* dialog) {
      if (wanted != nullptr && GTK_WIDGET(dialog) != wanted) return false;
      clock.Start();
      return true;
    });
    gtk_button_clicked(GTK_BUTTON(Widget(context, button_id)));
  }
  if (!clock.started()) {
    state.SkipWithError("the action asked nothing");
    return;
  }
  clock.Finish(state, context);
  if (after) after(clock);
}

// The data trees of the store below `home`: its system folder and local
// storage.
std::vector<std::string> StoreTrees(const std::string& home) {
  const std::string base = home + "/.kaldevon/Zintar_Player";
  return {base + "/" + SASM::layout::kSystemDirectory,
          base + "/" + SASM::layout::kSharedObjectsDirectory};
}

// `rm -rf` of the trees `paths_of` names in a new copy of `store`, as the
// counter "rm_rf".
void TimeRmOnCopy(benchmark::State& state, const Store& store,
                  const std::function<std::vector<std::string>(const std::string&)>& paths_of) {
  const std::string home = store.home + "-rm";
  if (MakeStore(home, store.sites)) state.counters["rm_rf"] = TimedRemoveByRm(paths_of(home));
  SASM::LinuxFileManager files;
  files.RemoveFileAtPath(home.c_str());
}

void TimedDeleteAll(benchmark::State& state, const Store* store) {
  for (auto _ : state) {
    Store copy;
    _GnomeVZCapplet* context = PanelOnCopy(state, *store, &copy);
    if (context != nullptr) {
      ShowPage(context, kAdvancedPage);
      SyncDisk();
      ClickAndConfirm(state, context, "clear_site_data_button", GTK_TYPE_DIALOG,
                      "clear_site_data_dialog",
                      [&](const ActionClock& clock) { TimeUntilClean(state, context, clock); });
    }
    RemoveCopy(copy);
    if (context == nullptr) return;
    TimeRmOnCopy(state, *store, StoreTrees);
  }
}

// The first rows of the storage list's per-site dialog selected, Remove
// pressed and the question confirmed.
void TimedRemoveSites(benchmark::State& state, const Store* store) {
  for (auto _ : state) {
    Store copy;
    _GnomeVZCapplet* context = PanelOnCopy(state, *store, &copy);
    if (context != nullptr) {
      ShowPage(context, kStoragePage);
      gtk_button_clicked(GTK_BUTTON(Widget(context, "site_storage_button")));
      RunUntilIdle();
      GtkTreeView* view = GTK_TREE_VIEW(Widget(context, "site_storage_treeview"));
      const int rows = gtk_tree_model_iter_n_children(gtk_tree_view_get_model(view), nullptr);
      const int selected = std::min(rows, kSitesRemoved);
      GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
      gtk_tree_selection_unselect_all(selection);
      if (selected > 0) {
        GtkTreePath* first = gtk_tree_path_new_from_indices(0, -1);
        GtkTreePath* last = gtk_tree_path_new_from_indices(selected - 1, -1);
        gtk_tree_selection_select_range(selection, first, last);
        gtk_tree_path_free(first);
        gtk_tree_path_free(last);
      }
      RunUntilIdle();
      // The sites selected and where their storage lies, for rm on
      // another copy.
      std::vector<std::string> sites;
      GtkTreeModel* model = gtk_tree_view_get_model(view);
      GtkTreeIter row;
      for (gboolean more = gtk_tree_model_get_iter_first(model, &row);
           more && static_cast<int>(sites.size()) < selected;
           more = gtk_tree_model_iter_next(model, &row)) {
        gchar* domain = nullptr;
        gtk_tree_model_get(model, &row, 0, &domain, -1);
        sites.push_back(domain != nullptr ? domain : "");
        g_free(domain);
      }
      const std::string root(context->settings_manager->mLocalStorageDirectory.mString);
      const std::string root_below_home = root.substr(copy.home.size());
      SyncDisk();
      ClickAndConfirm(state, context, "remove_site_storage_setting_button", GTK_TYPE_MESSAGE_DIALOG,
                      nullptr,
                      [&](const ActionClock& clock) { TimeUntilClean(state, context, clock); });
      state.counters["sites_removed"] = selected;
      RemoveCopy(copy);
      TimeRmOnCopy(state, *store, [&](const std::string& home) {
        std::vector<std::string> paths;
        for (const std::string& site : sites) {
          paths.push_back(StoreTrees(home)[0] + "/#" + site);
          paths.push_back(home + root_below_home + "/" + site);
        }
        return paths;
      });
      continue;
    }
    RemoveCopy(copy);
    return;
  }
}

}  // namespace

void RegisterBulkFigures(Store* store, int repetitions) {
  RegisterFigure(
      "bulk_global_storage", store, repetitions,
      [store](benchmark::State& state) {
        TimedGlobalChange(state, store, kStoragePage, "storage_allow_radiobutton",
                          "storage_prompt_radiobutton");
      },
      true);
  RegisterFigure(
      "bulk_global_storage_replaced", store, repetitions,
      [store](benchmark::State& state) {
        TimedGlobalChange(state, store, kStoragePage, "storage_allow_radiobutton",
                          "storage_prompt_radiobutton", true);
      },
      true);
  RegisterFigure(
      "bulk_global_camera", store, repetitions,
      [store](benchmark::State& state) {
        TimedGlobalChange(state, store, kCameraPage, "site_privacy_always_deny_rbutton",
                          "site_privacy_always_ask_rbutton");
      },
      true);
  RegisterFigure(
      "bulk_delete_all", store, repetitions,
      [store](benchmark::State& state) { TimedDeleteAll(state, store); }, true);
  RegisterFigure(
      "bulk_remove_sites", store, repetitions,
      [store](benchmark::State& state) { TimedRemoveSites(state, store); }, true);
}

}  // namespace bench
