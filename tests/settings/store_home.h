// The settings tests share one store, because the process has one settings
// manager. Their main points HOME at a fresh temporary directory with a
// local storage root before any setting object exists.
#ifndef ZINTAR_TESTS_SETTINGS_STORE_HOME_H_
#define ZINTAR_TESTS_SETTINGS_STORE_HOME_H_

#include <string>

namespace test_support {

// The temporary home directory.
const std::string& StoreHome();
// The store's base directory below it.
std::string StoreBase();
// The local storage root that the store uses.
std::string LocalStorageRoot();
// The master settings file.
std::string MasterSettingsFile();
// A site's settings file.
std::string SiteSettingsFile(const std::string& domain);

}  // namespace test_support

#endif  // ZINTAR_TESTS_SETTINGS_STORE_HOME_H_
