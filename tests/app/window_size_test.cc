// A window grown for a bar goes back to its size when the bar goes, and a
// width the user chose meanwhile is kept.
#include "app/window_size.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>

#include "tests/app/ui_test_support.h"
#include "tests/support/wait.h"

namespace {

void RunPendingEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

struct WindowSize {
  gint width = 0;
  gint height = 0;
};

WindowSize SizeOf(GtkWidget* window) {
  RunPendingEvents();
  WindowSize size;
  gtk_window_get_size(GTK_WINDOW(window), &size.width, &size.height);
  return size;
}

// The size once the display has answered for `done`, or as it is after a
// while: a window takes a new size on the display's word.
WindowSize SizeOnceSettled(GtkWidget* window, const std::function<bool(const WindowSize&)>& done) {
  WindowSize size;
  test_support::WaitUntil(
      [&] {
        gdk_display_sync(gdk_display_get_default());
        size = SizeOf(window);
        return done(size);
      },
      std::chrono::seconds(3));
  return size;
}

class WindowSizeTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    bar_ = gtk_label_new("A bar\nof\nfour lines\nof text");
    gtk_box_pack_start(GTK_BOX(box), bar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("The window's own content"), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    // The window is first shown without the bar, at its size without it.
    gtk_widget_set_no_show_all(bar_, TRUE);
    gtk_widget_show_all(window_);
    restore_window_size_when_hidden(bar_);
  }
  void TearDown() override {
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* bar_ = nullptr;
};

TEST_F(WindowSizeTest, BackToItsSizeWhenTheBarGoes) {
  const WindowSize before = SizeOf(window_);
  for (int round = 0; round < 2; ++round) {
    gtk_widget_show(bar_);
    EXPECT_GT(
        SizeOnceSettled(window_, [&](const WindowSize& s) { return s.height > before.height; })
            .height,
        before.height);
    gtk_widget_hide(bar_);
    const WindowSize after =
        SizeOnceSettled(window_, [&](const WindowSize& s) { return s.height == before.height; });
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
  }
}

TEST_F(WindowSizeTest, AWidthTheUserChoseIsKept) {
  const WindowSize before = SizeOf(window_);
  gtk_widget_show(bar_);
  const WindowSize grown =
      SizeOnceSettled(window_, [&](const WindowSize& s) { return s.height > before.height; });
  gtk_window_resize(GTK_WINDOW(window_), grown.width + 50, grown.height + 40);
  const WindowSize chosen =
      SizeOnceSettled(window_, [&](const WindowSize& s) { return s.width == grown.width + 50; });
  ASSERT_EQ(chosen.width, grown.width + 50);
  gtk_widget_hide(bar_);
  // Nothing is to change: two round trips to the display would bring a
  // resize asked for on the hiding.
  for (int trip = 0; trip < 2; ++trip) {
    gdk_display_sync(gdk_display_get_default());
    RunPendingEvents();
  }
  const WindowSize after = SizeOf(window_);
  EXPECT_EQ(after.width, chosen.width);
  EXPECT_EQ(after.height, chosen.height);
  EXPECT_GT(after.height, before.height);
}

}  // namespace
