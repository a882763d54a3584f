#ifndef ZINTAR_APP_SITE_LISTS_STORE_COLUMNS_H_
#define ZINTAR_APP_SITE_LISTS_STORE_COLUMNS_H_

// The columns of the site lists' stores, as the interface definition
// declares them. Every site list holds the site's domain, exactly as
// stored, in column kSiteDomain.
constexpr int kSiteDomain = 0;

// "site_privacy_list" and "site_p2p_list": the domain and the permission's
// state (a PermissionSetting::_SettingsPermissionState). The state's label
// is drawn from the number (app/site_lists/filter.cc), not kept in every row.
enum PermissionListColumn {
  kPermissionDomain = kSiteDomain,
  kPermissionState = 1,
};

// "site_storage_list": the domain, the space used as a byte count and the
// permission's state; the texts of both are drawn from the numbers.
enum StorageListColumn {
  kStorageDomain = kSiteDomain,
  kStorageUsedBytes = 1,
  kStorageState = 2,
};

#endif  // ZINTAR_APP_SITE_LISTS_STORE_COLUMNS_H_
