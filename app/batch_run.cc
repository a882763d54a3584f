#include "app/batch_run.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/count_text.h"
#include "app/localize.h"
#include "store/manager/settings_batch.h"
#include "store/manager/settings_manager.h"
#include "strings/string_manager.h"

namespace {

// The longest slice of work between two turns of the main loop. A slice
// waits for the workers when there is nothing to apply, so the loop never
// spins, and it is short enough that the window redraws at once.
constexpr double kSliceSeconds = 0.05;
// Work that has not ended by then shows a progress bar.
constexpr gint64 kProgressAfterMicroseconds = 500 * 1000;
// Events handled per turn, at most: an idle source that is always ready
// must not keep the work from going on.
constexpr int kEventsPerTurn = 64;

// kPluralForms ids each: "Saving {n} of {total} sites…", "Deleting …".
constexpr int32_t kSavingForms = 97500;
constexpr int32_t kDeletingForms = 97503;

gboolean DropKey(GtkWidget* /*window*/, GdkEventKey* /*event*/, gpointer /*data*/) { return TRUE; }

void HandleEvents() {
  for (int i = 0; i < kEventsPerTurn && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

// The panel made busy for the length of a batch: every dialog's controls
// but its buttons' row insensitive, the busy pointer over it, its keys
// dropped. Put back as they were at the end.
class BusyPanel {
 public:
  explicit BusyPanel(_GnomeVZCapplet* context) : mContext(context) {
    context->batch_running = true;
    GdkCursor* watch = gdk_cursor_new(GDK_WATCH);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
      if (!GTK_IS_DIALOG(node->data)) continue;
      GtkWidget* dialog = GTK_WIDGET(node->data);
      g_object_ref(dialog);
      mDialogs.push_back(
          {dialog, g_signal_connect(dialog, "key-press-event", G_CALLBACK(DropKey), nullptr)});
      GtkWidget* actions = GTK_DIALOG(dialog)->action_area;
      GList* children = gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(dialog)->vbox));
      for (GList* child = children; child != nullptr; child = child->next) {
        GtkWidget* widget = GTK_WIDGET(child->data);
        if (widget == actions || !gtk_widget_get_sensitive(widget)) continue;
        gtk_widget_set_sensitive(widget, FALSE);
        mDisabled.push_back(GTK_WIDGET(g_object_ref(widget)));
      }
      g_list_free(children);
      if (GdkWindow* window = gtk_widget_get_window(dialog)) gdk_window_set_cursor(window, watch);
    }
    g_list_free(toplevels);
    gdk_cursor_unref(watch);
  }

  ~BusyPanel() {
    // Keys typed up to now are still dropped: whatever reached the
    // display meanwhile is taken and handled here first.
    gdk_display_sync(gdk_display_get_default());
    HandleEvents();
    for (GtkWidget* widget : mDisabled) {
      gtk_widget_set_sensitive(widget, TRUE);
      g_object_unref(widget);
    }
    for (const Dialog& dialog : mDialogs) {
      g_signal_handler_disconnect(dialog.widget, dialog.key_handler);
      if (GdkWindow* window = gtk_widget_get_window(dialog.widget)) {
        gdk_window_set_cursor(window, nullptr);
      }
      g_object_unref(dialog.widget);
    }
    mContext->batch_running = false;
  }
  BusyPanel(const BusyPanel&) = delete;
  BusyPanel& operator=(const BusyPanel&) = delete;

 private:
  struct Dialog {
    GtkWidget* widget;
    gulong key_handler;
  };
  _GnomeVZCapplet* mContext;
  std::vector<Dialog> mDialogs;
  std::vector<GtkWidget*> mDisabled;
};

// A progress bar below the content of `window`, above its buttons.
GtkWidget* AddProgressBar(GtkWidget* window) {
  if (window == nullptr || !GTK_IS_DIALOG(window)) return nullptr;
  GtkWidget* bar = gtk_progress_bar_new();
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(window)->vbox), bar, FALSE, FALSE, 6);
  gtk_widget_show(bar);
  return bar;
}

void ShowProgress(_GnomeVZCapplet* context, GtkWidget* bar, BatchWords words,
                  const SASM::SettingsBatch& batch) {
  const size_t done = batch.progress_done();
  const size_t total = batch.progress_total();
  const std::string text = batch_progress_text(context, words, done, total);
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar), text.c_str());
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar),
                                total == 0 ? 1.0 : static_cast<double>(done) / total);
  atk_object_set_name(gtk_widget_get_accessible(bar), text.c_str());
}

gboolean CloseOnceIdle(gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  // Another batch of the same change may have started meanwhile.
  if (context->batch_running) return G_SOURCE_CONTINUE;
  context->close_requested = false;
  if (context->main_dialog != nullptr) {
    dialog_button_cb(GTK_DIALOG(context->main_dialog), GTK_RESPONSE_CLOSE, context);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string batch_progress_text(_GnomeVZCapplet* context, BatchWords words, uint64_t done,
                                uint64_t total) {
  const int32_t language = context->string_manager != nullptr
                               ? context->string_manager->GetCurrentSystemLanguageID()
                               : 0;
  const bool saving = words == BatchWords::kSaving;
  const int form = plural_form(language, total);
  const char* english =
      saving ? (total == 1 ? "Saving {n} of {total} site…" : "Saving {n} of {total} sites…")
             : (total == 1 ? "Deleting {n} of {total} site…" : "Deleting {n} of {total} sites…");
  std::string text =
      localized_text(context, (saving ? kSavingForms : kDeletingForms) + form, english);
  text = replace_placeholder(text, "n", grouped_number(language, done));
  return replace_placeholder(text, "total", grouped_number(language, total));
}

void run_batch(_GnomeVZCapplet* context, GtkWidget* window, SASM::SettingsBatch* batch,
               BatchWords words) {
  SASM::SettingsManager* store = context->settings_manager;
  // Most small changes end within the first slice, with nothing shown.
  if (store->StepBatch(batch, kSliceSeconds)) return;
  const gint64 start = g_get_monotonic_time();
  GtkWidget* bar = nullptr;
  {
    const BusyPanel busy(context);
    HandleEvents();
    while (!store->StepBatch(batch, kSliceSeconds)) {
      if (bar == nullptr && g_get_monotonic_time() - start >= kProgressAfterMicroseconds) {
        bar = AddProgressBar(window != nullptr ? window : context->main_dialog);
      }
      if (bar != nullptr) ShowProgress(context, bar, words, *batch);
      HandleEvents();
    }
  }
  if (bar != nullptr) gtk_widget_destroy(bar);
  // Closed after the handler that ran the batch has finished its work.
  if (context->close_requested) g_idle_add(CloseOnceIdle, context);
}

void wait_for_store_with_window_alive(_GnomeVZCapplet* context, double limit_seconds) {
  // The panel made busy from the first turn to the end of the wait, unless
  // a batch has made it busy already.
  auto busy = std::make_shared<std::unique_ptr<BusyPanel>>();
  context->settings_manager->SetPanelLockWait(limit_seconds, [context, busy](bool waiting) {
    if (!waiting) {
      busy->reset();
      return;
    }
    if (*busy == nullptr && !context->batch_running) *busy = std::make_unique<BusyPanel>(context);
    HandleEvents();
  });
}

void run_off_main_thread(_GnomeVZCapplet* context, const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker;
  try {
    worker = std::thread([&work, &done] {
      work();
      done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): the work runs here, with the
    // window still for its length.
    work();
    return;
  }
  // Most end within the first slice, with nothing shown.
  const gint64 slice_end = g_get_monotonic_time() + static_cast<gint64>(kSliceSeconds * 1e6);
  while (!done.load(std::memory_order_acquire) && g_get_monotonic_time() < slice_end) {
    g_usleep(1000);
  }
  if (!done.load(std::memory_order_acquire)) {
    const BusyPanel busy(context);
    while (!done.load(std::memory_order_acquire)) {
      HandleEvents();
      g_usleep(2000);
    }
  }
  worker.join();
  if (context->close_requested) g_idle_add(CloseOnceIdle, context);
}

bool defer_close_while_batch_runs(_GnomeVZCapplet* context) {
  if (!context->batch_running) return false;
  context->close_requested = true;
  // The windows go at once; the process ends once the batch has.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* node = toplevels; node != nullptr; node = node->next) {
    gtk_widget_hide(GTK_WIDGET(node->data));
  }
  g_list_free(toplevels);
  return true;
}
