#include "app/live_view.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "app/site_loading.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace {

// A burst of writes is taken up once: the master is read when its folder
// has been quiet this long, and at the latest this long after the burst's
// first change, so that a player writing without pause still shows within
// a second.
constexpr gint64 kQuietMicroseconds = 150 * 1000;
constexpr gint64 kLongestWaitMicroseconds = 800 * 1000;

constexpr char kViewKey[] = "zintar-live-view";

struct LiveView {
  _GnomeVZCapplet* context = nullptr;
  GFileMonitor* monitor = nullptr;
  guint pending = 0;  // the timeout that reads the master after a burst
  gint64 burst_start = 0;
  unsigned refreshes = 0;
  // Every object our handlers are connected to, besides the main dialog.
  std::vector<GObject*> followed;
};

// The page in view and every open per-site list, each refreshed once.
void Refresh(LiveView* view) {
  _GnomeVZCapplet* context = view->context;
  refresh_shown_pages(context);
  ++view->refreshes;
  // Shown, and nothing holds a pointer into the maps the reload replaced.
  context->settings_manager->ReleaseRetiredSettings();
}

// Reads again what changed on disk; true when anything did.
bool CatchUp(LiveView* view) {
  SASM::SettingsManager* manager = view->context->settings_manager;
  const bool master = manager->ReloadMasterIfChanged();
  // The registry may have brought sites that were cached before.
  const bool sites = !manager->ReloadChangedSites(manager->SiteNames()).empty();
  return master || sites;
}

// While a modal window holds the input (a confirmation, a combo cell's
// choices, which act on the selected rows) the lists under it are left as
// they are, and the store's maps too: the handler that runs the window
// may hold pointers into them. So while a change of many sites is being
// written, whose handler holds its own. While the sites are read at
// start, the disk is caught up with once they all are.
bool Busy(const LiveView* view) {
  return view->context->refreshing || view->context->batch_running ||
         sites_loading(view->context) || gtk_grab_get_current() != nullptr;
}

void ScheduleCatchUp(LiveView* view);

void CatchUpAndRefresh(LiveView* view) {
  if (Busy(view)) {
    ScheduleCatchUp(view);
  } else if (CatchUp(view)) {
    Refresh(view);
  }
}

gboolean OnQuiet(gpointer data) {
  auto* view = static_cast<LiveView*>(data);
  if (Busy(view)) {
    view->pending = g_timeout_add(kQuietMicroseconds / 1000, OnQuiet, view);
    return G_SOURCE_REMOVE;
  }
  view->pending = 0;
  CatchUpAndRefresh(view);
  return G_SOURCE_REMOVE;
}

void ScheduleCatchUp(LiveView* view) {
  const gint64 now = g_get_monotonic_time();
  if (view->pending == 0) {
    view->burst_start = now;
  } else {
    g_source_remove(view->pending);
  }
  const gint64 left = std::max<gint64>(0, view->burst_start + kLongestWaitMicroseconds - now);
  view->pending = g_timeout_add(std::min(kQuietMicroseconds, left) / 1000, OnQuiet, view);
}

bool IsMasterFile(GFile* file) {
  if (file == nullptr) return false;
  gchar* name = g_file_get_basename(file);
  const bool master = name != nullptr && strcmp(name, SASM::layout::kSettingsFileName) == 0;
  g_free(name);
  return master;
}

void OnFolderChanged(GFileMonitor* /*monitor*/, GFile* file, GFile* other_file,
                     GFileMonitorEvent /*event*/, gpointer data) {
  // The writers' new files beside it and the sites' folders are not the
  // master; the file renamed over it is.
  if (IsMasterFile(file) || IsMasterFile(other_file)) ScheduleCatchUp(static_cast<LiveView*>(data));
}

gboolean OnFocusIn(GtkWidget* /*widget*/, GdkEventFocus* /*event*/, gpointer data) {
  CatchUpAndRefresh(static_cast<LiveView*>(data));
  return FALSE;
}

void OnDialogShown(GtkWidget* /*dialog*/, gpointer data) {
  CatchUpAndRefresh(static_cast<LiveView*>(data));
}

// Runs before the notebook's own handler, which then refreshes the new
// page from what was just read.
void OnSwitchPage(GtkNotebook* /*notebook*/, gpointer /*page*/, guint /*number*/, gpointer data) {
  auto* view = static_cast<LiveView*>(data);
  if (!Busy(view)) CatchUp(view);
}

void OnMainDialogDestroyed(GtkWidget* dialog, gpointer data) {
  auto* view = static_cast<LiveView*>(data);
  if (view->pending != 0) g_source_remove(view->pending);
  if (view->monitor != nullptr) {
    g_signal_handlers_disconnect_by_data(view->monitor, view);
    g_file_monitor_cancel(view->monitor);
    g_object_unref(view->monitor);
  }
  for (GObject* object : view->followed) g_signal_handlers_disconnect_by_data(object, view);
  g_object_set_data(G_OBJECT(dialog), kViewKey, nullptr);
  delete view;
}

void Follow(LiveView* view, const char* id, const char* signal, GCallback handler) {
  GObject* object = gtk_builder_get_object(view->context->builder, id);
  if (object == nullptr) return;
  g_signal_connect(object, signal, handler, view);
  view->followed.push_back(object);
}

}  // namespace

void start_live_view(_GnomeVZCapplet* context) {
  if (context->main_dialog == nullptr || context->settings_manager == nullptr) return;
  auto* view = new LiveView;
  view->context = context;
  g_object_set_data(G_OBJECT(context->main_dialog), kViewKey, view);
  g_signal_connect(context->main_dialog, "destroy", G_CALLBACK(OnMainDialogDestroyed), view);
  g_signal_connect(context->main_dialog, "focus-in-event", G_CALLBACK(OnFocusIn), view);
  Follow(view, "velmora_zintar_notebook", "switch-page", G_CALLBACK(OnSwitchPage));
  for (int page = 0; const char* dialog_id = per_site_dialog_of_page(page); ++page) {
    Follow(view, dialog_id, "show", G_CALLBACK(OnDialogShown));
    Follow(view, dialog_id, "focus-in-event", G_CALLBACK(OnFocusIn));
  }

  // Without a monitor (a file system that has none) the checks at focus
  // still catch up.
  const SASM::SimpleString folder = context->settings_manager->MasterSettingsFolder();
  GFile* directory = g_file_new_for_path(folder.mString);
  view->monitor = g_file_monitor_directory(directory, G_FILE_MONITOR_NONE, nullptr, nullptr);
  g_object_unref(directory);
  if (view->monitor != nullptr) {
    g_signal_connect(view->monitor, "changed", G_CALLBACK(OnFolderChanged), view);
  }
}

unsigned live_view_refresh_count(_GnomeVZCapplet* context) {
  if (context == nullptr || context->main_dialog == nullptr) return 0;
  const auto* view =
      static_cast<const LiveView*>(g_object_get_data(G_OBJECT(context->main_dialog), kViewKey));
  return view != nullptr ? view->refreshes : 0;
}
