// The panel tests bring up the real window on a store in a fresh temporary
// home. HOME and the locale are set before the toolkit starts, because the
// store's paths and the language are fixed on first use. The language is
// fixed once per process, so a test program runs once per language: the
// locale comes from "--locale=NAME" (the C locale, English, without it).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/app/panel_test_support.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"

namespace test_support {

namespace {
bool display_opened = false;
TempDir* home = nullptr;
}  // namespace

bool PanelHasDisplay() { return display_opened; }
const std::string& PanelHome() { return home->path(); }

std::string PanelLocalStorageRoot() {
  return StorePaths::OfHome(PanelHome()).SharedObjects() + "/XY12AB34";
}

}  // namespace test_support

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string locale = "C";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--locale=", 9) == 0) locale = argv[i] + 9;
  }
  test_support::TempDir temp;
  test_support::home = &temp;
  setenv("HOME", temp.path().c_str(), 1);
  setenv("LC_ALL", locale.c_str(), 1);
  // The locale alone chooses the language: LANGUAGE would come first.
  unsetenv("LANGUAGE");
  setenv("NO_AT_BRIDGE", "1", 1);
  test_support::MakeDirs(test_support::PanelLocalStorageRoot());
  test_support::display_opened = gtk_init_check(&argc, &argv);
  if (!test_support::display_opened) {
    std::fprintf(stderr, "No display: the panel tests are skipped (run under xvfb-run -a).\n");
  }
  return RUN_ALL_TESTS();
}
