#include "app/site_loading.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/count_text.h"
#include "app/localize.h"
#include "app/refresh.h"
#include "app/set_aside_bar.h"
#include "app/window_size.h"
#include "store/core/pointer_vector.h"
#include "store/manager/settings_manager.h"
#include "strings/string_manager.h"

namespace {

// The work of one slice: short enough that the window answers at once,
// long enough that the main loop's own turns cost little beside it.
constexpr gint64 kSliceMicroseconds = 30 * 1000;
// The page in view is shown again with the sites read at most this often,
// and never more often than four times its own length: its refreshes take
// no more than a fifth of the loading, however many sites it shows.
constexpr gint64 kRefreshSpacingMicroseconds = 250 * 1000;
constexpr gint64 kRefreshCostFactor = 4;
// While a handler holds the input or the store, the loading looks again
// this often.
constexpr guint kBusyPauseMilliseconds = 50;

// kPluralForms ids: "Reading {n} of {total} sites…".
constexpr int32_t kReadingForms = 97506;

// The controls that act on every site, or on a list as a whole, and so
// need every site read: the global choices, the Delete All buttons, each
// per-site list's Add and Remove (their column of buttons).
const char* const kWholeStoreControls[] = {
    "storage_allow_radiobutton",       "storage_prompt_radiobutton",
    "storage_block_radiobutton",       "clear_site_storage_button",
    "site_privacy_always_ask_rbutton", "site_privacy_always_deny_rbutton",
    "site_p2p_always_ask_rbutton",     "site_p2p_always_deny_rbutton",
    "clear_site_data_button",          "site_storage_button_column",
    "site_privacy_button_column",      "site_p2p_button_column",
};

// The site lists, whose headers sort all their rows.
const char* const kSiteListViews[] = {
    "site_storage_treeview",
    "site_privacy_treeview",
    "site_p2p_treeview",
};

constexpr int kStoragePage = 0;

}  // namespace

struct SiteLoading {
  // The registry's entries before it are checked and read.
  uint32_t read = 0;
  // Those before it have their local storage sized too (only while the
  // storage list is in view: elsewhere no size is shown).
  uint32_t sized = 0;
  // The sizes measured, by the registry's shared name of each site.
  std::unordered_map<const char*, guint64> sizes;
  bool done = false;
  int64_t limit = -1;
  bool refreshed_at_limit = false;
  guint source = 0;
  gulong destroy_handler = 0;
  GtkWidget* line = nullptr;
  std::vector<GtkWidget*> disabled;
  std::vector<GtkTreeViewColumn*> unclickable;
  gint64 last_refresh_end = 0;
  gint64 last_refresh_cost = 0;
};

namespace {

bool WidgetShown(_GnomeVZCapplet* context, const char* id) {
  GtkWidget* widget = get_widget(context->builder, id);
  return widget != nullptr && gtk_widget_get_visible(widget);
}

int CurrentPage(_GnomeVZCapplet* context) {
  GtkWidget* notebook = get_widget(context->builder, "velmora_zintar_notebook");
  return notebook != nullptr ? gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook)) : 0;
}

// The sizes are measured as the sites are read only while a storage list
// is in view; a switch to one sizes the sites read before first.
bool StorageInView(_GnomeVZCapplet* context) {
  return CurrentPage(context) == kStoragePage || WidgetShown(context, "storage_by_site_dialog");
}

void DisableWholeStoreControls(_GnomeVZCapplet* context, SiteLoading* loading) {
  for (const char* id : kWholeStoreControls) {
    GtkWidget* widget = get_widget(context->builder, id);
    if (widget == nullptr || !gtk_widget_get_sensitive(widget)) continue;
    gtk_widget_set_sensitive(widget, FALSE);
    loading->disabled.push_back(GTK_WIDGET(g_object_ref(widget)));
  }
  for (const char* id : kSiteListViews) {
    GtkWidget* view = get_widget(context->builder, id);
    if (view == nullptr) continue;
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(view));
    for (GList* it = columns; it != nullptr; it = it->next) {
      GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(it->data);
      if (!gtk_tree_view_column_get_clickable(column)) continue;
      gtk_tree_view_column_set_clickable(column, FALSE);
      loading->unclickable.push_back(GTK_TREE_VIEW_COLUMN(g_object_ref(column)));
    }
    g_list_free(columns);
  }
}

void EnableWholeStoreControls(SiteLoading* loading) {
  for (GtkWidget* widget : loading->disabled) {
    gtk_widget_set_sensitive(widget, TRUE);
    g_object_unref(widget);
  }
  loading->disabled.clear();
  for (GtkTreeViewColumn* column : loading->unclickable) {
    gtk_tree_view_column_set_clickable(column, TRUE);
    g_object_unref(column);
  }
  loading->unclickable.clear();
}

std::string ReadingText(_GnomeVZCapplet* context, uint64_t done, uint64_t total) {
  const int32_t language = context->string_manager != nullptr
                               ? context->string_manager->GetCurrentSystemLanguageID()
                               : 0;
  std::string text =
      localized_text(context, kReadingForms + plural_form(language, total),
                     total == 1 ? "Reading {n} of {total} site…" : "Reading {n} of {total} sites…");
  text = replace_placeholder(text, "n", grouped_number(language, done));
  return replace_placeholder(text, "total", grouped_number(language, total));
}

// The line under the pages, above the window's buttons.
void ShowLine(_GnomeVZCapplet* context, SiteLoading* loading, uint32_t listed) {
  if (context->main_dialog == nullptr || !GTK_IS_DIALOG(context->main_dialog)) return;
  if (loading->line == nullptr) {
    loading->line = gtk_label_new(nullptr);
    gtk_misc_set_alignment(GTK_MISC(loading->line), 0.0f, 0.5f);
    gtk_misc_set_padding(GTK_MISC(loading->line), 12, 0);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(context->main_dialog)->vbox), loading->line, FALSE, FALSE,
                       6);
    restore_window_size_when_hidden(loading->line);
    gtk_widget_show(loading->line);
  }
  const std::string text = ReadingText(context, std::min(loading->read, listed), listed);
  gtk_label_set_text(GTK_LABEL(loading->line), text.c_str());
}

uint32_t Listed(_GnomeVZCapplet* context) {
  const SASM::SDIVector* domains = context->settings_manager->GetDomains();
  return domains != nullptr ? domains->mCount : 0;
}

// Sizes the local storage of the registry's entry `index`.
void Size(_GnomeVZCapplet* context, SiteLoading* loading, uint32_t index) {
  const SASM::SDIVector* domains = context->settings_manager->GetDomains();
  if (domains == nullptr || index >= domains->mCount) return;
  const SASM::SimpleString& domain = domains->itemAt(index)->mName;
  // Only a shared name is sure to name this site for the loading's length.
  if (!domain.IsInterned()) return;
  loading->sizes[domain.mString] = context->settings_manager->SizeOfLocalStorage(domain);
}

bool LimitReached(const SiteLoading* loading) { return loading->limit == 0; }

// One slice of reading; true once every site is read (and, with the
// storage list in view, sized).
bool ReadSlice(_GnomeVZCapplet* context, SiteLoading* loading) {
  SASM::SettingsManager* store = context->settings_manager;
  const gint64 end = g_get_monotonic_time() + kSliceMicroseconds;
  const bool sizing = StorageInView(context);
  bool listed_all = false;
  do {
    if (sizing && loading->sized < loading->read) {
      Size(context, loading, loading->sized++);
      continue;
    }
    if (LimitReached(loading)) return false;
    const uint32_t before = loading->read;
    if (!store->CheckAndLoadListedSite(&loading->read)) {
      listed_all = true;
      break;
    }
    if (loading->read > before) {
      if (loading->limit > 0) --loading->limit;
      if (sizing) Size(context, loading, loading->sized++);
    }
  } while (g_get_monotonic_time() < end);
  if (!listed_all) return false;
  // The registry's last entries may have gone: nothing beyond its end.
  const uint32_t listed = Listed(context);
  loading->read = std::min(loading->read, listed);
  loading->sized = std::min(loading->sized, loading->read);
  return !sizing || loading->sized >= loading->read;
}

void Finish(_GnomeVZCapplet* context, SiteLoading* loading) {
  loading->done = true;
  loading->source = 0;
  EnableWholeStoreControls(loading);
  if (loading->line != nullptr) {
    gtk_widget_hide(loading->line);
    gtk_widget_destroy(loading->line);
    loading->line = nullptr;
  }
  if (loading->destroy_handler != 0) {
    g_signal_handler_disconnect(context->main_dialog, loading->destroy_handler);
  }
  // Every site shown, with the sizes measured on the way.
  refresh_shown_pages(context);
  context->site_loading = nullptr;
  delete loading;
}

// While a handler runs a window of its own or a change, its pointers into
// the registry must stay valid: the loading waits.
bool Busy(const _GnomeVZCapplet* context) {
  return context->refreshing || context->batch_running || gtk_grab_get_current() != nullptr;
}

gboolean OnSlice(gpointer data);

gboolean OnBusyPause(gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  SiteLoading* loading = context->site_loading;
  if (loading == nullptr) return G_SOURCE_REMOVE;
  loading->source = g_idle_add(OnSlice, context);
  return G_SOURCE_REMOVE;
}

gboolean OnSlice(gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  SiteLoading* loading = context->site_loading;
  if (loading == nullptr) return G_SOURCE_REMOVE;
  // Looked at again a little later, rather than at every turn of the loop.
  if (Busy(context)) {
    loading->source = g_timeout_add(kBusyPauseMilliseconds, OnBusyPause, context);
    return G_SOURCE_REMOVE;
  }
  // Nothing to do until the limit is lifted.
  if (LimitReached(loading) && loading->refreshed_at_limit) {
    loading->source = 0;
    return G_SOURCE_REMOVE;
  }
  if (ReadSlice(context, loading)) {
    Finish(context, loading);
    return G_SOURCE_REMOVE;
  }
  ShowLine(context, loading, Listed(context));
  const gint64 now = g_get_monotonic_time();
  const bool at_limit = LimitReached(loading);
  const bool due =
      now - loading->last_refresh_end >=
      std::max(kRefreshSpacingMicroseconds, kRefreshCostFactor * loading->last_refresh_cost);
  // Files the sites' reading set aside are told at once.
  tell_set_aside_files(context);
  if (due || at_limit) {
    // The main window's pages show no lists; their controls were set at the start.
    refresh_open_site_lists(context, -1);
    loading->last_refresh_end = g_get_monotonic_time();
    loading->last_refresh_cost = loading->last_refresh_end - now;
    loading->refreshed_at_limit = at_limit;
  }
  return G_SOURCE_CONTINUE;
}

// A window closed before the sites are all read: the reading stops, and
// nothing is shown any more.
void OnMainDialogDestroyed(GtkWidget* /*dialog*/, gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  SiteLoading* loading = context->site_loading;
  if (loading == nullptr) return;
  if (loading->source != 0) g_source_remove(loading->source);
  loading->line = nullptr;
  EnableWholeStoreControls(loading);
  context->site_loading = nullptr;
  delete loading;
}

}  // namespace

void start_loading_sites(_GnomeVZCapplet* context) {
  if (context->site_loading != nullptr || context->settings_manager == nullptr) return;
  auto* loading = new SiteLoading;
  context->site_loading = loading;
  loading->last_refresh_end = g_get_monotonic_time();
  DisableWholeStoreControls(context, loading);
  if (context->main_dialog != nullptr) {
    loading->destroy_handler = g_signal_connect(context->main_dialog, "destroy",
                                                G_CALLBACK(OnMainDialogDestroyed), context);
  }
  // After the window's first drawing, which has a higher priority.
  loading->source = g_idle_add(OnSlice, context);
}

bool sites_loading(const _GnomeVZCapplet* context) {
  return context->site_loading != nullptr && !context->site_loading->done;
}

uint32_t sites_shown(const _GnomeVZCapplet* context, int page, uint32_t listed) {
  if (!sites_loading(context)) return listed;
  const SiteLoading* loading = context->site_loading;
  return std::min(listed, page == kStoragePage ? loading->sized : loading->read);
}

bool loaded_storage_size(const _GnomeVZCapplet* context, const char* domain, guint64* bytes) {
  const SiteLoading* loading = context->site_loading;
  if (loading == nullptr) return false;
  const auto found = loading->sizes.find(domain);
  if (found == loading->sizes.end()) return false;
  *bytes = found->second;
  return true;
}

void limit_site_loading(_GnomeVZCapplet* context, int64_t sites) {
  SiteLoading* loading = context->site_loading;
  if (loading == nullptr) return;
  loading->limit = sites;
  loading->refreshed_at_limit = false;
  if (loading->source == 0) loading->source = g_idle_add(OnSlice, context);
}
