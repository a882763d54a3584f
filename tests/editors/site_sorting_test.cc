/*
 * Checks how the rows of the per-site lists are put in order, from the key made of a domain to the
 * sort request that a list store keeps. Domains are turned into keys read from the right,
 * collected in DomainKeys and given to sorted_rows, which answers with row numbers and moves
 * nothing; plain numbers take the same way without the key step. GTK's own sort of the same rows
 * serves as the reference for ties and for descending order. The store tests share one counter of
 * callbacks, which has to be set to zero before each request that is counted.
 */
#include "editors/site_sorting.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/site_lists/order.h"
#include "app/site_lists/sort_state.h"

namespace {

std::string Key(const char* domain) {
  // Dropping empty labels can only shorten a name, so its length plus one is enough. The filler
  // makes the written terminator count: ".example..org." gets 15 bytes, but its key "org.example"
  // ends after 11, and an X would follow if the end were not marked.
  std::vector<char> key(strlen(domain) + 1, 'X');
  reverse_domain_labels(domain, key.data());
  return key.data();
}

// `domains` in the order sorted_rows gives them.
std::vector<std::string> SortedDomains(const std::vector<const char*>& domains, bool descending) {
  DomainKeys keys;
  // A null name is added as well, so that row numbers stay equal to positions in domains.
  for (const char* domain : domains) keys.Add(domain);
  std::vector<std::string> sorted;
  for (int row : sorted_rows(keys, descending)) {
    // Keeps a missing name apart from names such as "..", whose key is empty too.
    sorted.push_back(domains[row] != nullptr ? domains[row] : "(none)");
  }
  return sorted;
}

}  // namespace

// Dots at the ends and doubled dots leave no empty labels behind, so "example.org" and
// "example.org." share a key and count as a tie when sorted.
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

// Empty keys first (a missing name and a dots-only one, in the order they
// came), then upper case before lower case, a prefix before its
// extensions; descending turns the keys round but not the order of ties.
TEST(SiteOrderTest, DomainsSortByLabelsFromTheRight) {
  const std::vector<const char*> domains = {
      "localhost",   "shop.example.org", "a.example.org", "example.org",
      nullptr,       "mail.example.org", "Example.org",   "..",
      "example.org."};
  EXPECT_EQ(SortedDomains(domains, false),
            (std::vector<std::string>{"(none)", "..", "localhost", "Example.org", "example.org",
                                      "example.org.", "a.example.org", "mail.example.org",
                                      "shop.example.org"}));
  // Not the ascending list read backwards: "example.org" still comes before "example.org.", and
  // the missing name before "..", because rows with equal keys keep the order they came in.
  EXPECT_EQ(SortedDomains(domains, true),
            (std::vector<std::string>{"shop.example.org", "mail.example.org", "a.example.org",
                                      "example.org", "example.org.", "Example.org", "localhost",
                                      "(none)", ".."}));
}

// Bytes above 0x7F sort after every ASCII byte, as unsigned values.
TEST(SiteOrderTest, DomainBytesCompareUnsigned) {
  // All three keys begin with "test.", so the next byte decides: x is 0x78, z is 0x7A and é begins
  // with 0xC3. Compared as signed chars, 0xC3 would be negative and come first.
  EXPECT_EQ(
      SortedDomains({"\xc3\xa9t\xc3\xa9.test", "zeta.test", "xn--bcher-kva.test"}, false),
      (std::vector<std::string>{"xn--bcher-kva.test", "zeta.test", "\xc3\xa9t\xc3\xa9.test"}));
}

TEST(SiteOrderTest, NumbersSortStablyBothWays) {
  // In {2, 1, 2, 1, 3} descending, row 4 leads with 3, then rows 0 and 2 tie at 2 and rows 1 and 3
  // at 1, each pair in its first order. The value 5000000000 cut to 32 bits would be 705032704 and
  // land before 1073741824, so the keys have to be compared in 64 bits.
  const struct {
    std::vector<uint64_t> keys;
    bool descending;
    // The row number that belongs at each place, not the place of each row.
    std::vector<int> rows;
  } cases[] = {
      {{3, 1, 2, 0}, false, {3, 1, 2, 0}},
      {{2, 1, 2, 1, 3}, false, {1, 3, 0, 2, 4}},
      {{2, 1, 2, 1, 3}, true, {4, 0, 2, 1, 3}},
      // A state of -1 as its unsigned 32 bits, past every real state.
      {{static_cast<uint32_t>(-1), 5}, false, {1, 0}},
      // Past 4 GB.
      {{5000000000ULL, 1048576, 1073741824}, false, {1, 2, 0}},
      {{}, false, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorted_rows(c.keys, c.descending), c.rows) << c.rows.size() << c.descending;
  }
}

namespace {

// Kept outside the tests because CountChange is registered with a null data pointer and has no
// other way to reach it.
int changes = 0;
void CountChange(gpointer /*data*/) { ++changes; }

// Reads column 0 in the store's own order, to show whether a request has moved any row.
std::vector<std::string> Rows(GtkListStore* store) {
  std::vector<std::string> rows;
  GtkTreeIter row;
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  for (gboolean more = gtk_tree_model_get_iter_first(model, &row); more;
       more = gtk_tree_model_iter_next(model, &row)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &row, 0, &text, -1);
    rows.push_back(text != nullptr ? text : "");
    g_free(text);
  }
  return rows;
}

}  // namespace

// A sort asked of the store through the toolkit's interface is kept, and
// the store stays unsorted: rows added afterwards stay where they are put.
TEST(SiteSortStateTest, RequestsAreKeptAndTheStoreStaysUnsorted) {
  GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_INT);
  gtk_list_store_insert_with_values(store, nullptr, -1, 0, "b", 1, 2, -1);
  gtk_list_store_insert_with_values(store, nullptr, -1, 0, "a", 1, 1, -1);
  GtkTreeSortable* sortable = GTK_TREE_SORTABLE(store);
  // Asked before the store keeps its requests.
  gtk_tree_sortable_set_sort_column_id(sortable, 1, GTK_SORT_DESCENDING);
  changes = 0;
  // The request already on the store is taken over as the kept one, and the store itself is set
  // back to unsorted.
  keep_sort_requests(store, CountChange, nullptr);
  EXPECT_EQ(site_list_sort(store).column, 1);
  EXPECT_EQ(site_list_sort(store).order, GTK_SORT_DESCENDING);
  // GTK answers FALSE here when the store is not sorted by one of its columns.
  EXPECT_FALSE(gtk_tree_sortable_get_sort_column_id(sortable, nullptr, nullptr));

  const struct {
    int column;
    GtkSortType order;
    // What site_list_sort reports afterwards; GTK's id for an unsorted store comes back as -1.
    int kept_column;
    // Callbacks for this request alone: asking again for the same column and order gives none,
    // while a new order on the same column gives one.
    int changes;
  } requests[] = {
      {0, GTK_SORT_ASCENDING, 0, 1},
      {0, GTK_SORT_ASCENDING, 0, 0},
      {0, GTK_SORT_DESCENDING, 0, 1},
      {GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, GTK_SORT_ASCENDING, -1, 1},
      {1, GTK_SORT_ASCENDING, 1, 1},
  };
  for (const auto& request : requests) {
    changes = 0;
    gtk_tree_sortable_set_sort_column_id(sortable, request.column, request.order);
    EXPECT_EQ(site_list_sort(store).column, request.kept_column) << request.column;
    // With no column kept the order has no meaning, so it is not compared.
    if (request.kept_column >= 0) {
      EXPECT_EQ(site_list_sort(store).order, request.order);
    }
    EXPECT_EQ(changes, request.changes) << request.column << " " << request.order;
    EXPECT_FALSE(gtk_tree_sortable_get_sort_column_id(sortable, nullptr, nullptr));
    EXPECT_EQ(Rows(store), (std::vector<std::string>{"b", "a"}));
  }
  // The last request was column 1 ascending. A store that really sorted would now read c, a, b by
  // the numbers 0, 1, 2; c, b, a shows that the new row was only put in front.
  gtk_list_store_insert_with_values(store, nullptr, 0, 0, "c", 1, 0, -1);
  EXPECT_EQ(Rows(store), (std::vector<std::string>{"c", "b", "a"}));
  g_object_unref(store);
}

TEST(SiteSortStateTest, AStoreThatKeepsNoneIsUnsorted) {
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  // A negative column stands for no sort, and a null store is answered in the same way.
  EXPECT_LT(site_list_sort(store).column, 0);
  EXPECT_LT(site_list_sort(nullptr).column, 0);
  g_object_unref(store);
}

namespace {

// Makes both keys anew for each comparison, by the same function that the expected keys are tested
// with. Neither name may be null, since Key measures its length.
gint CompareDomainKeys(GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b, gpointer /*data*/) {
  gchar* text_a = nullptr;
  gchar* text_b = nullptr;
  gtk_tree_model_get(model, a, 0, &text_a, -1);
  gtk_tree_model_get(model, b, 0, &text_b, -1);
  const int result = strcmp(Key(text_a).c_str(), Key(text_b).c_str());
  g_free(text_a);
  g_free(text_b);
  return result;
}

}  // namespace

// The order is the one the toolkit's own sort of the same rows gives, ties
// and descending order included: many names that share their keys, sorted
// both ways by the toolkit with the same comparison.
TEST(SiteOrderTest, SameOrderAsTheToolkitsSort) {
  std::vector<std::string> domains;
  std::vector<uint64_t> states;
  for (int i = 0; i < 300; ++i) {
    // Only 37 values of n for 300 rows, so each name turns up at least eight times. Different
    // names can tie as well: n = 10 gives "s10.example." and n = 32 gives "s10.example", which
    // have one key.
    const int n = (i * 7919) % 37;
    domains.push_back((n % 3 == 0 ? "www." : "") + std::string("s") + std::to_string(n % 11) +
                      (n % 2 == 0 ? ".example" : ".test") + (n % 5 == 0 ? "." : ""));
    states.push_back(static_cast<uint64_t>(n % 4));
  }
  for (const bool descending : {false, true}) {
    for (const bool by_domain : {true, false}) {
      // A new store for each combination, so that ties start from the order of adding and not from
      // an earlier sort.
      GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_INT);
      for (size_t i = 0; i < domains.size(); ++i) {
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, domains[i].c_str(), 1,
                                          static_cast<int>(states[i]), -1);
      }
      gtk_tree_sortable_set_sort_func(GTK_TREE_SORTABLE(store), 0, CompareDomainKeys, nullptr,
                                      nullptr);
      // Asked for after all rows are in, so GTK sorts them in one go instead of placing each new
      // row in a sorted list.
      gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), by_domain ? 0 : 1,
                                           descending ? GTK_SORT_DESCENDING : GTK_SORT_ASCENDING);
      std::vector<std::string> expected;
      GtkTreeIter row;
      for (gboolean more = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store), &row); more;
           more = gtk_tree_model_iter_next(GTK_TREE_MODEL(store), &row)) {
        gchar* text = nullptr;
        gint state = 0;
        gtk_tree_model_get(GTK_TREE_MODEL(store), &row, 0, &text, 1, &state, -1);
        // Name and state together make most ties visible: two rows with equal states still differ
        // by name if GTK and sorted_rows order them differently.
        expected.push_back(std::string(text) + "=" + std::to_string(state));
        g_free(text);
      }
      g_object_unref(store);
      DomainKeys keys;
      for (const std::string& domain : domains) keys.Add(domain.c_str());
      std::vector<std::string> got;
      for (int i : by_domain ? sorted_rows(keys, descending) : sorted_rows(states, descending)) {
        got.push_back(domains[i] + "=" + std::to_string(states[i]));
      }
      EXPECT_EQ(got, expected) << (by_domain ? "domain" : "state") << descending;
    }
  }
}

// A memo gives the order again for the same keys and sorts anew for others.
TEST(SiteOrderTest, MemoSortsAgainOnlyForOtherKeys) {
  // One memo serves all the calls, so an order left over from an earlier call would show as a
  // wrong answer. The calls change one thing at a time: the direction, the number of keys, a
  // single letter, the order of the same keys, and the kind of key.
  SortMemo memo;
  EXPECT_EQ(memo.ByDomain({"b.test", "a.test"}, false), (std::vector<int>{1, 0}));
  EXPECT_EQ(memo.ByDomain({"b.test", "a.test"}, true), (std::vector<int>{0, 1}));
  EXPECT_EQ(memo.ByDomain({"b.test", "a.test", "0.test"}, false), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(memo.ByDomain({"b.test", "a.tes"}, false), (std::vector<int>{1, 0}));
  // The same two names as before, but swapped: the answer has to change from {1, 0} to {0, 1}, so
  // the memo must heed the order of the keys too.
  EXPECT_EQ(memo.ByDomain({"a.tes", "b.test"}, false), (std::vector<int>{0, 1}));
  EXPECT_EQ(memo.ByNumber({3, 1}, false), (std::vector<int>{1, 0}));
  EXPECT_EQ(memo.ByNumber({1, 3}, false), (std::vector<int>{0, 1}));
  // Back to domains after sorts by number, whose last answer was {0, 1}.
  EXPECT_EQ(memo.ByDomain({"b.test", "a.test"}, false), (std::vector<int>{1, 0}));
}
