/*
 * Starts the panel inside the test process through the shared fixture and checks the state that
 * start-up leaves behind. Start takes the command line arguments and reports whether a panel came
 * up; the tests then read the exit status, the current page and the widgets from the fixture. Each
 * test has to start the panel itself before it looks up a widget.
 */
#include "startup/startup.h"

#include <gtest/gtest.h>

#include "app/refresh.h"
#include "app/site_lists/sort_state.h"
#include "tests/app/panel_test_support.h"

using test_support::PanelTest;

namespace {

class StartupTest : public PanelTest {};

}  // namespace

TEST_F(StartupTest, StartPageFromTheCommandLine) {
  const struct {
    std::vector<std::string> arguments;
    int page;
  } cases[] = {
      {{}, 0},
      {{"--show-page=privacy"}, 1},
      {{"-p", "privacy"}, 1},
      {{"--show-page", "storage"}, 0},
      {{"-p", "playback"}, 2},
      {{"-p", "advanced"}, 3},
      {{"-p", "no-such-page"}, 0},
      // A box of a secondary dialog is no notebook page: the notebook takes
      // -1, its last page.
      {{"-p", "new_site"}, 3},
  };
  // One test starts the panel once for each case, so every round destroys its window before the
  // next start. The pointer is cleared as well, because gtk_widget_destroy does not reset it and
  // it would go on naming a destroyed window.
  for (const auto& c : cases) {
    ASSERT_TRUE(Start(c.arguments));
    EXPECT_EQ(exit_status_, 0);
    EXPECT_EQ(CurrentPage(), c.page) << (c.arguments.empty() ? "" : c.arguments.back());
    EXPECT_TRUE(gtk_widget_get_visible(context_->main_dialog));
    gtk_widget_destroy(context_->main_dialog);
    context_->main_dialog = nullptr;
  }
}

TEST_F(StartupTest, BadCommandLineStops) {
  // The capture has to begin before the start and is ended by GetCapturedStderr. The option lacks
  // its value here, so parsing fails: no panel, status 1, and a message that names the option and
  // ends its line.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Start({"--show-page"}));
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exit_status_, 1);
  EXPECT_NE(diagnostics.find("show-page"), std::string::npos) << diagnostics;
  EXPECT_EQ(diagnostics.back(), '\n');
}

TEST_F(StartupTest, SetsUpSortingSelectionLinksAndIcons) {
  ASSERT_TRUE(Start());
  for (const char* view : {"site_storage_treeview", "site_privacy_treeview", "site_p2p_treeview",
                           "trusted_locations_treeview"}) {
    // A GTK tree selection is in single mode by default, so this fails for a list that was left
    // unconfigured.
    EXPECT_EQ(gtk_tree_selection_get_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(Widget(view)))),
              GTK_SELECTION_MULTIPLE)
        << view;
  }
  // The used space's header sorts the storage list by its byte count.
  gtk_tree_view_column_clicked(GTK_TREE_VIEW_COLUMN(Object("site_storage_used_column")));
  EXPECT_EQ(site_list_sort(GTK_LIST_STORE(Object("site_storage_list"))).column, kStorageUsedBytes);
  EXPECT_TRUE(gtk_tree_view_column_get_sort_indicator(
      GTK_TREE_VIEW_COLUMN(Object("site_storage_used_column"))));
  EXPECT_STREQ(gtk_link_button_get_uri(GTK_LINK_BUTTON(Widget("compat_linkbutton"))),
               "http://www.velmora.com/go/learn_zp_settings_trusted_locations_en");
  // The default lookup searches only icon factories that have been added to GTK's default list, so
  // a result other than null shows that the icon was registered.
  EXPECT_NE(gtk_icon_factory_lookup_default("icon_zintar_always_deny"), nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(context_->main_dialog)),
               "Velmora Zintar Player Preferences");
}

TEST_F(StartupTest, CloseButtonOfASecondaryDialogOnlyHidesIt) {
  ASSERT_TRUE(Start());
  GtkWidget* dialog = Widget("compat_settings_dialog");
  gtk_widget_show(dialog);
  // This emits the response signal as a click on the button would, without needing a real click.
  // GTK does not hide the dialog on a response by itself, so a connected handler has to do it.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  EXPECT_FALSE(gtk_widget_get_visible(dialog));
  EXPECT_EQ(Widget("compat_settings_dialog"), dialog);
}
