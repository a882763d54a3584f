#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "tests/app/ui_test_support.h"

namespace test_support {

namespace {
bool have_display = false;
}  // namespace

bool HaveDisplay() { return have_display; }

}  // namespace test_support

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The accessibility implementation without the bus bridge, so that the
  // tests can read accessible names without starting a session bus.
  setenv("GTK_MODULES", "gail", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  test_support::have_display = gtk_init_check(&argc, &argv);
  if (!test_support::have_display) {
    std::fprintf(stderr, "No display: the interface tests are skipped (run under xvfb-run -a).\n");
  }
  return RUN_ALL_TESTS();
}
