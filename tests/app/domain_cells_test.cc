// A domain that is not valid UTF-8 is drawn with its invalid bytes
// replaced, while the list keeps the stored bytes for the file operations.
#include <gtest/gtest.h>

#include <string>

#include "app/refresh.h"
#include "app/site_lists/model.h"
#include "store/manager/settings_manager.h"
#include "tests/app/panel_test_support.h"

namespace {

using DomainCellsTest = test_support::EmptyStorePanelTest;

TEST_F(DomainCellsTest, InvalidBytesAreReplacedOnlyOnScreen) {
  // The literal is split after \xff because a hex escape takes every hex digit that follows, and
  // the "a" and "d" of "ad" would be read as part of it.
  const std::string stored =
      "b\xff"
      "ad.example";
  ASSERT_TRUE(context_->settings_manager->AddDomainWithDefaultSettings(stored.c_str()));
  const struct {
    int page;
    const char* list;
    const char* column;
  } lists[] = {
      {0, "site_storage_list", "site_storage_site_column"},
      {1, "site_privacy_list", "site_privacy_site_column"},
      {2, "site_p2p_list", "site_p2p_site_column"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.list);
    // The domain was added through the settings manager, so each page is refreshed before its
    // first row is read.
    refresh_page(context_, list.page);
    SiteListModel* rows = site_list_model_kept_on(Object(list.list));
    ASSERT_NE(rows, nullptr);
    GtkTreeModel* model = GTK_TREE_MODEL(rows);
    GtkTreeIter row;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &row));
    gchar* in_model = nullptr;
    gtk_tree_model_get(model, &row, kSiteDomain, &in_model, -1);
    EXPECT_EQ(std::string(in_model), stored);
    g_free(in_model);

    GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(Object(list.column));
    // Loads the row's values into the column's renderers, as drawing would, so the text property
    // can be read without painting.
    gtk_tree_view_column_cell_set_cell_data(column, model, &row, FALSE, FALSE);
    GList* renderers = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    ASSERT_NE(renderers, nullptr);
    gchar* shown = nullptr;
    g_object_get(renderers->data, "text", &shown, nullptr);
    // Frees only the list; the renderers still belong to the column.
    g_list_free(renderers);
    // The single byte ff becomes U+FFFD, three bytes in UTF-8, so 12 stored bytes are shown as 14.
    EXPECT_STREQ(shown,
                 "b\xef\xbf\xbd"
                 "ad.example");
    g_free(shown);
  }
}

}  // namespace
