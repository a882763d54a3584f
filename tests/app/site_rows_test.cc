// A refresh writes only the rows that differ from what the store holds.
#include "app/site_lists/rows.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

// Runs write_site_rows and site_rows_shown against a real GtkListStore and counts the signals the
// store emits while it is updated. RowsOf turns a short table into the parallel lists those
// functions take, and Held reads the store back as text such as "a.example=1". The counters are
// connected after the first fill, so they see only the second write.
struct Row {
  const char* domain;
  int state;
};

SiteRows RowsOf(const std::vector<Row>& rows) {
  SiteRows site_rows;
  for (const Row& row : rows) {
    site_rows.domains.push_back(row.domain);
    site_rows.states.push_back(row.state);
  }
  return site_rows;
}

// Reads columns 0 and 1, so it fits a store laid out like the first test's. An empty store gives
// an empty list, as there is no first row to start from.
std::vector<std::string> Held(GtkListStore* store) {
  std::vector<std::string> held;
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* domain = nullptr;
    gint state = 0;
    gtk_tree_model_get(model, &iter, 0, &domain, 1, &state, -1);
    held.push_back(std::string(domain != nullptr ? domain : "") + "=" + std::to_string(state));
    // gtk_tree_model_get hands out a copy of a string cell, which the caller must free.
    g_free(domain);
  }
  return held;
}

void Count(gpointer counter) { ++*static_cast<int*>(counter); }

}  // namespace

TEST(SiteRowsTest, OnlyRowsThatDifferAreWritten) {
  // Domain in column 0, state in column 1; -1 stands for no byte column, as this store has none.
  const SiteRowColumns columns{0, 1, -1};
  const std::vector<Row> start = {{"a.example", 1}, {"b.example", 2}, {"c.example", 3}};
  // Rows are compared by position, not by domain. With the first gone, row 0 turns from a=1 into
  // b=2, row 1 from b=2 into c=3, and row 2 goes: 2 changed, 1 deleted. Both cells of a row must
  // be written in one call, or such a row would count twice; a new row must arrive with its
  // values, or it would signal a change as well.
  const struct {
    const char* name;
    std::vector<Row> rows;
    int changed, inserted, deleted;
  } cases[] = {
      {"the same rows", start, 0, 0, 0},
      {"one state", {{"a.example", 1}, {"b.example", 3}, {"c.example", 3}}, 1, 0, 0},
      {"one name", {{"a.example", 1}, {"x.example", 2}, {"c.example", 3}}, 1, 0, 0},
      {"one more",
       {{"a.example", 1}, {"b.example", 2}, {"c.example", 3}, {"d.example", 1}},
       0,
       1,
       0},
      {"the first gone", {{"b.example", 2}, {"c.example", 3}}, 2, 0, 1},
      {"none left", {}, 0, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_INT);
    write_site_rows(store, columns, RowsOf(start));
    int changed = 0, inserted = 0, deleted = 0;
    g_signal_connect_swapped(store, "row-changed", G_CALLBACK(Count), &changed);
    g_signal_connect_swapped(store, "row-inserted", G_CALLBACK(Count), &inserted);
    g_signal_connect_swapped(store, "row-deleted", G_CALLBACK(Count), &deleted);
    const SiteRows rows = RowsOf(c.rows);
    EXPECT_EQ(site_rows_shown(store, columns, rows), c.changed + c.inserted + c.deleted == 0);
    write_site_rows(store, columns, rows);
    EXPECT_TRUE(site_rows_shown(store, columns, rows));
    std::vector<std::string> expected;
    for (const Row& row : c.rows) {
      expected.push_back(std::string(row.domain) + "=" + std::to_string(row.state));
    }
    EXPECT_EQ(Held(store), expected);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(inserted, c.inserted);
    EXPECT_EQ(deleted, c.deleted);
    g_object_unref(store);
  }
}

TEST(SiteRowsTest, StorageRowsCompareTheirBytes) {
  const SiteRowColumns columns{0, 2, 1};
  GtkListStore* store = gtk_list_store_new(3, G_TYPE_STRING, G_TYPE_UINT64, G_TYPE_INT);
  SiteRows rows = RowsOf({{"a.example", 1}});
  rows.bytes = {5000000000ULL};
  write_site_rows(store, columns, rows);
  EXPECT_TRUE(site_rows_shown(store, columns, rows));
  rows.bytes = {5000000001ULL};
  EXPECT_FALSE(site_rows_shown(store, columns, rows));
  write_site_rows(store, columns, rows);
  guint64 bytes = 0;
  GtkTreeIter iter;
  ASSERT_TRUE(gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store), &iter));
  gtk_tree_model_get(GTK_TREE_MODEL(store), &iter, 1, &bytes, -1);
  // Above the 32-bit limit of 4294967295: a size cut to 32 bits would come back as 705032705.
  EXPECT_EQ(bytes, 5000000001ULL);
  g_object_unref(store);
}
