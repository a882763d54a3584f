#include "editors/site_sorting.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Key(const char* domain) {
  std::vector<char> key(strlen(domain) + 1, 'X');
  reverse_domain_labels(domain, key.data());
  return key.data();
}

// A builder holding one list store like the permission lists, so that the
// comparators are installed the way start-up installs them.
class SortingTest : public testing::Test {
 protected:
  void SetUp() override {
    context_.builder = gtk_builder_new();
    const char* definition =
        "<interface><object class='GtkListStore' id='sites'><columns>"
        "<column type='gchararray'/><column type='gchararray'/><column type='gint'/>"
        "</columns></object></interface>";
    ASSERT_NE(gtk_builder_add_from_string(context_.builder, definition, -1, nullptr), 0u);
    store_ = GTK_LIST_STORE(gtk_builder_get_object(context_.builder, "sites"));
    tree_model_set_column_comparator(&context_, "sites", domain_column_comparator, 0, -1);
    tree_model_set_column_comparator(&context_, "sites", numeric_column_comparator, 2, -1);
  }
  void TearDown() override { g_object_unref(context_.builder); }

  void Add(const char* domain, int state) {
    GtkTreeIter row;
    gtk_list_store_append(store_, &row);
    gtk_list_store_set(store_, &row, 0, domain, 2, state, -1);
  }

  std::vector<std::string> SortedBy(int column) {
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store_), column, GTK_SORT_ASCENDING);
    std::vector<std::string> domains;
    GtkTreeIter row;
    for (gboolean valid = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store_), &row); valid;
         valid = gtk_tree_model_iter_next(GTK_TREE_MODEL(store_), &row)) {
      gchar* text = nullptr;
      gtk_tree_model_get(GTK_TREE_MODEL(store_), &row, 0, &text, -1);
      domains.push_back(text != nullptr ? text : "(none)");
      g_free(text);
    }
    return domains;
  }

  _GnomeVZCapplet context_{};
  GtkListStore* store_ = nullptr;
};

}  // namespace

TEST(ReverseDomainLabelsTest, Keys) {
  const struct {
    const char* domain;
    const char* key;
  } cases[] = {
      {"shop.example.org", "org.example.shop"},
      {"example.org", "org.example"},
      {"localhost", "localhost"},
      {".example..org.", "org.example"},
      {"...", ""},
      {"", ""},
      {"a", "a"},
      {".a", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Key(c.domain), c.key) << c.domain;
}

TEST_F(SortingTest, DomainsSortByLabelsFromTheRight) {
  for (const char* domain : {"localhost", "shop.example.org", "a.example.org", "example.org",
                             "mail.example.org", "Example.org"}) {
    Add(domain, 2);
  }
  Add(nullptr, 2);
  Add("..", 2);
  const std::vector<std::string> sorted = SortedBy(0);
  // Empty keys first (an empty cell and the dots-only name, in either
  // order), then upper case before lower case, a prefix before its
  // extensions.
  ASSERT_EQ(sorted.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(sorted.begin() + 2, sorted.end()),
            (std::vector<std::string>{"localhost", "Example.org", "example.org", "a.example.org",
                                      "mail.example.org", "shop.example.org"}));
}

// The comparator walks the keys without building them; its sign must be
// that of comparing the built keys, for every pair of a set of awkward
// names (empty labels, prefixes, bytes above 0x7F, upper case).
TEST_F(SortingTest, DomainComparisonAgreesWithTheBuiltKeys) {
  const std::vector<const char*> domains = {"",
                                            ".",
                                            "..",
                                            "a",
                                            ".a",
                                            "a.",
                                            "a..b",
                                            "b.a",
                                            "ab",
                                            "a.b",
                                            "example.org",
                                            "a.example.org",
                                            "example.org.",
                                            ".example..org.",
                                            "Example.org",
                                            "org",
                                            "org.",
                                            "xn--bcher-kva.test",
                                            "\xc3\xa9t\xc3\xa9.test",
                                            "www.news-example-17.test",
                                            "cdn3.shop-sample.org"};
  for (const char* domain : domains) Add(domain, 2);
  GtkTreeModel* model = GTK_TREE_MODEL(store_);
  for (size_t i = 0; i < domains.size(); ++i) {
    for (size_t j = 0; j < domains.size(); ++j) {
      GtkTreeIter a;
      GtkTreeIter b;
      ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &a, nullptr, static_cast<gint>(i)));
      ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &b, nullptr, static_cast<gint>(j)));
      const int expected = strcmp(Key(domains[i]).c_str(), Key(domains[j]).c_str());
      const int got = domain_column_comparator(model, &a, &b, GINT_TO_POINTER(0));
      EXPECT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0))
          << '"' << domains[i] << "\" against \"" << domains[j] << '"';
    }
  }
}

TEST_F(SortingTest, PermissionsSortByNumber) {
  Add("allow.example", 3);
  Add("block.example", 1);
  Add("ask.example", 2);
  Add("unknown.example", 0);
  EXPECT_EQ(SortedBy(2), (std::vector<std::string>{"unknown.example", "block.example",
                                                   "ask.example", "allow.example"}));
}

TEST(NumericComparatorTest, ComparesThe32BitPatternsUnsigned) {
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_INT);
  GtkTreeIter small, negative;
  gtk_list_store_insert_with_values(store, &small, -1, 0, 5, -1);
  gtk_list_store_insert_with_values(store, &negative, -1, 0, -1, -1);
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  EXPECT_EQ(numeric_column_comparator(model, &small, &negative, GINT_TO_POINTER(0)), -1);
  EXPECT_EQ(numeric_column_comparator(model, &negative, &small, GINT_TO_POINTER(0)), 1);
  EXPECT_EQ(numeric_column_comparator(model, &small, &small, GINT_TO_POINTER(0)), 0);
  g_object_unref(store);
}
