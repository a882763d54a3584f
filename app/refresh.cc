#include "app/refresh.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/localize.h"
#include "app/set_aside_bar.h"
#include "app/site_lists/filter.h"
#include "app/site_lists/model.h"
#include "app/site_lists/rows.h"
#include "app/site_lists/sort.h"
#include "app/site_loading.h"
#include "settings/permission_setting.h"
#include "settings/storage_setting.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"

namespace {

// The per-site dialogs and the page whose refresh fills each one's list.
const struct {
  const char* dialog_id;
  int page;
} kPerSiteDialogs[] = {
    {"storage_by_site_dialog", 0},
    {"cam_and_mic_by_site_dialog", 1},
    {"p2p_by_site_dialog", 2},
};

enum Page { kStoragePage = 0, kCameraAndMicPage = 1, kPeerAssistedPage = 2 };

GtkListStore* ListStore(_GnomeVZCapplet* context, const char* id) {
  return GTK_LIST_STORE(gtk_builder_get_object(context->builder, id));
}

const SASM::SimpleString& DomainAt(const SASM::SDIVector* domains, uint32_t index) {
  return domains->itemAt(index)->mName;
}

// Puts `rows` (in registry order) in the list's model in the order of the
// store's sort, through `refill`, which hands the view the new rows when they differ.
void ShowRows(GtkListStore* store, const SiteRowColumns& columns, const SiteRows& rows,
              SiteListRefill* refill) {
  show_sorted_site_rows(store, columns, rows, [refill] { refill->RowsChange(); });
}

// Rewrites a camera and microphone or peer-assisted networking list. With
// `forced_state` non-zero every row shows that state instead of the site's.
void RefreshPermissionList(_GnomeVZCapplet* context, SiteListKind kind, const char* list_id,
                           const char* always_key, const char* allow_key, int forced_state) {
  SiteListRefill refill(context, kind);
  const SASM::SDIVector* domains = context->settings_manager->GetDomains();
  // While the sites load, those read so far.
  const uint32_t count = sites_shown(context, kind == kCameraAndMicList ? 1 : 2,
                                     domains != nullptr ? domains->mCount : 0);
  SiteRows rows;
  rows.domains.resize(count);
  rows.states.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const SASM::SimpleString& domain = DomainAt(domains, i);
    rows.domains[i] = domain.mString;
    rows.states[i] = forced_state != 0
                         ? forced_state
                         : PermissionSetting(always_key, allow_key, domain).getState();
    // Loaded by now: a site that could not be read says so, whatever the
    // global choice.
    if (context->settings_manager->SiteCouldNotBeRead(domain)) rows.states[i] = kStateNotRead;
  }
  ShowRows(ListStore(context, list_id), site_row_columns(kind), rows, &refill);
}

void RefreshCameraAndMicPage(_GnomeVZCapplet* context) {
  SettingBase always(SASM::keys::kDefaultAlways, SASM::SettingsManager::MasterDomain());
  if (always.getBoolValue(always.mName)) {
    set_toggle(context, "site_privacy_always_deny_rbutton", true);
  } else {
    set_toggle(context, "site_privacy_always_ask_rbutton", true);
  }
  set_sensitive(context, "remove_site_privacy_setting_button", false);
  RefreshPermissionList(context, kCameraAndMicList, "site_privacy_list", SASM::keys::kAlways,
                        SASM::keys::kAllow, 0);
}

void RefreshPeerAssistedPage(_GnomeVZCapplet* context) {
  const bool blocked = context->disallow_p2p_uplink->getBoolValue(SASM::keys::kDisallowPeerUplink);
  set_toggle(context, "site_p2p_always_ask_rbutton", !blocked);
  set_toggle(context, "site_p2p_always_deny_rbutton", blocked);
  set_sensitive(context, "add_site_p2p_setting_button", !blocked);
  set_sensitive(context, "remove_site_p2p_setting_button", false);
  set_sensitive(context, "site_p2p_treeview", !blocked);
  set_sensitive(context, "site_p2p_button", !blocked);
  // While all sites are blocked the rows show Block; the sites' own
  // settings stay in the store and show again once the block is lifted.
  RefreshPermissionList(context, kPeerAssistedList, "site_p2p_list", SASM::keys::kPeerAlways,
                        SASM::keys::kPeerAllow,
                        blocked ? PermissionSetting::kSettingsPermissionBlock : 0);
}

// The byte counts the storage list shows now, by the registry's shared
// name of each site, sorted for lookup: after a change of limits only,
// which changes no sizes, the refresh takes them from here instead of
// walking every site's storage again.
using KnownSizes = std::vector<std::pair<const char*, guint64>>;

bool ByName(const std::pair<const char*, guint64>& a, const std::pair<const char*, guint64>& b) {
  return std::less<const char*>()(a.first, b.first);
}

KnownSizes SizesShown(GtkListStore* store) {
  KnownSizes sizes;
  SiteListModel* model = site_list_model_kept_on(G_OBJECT(store));
  const int count = model != nullptr ? site_list_model_size(model) : 0;
  for (int site = 0; site < count; ++site) {
    const SASM::SimpleString shared =
        SASM::SimpleString::SharedOrCopy(site_list_model_name(model, site));
    // Only a shared name outlives this loop: the others are sized again.
    if (shared.IsInterned()) sizes.emplace_back(shared.mString, site_list_model_bytes(model, site));
  }
  std::sort(sizes.begin(), sizes.end(), ByName);
  return sizes;
}

// The size `sizes` knows for `domain`; false when it knows none.
bool KnownSize(const KnownSizes& sizes, const SASM::SimpleString& domain, guint64* bytes) {
  if (!domain.IsInterned()) return false;
  const auto found = std::lower_bound(sizes.begin(), sizes.end(),
                                      std::pair<const char*, guint64>(domain.mString, 0), ByName);
  if (found == sizes.end() || found->first != domain.mString) return false;
  *bytes = found->second;
  return true;
}

void RefreshStoragePage(_GnomeVZCapplet* context) {
  StorageSetting global(SASM::keys::kDefaultLimit, SASM::SettingsManager::MasterDomain());
  switch (global.getPermissionState()) {
    case PermissionSetting::kSettingsPermissionAsk:
      set_toggle(context, "storage_prompt_radiobutton", true);
      break;
    case PermissionSetting::kSettingsPermissionAllow:
      set_toggle(context, "storage_allow_radiobutton", true);
      break;
    case PermissionSetting::kSettingsPermissionBlock:
      set_toggle(context, "storage_block_radiobutton", true);
      break;
    default:
      break;
  }
  set_sensitive(context, "remove_site_storage_setting_button", false);

  KnownSizes known = context->keep_storage_sizes
                         ? SizesShown(ListStore(context, "site_storage_list"))
                         : KnownSizes();
  // The sites the change touched are sized anew.
  if (context->storage_touched != nullptr && !known.empty()) {
    std::vector<std::pair<const char*, guint64>> touched;
    for (const SASM::SimpleString& site : *context->storage_touched)
      touched.emplace_back(site.mString, 0);
    std::sort(touched.begin(), touched.end(), ByName);
    known.erase(std::remove_if(known.begin(), known.end(),
                               [&touched](const std::pair<const char*, guint64>& size) {
                                 return std::binary_search(touched.begin(), touched.end(), size,
                                                           ByName);
                               }),
                known.end());
  }
  context->keep_storage_sizes = false;
  context->storage_touched = nullptr;
  SiteListRefill refill(context, kStorageList);
  const SASM::SDIVector* domains = context->settings_manager->GetDomains();
  // While the sites load, those read and sized so far.
  const uint32_t count = sites_shown(context, 0, domains != nullptr ? domains->mCount : 0);
  SiteRows rows;
  rows.domains.resize(count);
  rows.states.resize(count);
  rows.bytes.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const SASM::SimpleString& domain = DomainAt(domains, i);
    StorageSetting storage(SASM::keys::kLimit, domain);
    rows.domains[i] = domain.mString;
    if (!KnownSize(known, domain, &rows.bytes[i]) &&
        !loaded_storage_size(context, domain.mString, &rows.bytes[i])) {
      const double used = storage.spaceUsed();
      // The whole count, so that a site past 4 GB sorts by its real size.
      rows.bytes[i] = used > 0 ? static_cast<guint64>(used) : 0;
    }
    rows.states[i] = storage.getPermissionState();
    if (context->settings_manager->SiteCouldNotBeRead(domain)) rows.states[i] = kStateNotRead;
  }
  ShowRows(ListStore(context, "site_storage_list"), site_row_columns(kStorageList), rows, &refill);
}

void RefreshTrustedLocations(_GnomeVZCapplet* context) {
  set_sensitive(context, "remove_trusted_location_button", false);
  GtkListStore* store = ListStore(context, "trusted_locations");
  gtk_list_store_clear(store);
  const SASM::SDIVector* paths = context->trusted_paths->getVectorValue();
  // Each row keeps its entry's stored position: once the list is sorted,
  // the row number no longer says which entry the row shows.
  for (uint32_t i = 0; paths != nullptr && i < paths->mCount; ++i) {
    gtk_list_store_insert_with_values(store, nullptr, -1, kTrustedPath, DomainAt(paths, i).mString,
                                      kTrustedStoredPosition, i, -1);
  }
}

}  // namespace

void refresh_page(_GnomeVZCapplet* context, int page) {
  context->refreshing = true;
  if (page < 0) {
    GtkWidget* notebook = get_widget(context->builder, "velmora_zintar_notebook");
    page = gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook));
  }
  switch (page) {
    case kCameraAndMicPage:
      RefreshCameraAndMicPage(context);
      break;
    case kPeerAssistedPage:
      RefreshPeerAssistedPage(context);
      break;
    case kStoragePage:
      RefreshStoragePage(context);
      break;
    default:
      break;
  }
  RefreshTrustedLocations(context);
  // Loading what the page shows may have set damaged files aside.
  tell_set_aside_files(context);
  context->refreshing = false;
}

extern "C" G_MODULE_EXPORT void on_velmora_zintar_notebook_switch_page(GtkNotebook* /*notebook*/,
                                                                       GtkNotebookPage* /*page*/,
                                                                       guint page_number,
                                                                       _GnomeVZCapplet* context) {
  refresh_page(context, static_cast<int>(page_number));
}

const char* per_site_dialog_of_page(int page) {
  for (const auto& dialog : kPerSiteDialogs) {
    if (dialog.page == page) return dialog.dialog_id;
  }
  return nullptr;
}

void refresh_open_site_lists(_GnomeVZCapplet* context, int skip) {
  for (const auto& dialog : kPerSiteDialogs) {
    GtkWidget* widget = get_widget(context->builder, dialog.dialog_id);
    if (dialog.page != skip && widget != nullptr && gtk_widget_get_visible(widget)) {
      refresh_page(context, dialog.page);
    }
  }
}

void refresh_shown_pages(_GnomeVZCapplet* context) {
  GtkWidget* notebook = get_widget(context->builder, "velmora_zintar_notebook");
  const int current =
      notebook != nullptr ? gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook)) : 0;
  refresh_page(context, current);
  refresh_open_site_lists(context, current);
}
