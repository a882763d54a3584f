#include "app/refresh.h"

#include <cstdint>

#include "app/localize.h"
#include "app/site_filter.h"
#include "settings/permission_setting.h"
#include "settings/storage_setting.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"

namespace {

enum Page { kStoragePage = 0, kCameraAndMicPage = 1, kPeerAssistedPage = 2 };

const char* PermissionIcon(int state) {
  switch (state) {
    case PermissionSetting::kSettingsPermissionBlock:
      return "icon_zintar_always_deny";
    case PermissionSetting::kSettingsPermissionAsk:
      return "icon_zintar_always_ask";
    case PermissionSetting::kSettingsPermissionAllow:
      return "icon_zintar_always_allow";
    default:
      return "icon_zintar_unknown";
  }
}

GtkListStore* ListStore(_GnomeVZCapplet* context, const char* id) {
  return GTK_LIST_STORE(gtk_builder_get_object(context->builder, id));
}

const SASM::SimpleString& DomainAt(const SASM::SDIVector* domains, uint32_t index) {
  return domains->itemAt(index)->mName;
}

// Filling a sorted list row by row moves each new row into place and
// announces a whole new order of the list every time, which makes the fill
// quadratic. While this object lives the list is unsorted; at its end the
// list is sorted once. The order comes out the same: the sort keeps rows
// that compare equal in the order they were appended, as moving each new
// row into place does.
class SortingSuspended {
 public:
  explicit SortingSuspended(GtkListStore* store) : mSortable(GTK_TREE_SORTABLE(store)) {
    mSorted = gtk_tree_sortable_get_sort_column_id(mSortable, &mColumn, &mOrder);
    if (mSorted) {
      gtk_tree_sortable_set_sort_column_id(mSortable, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                           mOrder);
    }
  }
  ~SortingSuspended() {
    if (mSorted) gtk_tree_sortable_set_sort_column_id(mSortable, mColumn, mOrder);
  }
  SortingSuspended(const SortingSuspended&) = delete;
  SortingSuspended& operator=(const SortingSuspended&) = delete;

 private:
  GtkTreeSortable* mSortable;
  gint mColumn = 0;
  GtkSortType mOrder = GTK_SORT_ASCENDING;
  gboolean mSorted;
};

// Rewrites a camera and microphone or peer-assisted networking list. With
// `forced_state` non-zero every row shows that state instead of the site's.
void RefreshPermissionList(_GnomeVZCapplet* context, const char* list_id, const char* always_key,
                           const char* allow_key, int forced_state) {
  GtkListStore* store = ListStore(context, list_id);
  const SortingSuspended unsorted(store);
  gtk_list_store_clear(store);
  const SASM::SDIVector* domains = context->settings_manager->GetDomains();
  const char* forced_label =
      forced_state != 0 ? permission_state_label(context, forced_state) : nullptr;
  for (uint32_t i = 0; domains != nullptr && i < domains->mCount; ++i) {
    const SASM::SimpleString& domain = DomainAt(domains, i);
    PermissionSetting permission(always_key, allow_key, domain);
    const int state = forced_state != 0 ? forced_state : permission.getState();
    // Appended with its values at once: one notification per row.
    gtk_list_store_insert_with_values(
        store, nullptr, -1, kPermissionDomain, domain.mString, kPermissionLabel,
        forced_label != nullptr ? forced_label : permission_state_label(context, state),
        kPermissionState, state, kPermissionIcon, PermissionIcon(state), -1);
  }
}

void RefreshCameraAndMicPage(_GnomeVZCapplet* context) {
  SettingBase always(SASM::keys::kDefaultAlways, SASM::SettingsManager::MasterDomain());
  if (always.getBoolValue(always.mName)) {
    set_toggle(context, "site_privacy_always_deny_rbutton", true);
  } else {
    set_toggle(context, "site_privacy_always_ask_rbutton", true);
  }
  set_sensitive(context, "remove_site_privacy_setting_button", false);
  const SiteListRefill refill(context, kCameraAndMicList);
  RefreshPermissionList(context, "site_privacy_list", SASM::keys::kAlways, SASM::keys::kAllow, 0);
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
  const SiteListRefill refill(context, kPeerAssistedList);
  RefreshPermissionList(context, "site_p2p_list", SASM::keys::kPeerAlways, SASM::keys::kPeerAllow,
                        blocked ? PermissionSetting::kSettingsPermissionBlock : 0);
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

  GtkListStore* store = ListStore(context, "site_storage_list");
  const SiteListRefill refill(context, kStorageList);
  const SortingSuspended unsorted(store);
  gtk_list_store_clear(store);
  const SASM::SDIVector* domains = context->settings_manager->GetDomains();
  for (uint32_t i = 0; domains != nullptr && i < domains->mCount; ++i) {
    const SASM::SimpleString& domain = DomainAt(domains, i);
    StorageSetting storage(SASM::keys::kLimit, domain);
    // One walk of the site's storage gives both the text and the number.
    const double used = storage.spaceUsed();
    char used_text[80];
    StorageSetting::formatSpaceUsed(used, used_text, sizeof used_text);
    // The whole count, so that a site past 4 GB sorts by its real size.
    const guint64 used_bytes = used > 0 ? static_cast<guint64>(used) : 0;
    const int state = storage.getPermissionState();
    gtk_list_store_insert_with_values(
        store, nullptr, -1, kStorageDomain, domain.mString, kStorageUsedText, used_text,
        kStorageUsedBytes, used_bytes, kStorageLabel, permission_state_label(context, state),
        kStorageState, state, kStorageIcon, PermissionIcon(state), -1);
  }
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
  context->refreshing = false;
}

extern "C" G_MODULE_EXPORT void on_velmora_zintar_notebook_switch_page(GtkNotebook* /*notebook*/,
                                                                       GtkNotebookPage* /*page*/,
                                                                       guint page_number,
                                                                       _GnomeVZCapplet* context) {
  refresh_page(context, static_cast<int>(page_number));
}
