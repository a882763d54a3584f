/*
 * Runs the settings tests against a temporary home and gives them the paths of the store below it.
 * The path helpers work only while main runs, after it has set the home pointer.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/settings/store_home.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"

namespace test_support {

namespace {
TempDir* home = nullptr;
}  // namespace

const std::string& StoreHome() { return home->path(); }

std::string StoreBase() { return StorePaths::OfHome(StoreHome()).Base(); }

std::string LocalStorageRoot() {
  return StorePaths::OfHome(StoreHome()).SharedObjects() + "/AB12CD34";
}

std::string MasterSettingsFile() { return StorePaths::OfHome(StoreHome()).MasterFile(); }

std::string SiteSettingsFile(const std::string& domain) {
  return StorePaths::OfHome(StoreHome()).SiteFile(domain);
}

}  // namespace test_support

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  test_support::TempDir temp;
  // The pointer borrows main's local, which outlives RUN_ALL_TESTS. LocalStorageRoot below already
  // needs it, so it is set first.
  test_support::home = &temp;
  setenv("HOME", temp.path().c_str(), 1);
  // English texts for the used-space formats.
  setenv("LC_ALL", "C", 1);
  test_support::MakeDirs(test_support::LocalStorageRoot());
  return RUN_ALL_TESTS();
}
