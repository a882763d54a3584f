// The site lists' own model against the toolkit's list store on the same
// rows: the rows shown, in order, after each step of a table (new rows,
// a sort, a search), what a listener following only the model's signals
// holds, and the rows a view keeps selected.
#include "app/site_lists/model.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/site_lists/filter_model.h"
#include "app/site_lists/rows.h"
#include "app/site_lists/store_columns.h"
#include "tests/app/ui_test_support.h"

namespace {

constexpr SiteRowColumns kStorage = {kStorageDomain, kStorageState, kStorageUsedBytes};
// A negative `bytes` index marks a list without a size column; RowAt, Reference and the tests
// branch on that sign, so a third list kind needs no code of its own here.
constexpr SiteRowColumns kPermission = {kPermissionDomain, kPermissionState, -1};

// One row as a list shows it.
struct Row {
  std::string name;
  int state;
  guint64 bytes;
  // `bytes` stays 0 on both sides for a list without sizes, so the same comparison serves both
  // list kinds.
  bool operator==(const Row& other) const {
    return name == other.name && state == other.state && bytes == other.bytes;
  }
};

Row RowAt(GtkTreeModel* model, GtkTreeIter* iter, const SiteRowColumns& columns) {
  gchar* name = nullptr;
  gint state = 0;
  guint64 bytes = 0;
  // The variables must have the exact width of the column types, since the call writes through
  // bare pointers. The name comes back as a copy, freed below.
  gtk_tree_model_get(model, iter, columns.domain, &name, columns.state, &state, -1);
  if (columns.bytes >= 0) gtk_tree_model_get(model, iter, columns.bytes, &bytes, -1);
  // A row whose name is not set yet gives a null pointer, from which std::string may not be built.
  Row row{name != nullptr ? name : "", state, bytes};
  g_free(name);
  return row;
}

// The rows `model` shows, walked with iter_next, checked against
// iter_nth_child and the paths.
std::vector<Row> RowsOf(GtkTreeModel* model, const SiteRowColumns& columns) {
  std::vector<Row> rows;
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    // The count of rows collected so far is the position the current one must have, starting at 0.
    const int position = static_cast<int>(rows.size());
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    EXPECT_EQ(gtk_tree_path_get_indices(path)[0], position);
    GtkTreeIter again;
    // The same row is reached two more ways, through its path and through its number, so an
    // iterator that only works when stepped forward is caught.
    EXPECT_TRUE(gtk_tree_model_get_iter(model, &again, path));
    gtk_tree_path_free(path);
    GtkTreeIter nth;
    EXPECT_TRUE(gtk_tree_model_iter_nth_child(model, &nth, nullptr, position));
    rows.push_back(RowAt(model, &iter, columns));
    EXPECT_EQ(RowAt(model, &nth, columns), rows.back());
    EXPECT_EQ(RowAt(model, &again, columns), rows.back());
  }
  // A null parent asks for the number of top-level rows.
  EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), static_cast<gint>(rows.size()));
  return rows;
}

// A listener that holds what the model's signals told it, and nothing
// else.
struct Follower {
  SiteRowColumns columns;
  std::vector<Row> rows;
  std::vector<std::string> told;  // "changed 2", "inserted 0", ...

  // In a flat list a path has one index, the row's position.
  static int At(GtkTreePath* path) { return gtk_tree_path_get_indices(path)[0]; }
  static void Changed(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer self) {
    auto* follower = static_cast<Follower*>(self);
    // at() throws for a position the follower was never told of, where operator[] would write out
    // of bounds.
    follower->rows.at(static_cast<size_t>(At(path))) = RowAt(model, iter, follower->columns);
    follower->told.push_back("changed " + std::to_string(At(path)));
  }
  static void Inserted(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer self) {
    auto* follower = static_cast<Follower*>(self);
    // The path is the position the new row already has, and its values are read during the signal,
    // so the model must have them in place before it announces the row.
    follower->rows.insert(follower->rows.begin() + At(path), RowAt(model, iter, follower->columns));
    follower->told.push_back("inserted " + std::to_string(At(path)));
  }
  static void Deleted(GtkTreeModel*, GtkTreePath* path, gpointer self) {
    auto* follower = static_cast<Follower*>(self);
    // No iterator comes with this signal, as the row is gone already; the path is the place it
    // had. In a run of deletions each position therefore counts in the list as shortened by those
    // before.
    follower->rows.erase(follower->rows.begin() + At(path));
    follower->told.push_back("deleted " + std::to_string(At(path)));
  }
  static void Reordered(GtkTreeModel*, GtkTreePath*, GtkTreeIter*, gint* order, gpointer self) {
    auto* follower = static_cast<Follower*>(self);
    std::vector<Row> moved;
    // order[new position] is the old position: {4, 3, 2, 1, 0} brings old row 4 to the front. The
    // rows are gathered in a second vector because each old one must stay readable until all are
    // placed.
    for (size_t i = 0; i < follower->rows.size(); ++i) moved.push_back(follower->rows[order[i]]);
    follower->rows = moved;
    follower->told.push_back("reordered");
  }
  // The handlers keep `this` and are not disconnected, so the follower must stay at its address
  // for as long as the model can emit.
  void Follow(GtkTreeModel* model) {
    g_signal_connect(model, "row-changed", G_CALLBACK(Changed), this);
    g_signal_connect(model, "row-inserted", G_CALLBACK(Inserted), this);
    g_signal_connect(model, "row-deleted", G_CALLBACK(Deleted), this);
    g_signal_connect(model, "rows-reordered", G_CALLBACK(Reordered), this);
  }
};

// The toolkit's way: a list store holding every row in sorted order, and a
// filter over it for the search.
struct Reference {
  SiteRowColumns columns;
  GtkListStore* store;
  GtkTreeModel* filter = nullptr;
  // The search text, already folded, as Visible compares it. It has to be set before a refilter,
  // which is when the filter asks about each row again.
  std::string folded;

  explicit Reference(const SiteRowColumns& list_columns) : columns(list_columns) {
    // The types must stand at the indices that `columns` names, with the size between name and
    // state in the storage list.
    store = columns.bytes >= 0 ? gtk_list_store_new(3, G_TYPE_STRING, G_TYPE_UINT64, G_TYPE_INT)
                               : gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_INT);
    // The filter takes its own reference on the store; the destructor gives back the two that are
    // held here. `this` is handed to Visible, so a Reference must not be copied or moved.
    filter = gtk_tree_model_filter_new(GTK_TREE_MODEL(store), nullptr);
    gtk_tree_model_filter_set_visible_func(GTK_TREE_MODEL_FILTER(filter), Visible, this, nullptr);
  }
  ~Reference() {
    g_object_unref(filter);
    g_object_unref(store);
  }
  static gboolean Visible(GtkTreeModel* model, GtkTreeIter* iter, gpointer self) {
    auto* reference = static_cast<Reference*>(self);
    gchar* name = nullptr;
    gtk_tree_model_get(model, iter, kSiteDomain, &name, -1);
    // A list store can announce a row before its name is set, and the filter asks about it then;
    // such a row counts as hidden until its values arrive.
    const bool shows = name != nullptr && site_name_matches(name, reference->folded.c_str());
    g_free(name);
    return shows ? TRUE : FALSE;
  }
};

// order[k] is the index in `rows` of the row to stand at position k: {3, 0, 1, 2} puts the fourth
// row first. An empty `bytes` stays empty, as a list without sizes has it.
SiteRows InOrder(const SiteRows& rows, const std::vector<int>& order) {
  SiteRows ordered;
  for (int i : order) {
    ordered.domains.push_back(rows.domains[i]);
    ordered.states.push_back(rows.states[i]);
    if (!rows.bytes.empty()) ordered.bytes.push_back(rows.bytes[i]);
  }
  return ordered;
}

// The selected rows' names of `view`, in order.
std::vector<std::string> Selected(GtkTreeView* view, const SiteRowColumns& columns) {
  std::vector<std::string> names;
  GtkTreeModel* model = nullptr;
  // Gives the paths in list order and sets `model` to the view's own model. Names are collected
  // rather than positions, so a selection that slid onto a neighbouring row shows up as a
  // difference.
  GList* paths = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(view), &model);
  for (GList* at = paths; at != nullptr; at = at->next) {
    GtkTreeIter iter;
    if (gtk_tree_model_get_iter(model, &iter, static_cast<GtkTreePath*>(at->data))) {
      names.push_back(RowAt(model, &iter, columns).name);
    }
  }
  // Both the list and the paths in it belong to the caller.
  g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  return names;
}

void Select(GtkTreeView* view, const std::vector<int>& positions) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  // Cleared first, so that `positions` is the whole selection afterwards. More than one position
  // needs a view in multiple mode, where selecting a path leaves the others selected.
  gtk_tree_selection_unselect_all(selection);
  for (int position : positions) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(position, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
}

// Tree views cannot be made without a display. A skip in SetUp also keeps the test's body from
// running.
class SiteListModelTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
  }
};

TEST_F(SiteListModelTest, IsAFlatListWithTheStoresColumns) {
  for (const SiteRowColumns& columns : {kStorage, kPermission}) {
    SiteListModel* model = site_list_model_new(columns);
    Reference reference(columns);
    GtkTreeModel* tree = GTK_TREE_MODEL(model);
    GtkTreeModel* store = GTK_TREE_MODEL(reference.store);
    EXPECT_EQ(gtk_tree_model_get_flags(tree), GTK_TREE_MODEL_LIST_ONLY);
    ASSERT_EQ(gtk_tree_model_get_n_columns(tree), gtk_tree_model_get_n_columns(store));
    for (int column = 0; column < gtk_tree_model_get_n_columns(store); ++column) {
      EXPECT_EQ(gtk_tree_model_get_column_type(tree, column),
                gtk_tree_model_get_column_type(store, column));
    }
    const char* names[] = {"a.example", "b.example"};
    SiteRows rows{{names[0], names[1]}, {1, 2}, {}};
    if (columns.bytes >= 0) rows.bytes = {10, 20};
    // The order {1, 0} shows the second site first, which is why the first iterator must map back
    // to site 1 below rather than to 0.
    site_list_model_set_rows(model, rows, {1, 0});
    GtkTreeIter first;
    GtkTreeIter child;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(tree, &first));
    EXPECT_FALSE(gtk_tree_model_iter_has_child(tree, &first));
    EXPECT_FALSE(gtk_tree_model_iter_children(tree, &child, &first));
    EXPECT_EQ(gtk_tree_model_iter_n_children(tree, &first), 0);
    // Two rows have the numbers 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(gtk_tree_model_iter_nth_child(tree, &child, nullptr, 2));
    EXPECT_FALSE(gtk_tree_model_iter_parent(tree, &child, &first));
    EXPECT_EQ(site_list_model_site_of(model, &first), 1);
    EXPECT_EQ(site_list_model_size(model), 2);
    g_object_unref(model);
  }
}

// Each step applied to both; after each, the rows shown, the follower's
// rows and the selection agree.
TEST_F(SiteListModelTest, ShowsWhatTheToolkitsStoreAndFilterShow) {
  enum Op { kRows, kSort, kSearch };
  struct Step {
    Op op;
    std::vector<std::string> names;  // kRows: the rows, in registry order
    std::vector<int> states;
    std::vector<int> order;         // kRows, kSort
    const char* search;             // kSearch
    std::vector<int> select;        // shown positions selected before the step
    std::vector<std::string> told;  // what the model announces
  };
  const std::vector<std::string> sites = {"www.maps.test", "mail.example", "news.test",
                                          "a.maps.test", "Shop.Example"};
  const std::vector<Step> steps = {
      {kRows,
       sites,
       {2, 2, 1, 3, 2},
       {0, 1, 2, 3, 4},
       "",
       {},
       {"inserted 0", "inserted 1", "inserted 2", "inserted 3", "inserted 4"}},
      {kSort, {}, {}, {4, 3, 2, 1, 0}, "", {1, 3}, {"reordered"}},
      {kSearch, {}, {}, {}, "MAPS", {1, 2}, {"deleted 0", "deleted 1", "deleted 1"}},
      {kSort, {}, {}, {3, 0, 1, 2, 4}, "", {1}, {"reordered"}},
      {kSearch, {}, {}, {}, "", {0}, {"inserted 2", "inserted 3", "inserted 4"}},
      {kSearch, {}, {}, {}, "example", {0, 3}, {"deleted 0", "deleted 0", "deleted 1"}},
      {kSearch, {}, {}, {}, "nothing", {}, {"deleted 0", "deleted 0"}},
      {kSearch,
       {},
       {},
       {},
       "",
       {},
       {"inserted 0", "inserted 1", "inserted 2", "inserted 3", "inserted 4"}},
      // A site's state changed, one site gone, one new: only the rows that
      // differ are announced.
      {kRows,
       {"www.maps.test", "mail.example", "news.test", "b.test"},
       {2, 1, 1, 2},
       {3, 0, 1, 2},
       "",
       {0, 1},
       {"changed 0", "changed 2", "deleted 4"}},
      {kRows,
       {"www.maps.test", "mail.example", "news.test", "b.test"},
       {2, 1, 1, 2},
       {3, 0, 1, 2},
       "",
       {1},
       {}},
  };
  for (const SiteRowColumns& columns : {kStorage, kPermission}) {
    SCOPED_TRACE(columns.bytes >= 0 ? "storage" : "permission");
    SiteListModel* model = site_list_model_new(columns);
    Reference reference(columns);
    Follower follower{columns, {}, {}};
    // Connected while the model is still empty, so the follower's empty rows are a true start.
    follower.Follow(GTK_TREE_MODEL(model));
    GtkWidget* own_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(model));
    GtkWidget* reference_view = gtk_tree_view_new_with_model(reference.filter);
    // The views are put in no container, so their floating references are taken over here and
    // released at the end.
    g_object_ref_sink(own_view);
    g_object_ref_sink(reference_view);
    for (GtkWidget* view : {own_view, reference_view}) {
      gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)),
                                  GTK_SELECTION_MULTIPLE);
    }
    SiteRows rows;
    std::vector<std::string> names;  // owned copies of the current rows' names
    int index = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE("step " + std::to_string(index++));
      // The same positions mean the same rows in both views, because the step before left both
      // lists equal; the assertion confirms it before the step runs.
      Select(GTK_TREE_VIEW(own_view), step.select);
      Select(GTK_TREE_VIEW(reference_view), step.select);
      ASSERT_EQ(Selected(GTK_TREE_VIEW(own_view), columns),
                Selected(GTK_TREE_VIEW(reference_view), columns));
      // Cleared after selecting and just before the step, so that `told` holds this step's signals
      // alone.
      follower.told.clear();
      switch (step.op) {
        case kRows: {
          names = step.names;
          rows = SiteRows();
          for (size_t i = 0; i < names.size(); ++i) {
            rows.domains.push_back(names[i].c_str());
            rows.states.push_back(step.states[i]);
            if (columns.bytes >= 0) rows.bytes.push_back(100 * i);
          }
          site_list_model_set_rows(model, rows, step.order);
          // The model gets the rows in registry order with the order beside them; the plain store
          // has no such notion and is given them already arranged.
          write_site_rows(reference.store, columns, InOrder(rows, step.order));
          break;
        }
        case kSort: {
          // The store holds the rows in the order of the last step of rows
          // or sort: the new order, in the store's positions.
          std::vector<int> held(static_cast<size_t>(site_list_model_size(model)));
          GtkTreeModel* store = GTK_TREE_MODEL(reference.store);
          GtkTreeIter iter;
          int i = 0;
          for (gboolean more = gtk_tree_model_get_iter_first(store, &iter); more;
               more = gtk_tree_model_iter_next(store, &iter)) {
            const std::string name = RowAt(store, &iter, columns).name;
            // Rows are recognized by name, so the names within one step must be distinct.
            held[static_cast<size_t>(i++)] =
                static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
          }
          // gtk_list_store_reorder wants, for each new position, the old one. With `held` at {4,
          // 3, 2, 1, 0} and the order {3, 0, 1, 2, 4}, site 3 is found at 1, site 0 at 4, and so
          // on, giving {1, 4, 3, 2, 0}. Each row must appear exactly once.
          std::vector<int> moves;
          for (int site : step.order) {
            moves.push_back(
                static_cast<int>(std::find(held.begin(), held.end(), site) - held.begin()));
          }
          site_list_model_set_order(model, step.order);
          gtk_list_store_reorder(reference.store, moves.data());
          break;
        }
        case kSearch: {
          site_list_model_set_search(model, step.search);
          // The model takes the text as typed, while the reference's filter compares folded text
          // and has to be given it in that form.
          gchar* folded = fold_search_text(step.search);
          reference.folded = folded;
          g_free(folded);
          // The filter cannot notice that the text its function reads has changed, so it is told
          // to ask again.
          gtk_tree_model_filter_refilter(GTK_TREE_MODEL_FILTER(reference.filter));
          break;
        }
      }
      const std::vector<Row> shown = RowsOf(GTK_TREE_MODEL(model), columns);
      EXPECT_EQ(shown, RowsOf(reference.filter, columns));
      EXPECT_EQ(follower.rows, shown);
      EXPECT_EQ(follower.told, step.told);
      EXPECT_EQ(Selected(GTK_TREE_VIEW(own_view), columns),
                Selected(GTK_TREE_VIEW(reference_view), columns));
    }
    g_object_unref(own_view);
    g_object_unref(reference_view);
    g_object_unref(model);
  }
}

}  // namespace
