// The embedded interface definition holds every object the code looks up,
// with the type, model columns, page order and responses the code relies on.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui_definition.h"
#include "tests/app/ui_test_support.h"

namespace {

using test_support::EmbeddedDefinition;
using test_support::ObjectId;

// Reads the file in binary mode so that line endings aren't translated, then compares it with the
// embedded array using the array's own length. Passing the length keeps a zero byte inside the
// text from cutting the comparison short; the later strlen check would then fail on such a byte.
TEST(EmbeddedText, IsTheSourceFileByteForByte) {
  std::ifstream file(ZINTAR_UI_SOURCE, std::ios::binary);
  ASSERT_TRUE(file) << ZINTAR_UI_SOURCE;
  std::ostringstream source;
  source << file.rdbuf();
  EXPECT_EQ(std::string(gnome_velmora_zintar_properties_ui, gnome_velmora_zintar_properties_ui_len),
            source.str());
  // Also a C string: the terminator follows the counted bytes.
  EXPECT_EQ(std::strlen(gnome_velmora_zintar_properties_ui),
            gnome_velmora_zintar_properties_ui_len);
}

// Pairs an id with the function that returns its type rather than with the type itself. GTK
// registers its types at run time, on the first call of that function, so a constant table can't
// hold their values; the test calls the function for each entry.
struct IdType {
  const char* id;
  GType (*type)();
};

// Every id the program looks up, by the type it is used as.
const IdType kLookedUpIds[] = {
    {"velmora_zintar_dialog", gtk_dialog_get_type},
    {"storage_by_site_dialog", gtk_dialog_get_type},
    {"cam_and_mic_by_site_dialog", gtk_dialog_get_type},
    {"p2p_by_site_dialog", gtk_dialog_get_type},
    {"new_site_dialog", gtk_dialog_get_type},
    {"deny_all_storage_prompt_dialog", gtk_dialog_get_type},
    {"clear_site_data_dialog", gtk_dialog_get_type},
    {"compat_settings_dialog", gtk_dialog_get_type},
    {"velmora_zintar_notebook", gtk_notebook_get_type},
    {"storage_vbox", gtk_vbox_get_type},
    {"privacy_vbox", gtk_vbox_get_type},
    {"playback_vbox", gtk_vbox_get_type},
    {"advanced_vbox", gtk_vbox_get_type},
    {"site_storage_list", gtk_list_store_get_type},
    {"site_privacy_list", gtk_list_store_get_type},
    {"site_p2p_list", gtk_list_store_get_type},
    {"trusted_locations", gtk_list_store_get_type},
    {"permission_settings", gtk_list_store_get_type},
    // Radio and check buttons.
    {"storage_allow_radiobutton", gtk_radio_button_get_type},
    {"storage_prompt_radiobutton", gtk_radio_button_get_type},
    {"storage_block_radiobutton", gtk_radio_button_get_type},
    {"site_privacy_always_ask_rbutton", gtk_radio_button_get_type},
    {"site_privacy_always_deny_rbutton", gtk_radio_button_get_type},
    {"site_p2p_always_ask_rbutton", gtk_radio_button_get_type},
    {"site_p2p_always_deny_rbutton", gtk_radio_button_get_type},
    {"clear_site_data_checkbutton", gtk_check_button_get_type},
    // Push buttons.
    {"closebutton1", gtk_button_get_type},
    {"site_storage_button", gtk_button_get_type},
    {"clear_site_storage_button", gtk_button_get_type},
    {"site_privacy_button", gtk_button_get_type},
    {"site_p2p_button", gtk_button_get_type},
    {"clear_site_data_button", gtk_button_get_type},
    {"check_now_button", gtk_button_get_type},
    {"compat_settings_button", gtk_button_get_type},
    {"storage_closebutton", gtk_button_get_type},
    {"add_site_storage_setting_button", gtk_button_get_type},
    {"remove_site_storage_setting_button", gtk_button_get_type},
    {"cam_mic_closebutton", gtk_button_get_type},
    {"add_site_privacy_setting_button", gtk_button_get_type},
    {"remove_site_privacy_setting_button", gtk_button_get_type},
    {"p2p_by_site_closebutton", gtk_button_get_type},
    {"add_site_p2p_setting_button", gtk_button_get_type},
    {"remove_site_p2p_setting_button", gtk_button_get_type},
    {"new_site_cancel_button", gtk_button_get_type},
    {"new_site_add_button", gtk_button_get_type},
    {"deny_all_storage_button1", gtk_button_get_type},
    {"deny_all_storage_button2", gtk_button_get_type},
    {"clear_site_data_button1", gtk_button_get_type},
    {"clear_site_data_button2", gtk_button_get_type},
    {"compat_closebutton", gtk_button_get_type},
    {"add_trusted_location_button", gtk_button_get_type},
    {"add_trusted_file_button", gtk_button_get_type},
    {"remove_trusted_location_button", gtk_button_get_type},
    // Link buttons.
    {"privacy_linkbutton", gtk_link_button_get_type},
    {"private_browsing_linkbutton", gtk_link_button_get_type},
    {"p2p_linkbutton", gtk_link_button_get_type},
    {"compat_linkbutton", gtk_link_button_get_type},
    // Labels whose text is set.
    {"label12", gtk_label_get_type},
    {"storage_explanatory_label", gtk_label_get_type},
    {"private_browsing_label", gtk_label_get_type},
    {"storage_label", gtk_label_get_type},
    {"label1", gtk_label_get_type},
    {"label6", gtk_label_get_type},
    {"label21", gtk_label_get_type},
    {"privacy_label", gtk_label_get_type},
    {"p2p_label3", gtk_label_get_type},
    {"p2p_label9", gtk_label_get_type},
    {"p2p_label5", gtk_label_get_type},
    {"p2p_label4", gtk_label_get_type},
    {"playback_label", gtk_label_get_type},
    {"label14", gtk_label_get_type},
    {"label3", gtk_label_get_type},
    {"updates_label4", gtk_label_get_type},
    {"updates_label5", gtk_label_get_type},
    {"label18", gtk_label_get_type},
    {"label19", gtk_label_get_type},
    {"advanced_label", gtk_label_get_type},
    {"new_site_label1", gtk_label_get_type},
    {"new_site_label2", gtk_label_get_type},
    {"new_site_reason_label", gtk_label_get_type},
    {"new_site_permission_label", gtk_label_get_type},
    {"deny_all_storage_label", gtk_label_get_type},
    {"clear_site_data_label3", gtk_label_get_type},
    {"clear_site_data_label1", gtk_label_get_type},
    {"clear_site_data_label5", gtk_label_get_type},
    {"compat_label1", gtk_label_get_type},
    // The add-site dialog's inputs.
    {"new_site_entry", gtk_entry_get_type},
    {"new_site_permission", gtk_combo_box_get_type},
    {"new_site_cellrenderer1", gtk_cell_renderer_pixbuf_get_type},
    {"new_site_cellrenderer2", gtk_cell_renderer_text_get_type},
    // Views, their columns and renderers.
    {"site_storage_treeview", gtk_tree_view_get_type},
    {"site_privacy_treeview", gtk_tree_view_get_type},
    {"site_p2p_treeview", gtk_tree_view_get_type},
    {"trusted_locations_treeview", gtk_tree_view_get_type},
    {"site_storage_site_column", gtk_tree_view_column_get_type},
    {"site_storage_used_column", gtk_tree_view_column_get_type},
    {"site_storage_permission_column", gtk_tree_view_column_get_type},
    {"site_privacy_site_column", gtk_tree_view_column_get_type},
    {"site_privacy_cam_and_mic_column", gtk_tree_view_column_get_type},
    {"site_p2p_site_column", gtk_tree_view_column_get_type},
    {"site_p2p_permission_column", gtk_tree_view_column_get_type},
    {"trusted_location_column", gtk_tree_view_column_get_type},
    {"cellrenderer_storage_website", gtk_cell_renderer_text_get_type},
    {"cellrenderer_storage_used", gtk_cell_renderer_text_get_type},
    {"cellrenderer_storage_permission_settings_combo", gtk_cell_renderer_combo_get_type},
    {"cellrenderer_website", gtk_cell_renderer_text_get_type},
    {"site_privacy_permission_settings_combo", gtk_cell_renderer_combo_get_type},
    {"p2p_cellrenderer_website3", gtk_cell_renderer_text_get_type},
    {"cellrenderer_p2p_permission_settings_combo", gtk_cell_renderer_combo_get_type},
    {"trusted_location", gtk_cell_renderer_text_get_type},
};

// The check accepts subclasses too, so a link button would pass where a plain button is listed. A
// missing object ends the test at once, because the failure message below reads the object's type
// name and can't do so through a null pointer.
TEST_F(EmbeddedDefinition, HoldsEveryLookedUpIdWithItsType) {
  for (const IdType& entry : kLookedUpIds) {
    GObject* object = Object(entry.id);
    ASSERT_NE(object, nullptr) << entry.id;
    EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(object, entry.type()))
        << entry.id << " is a " << G_OBJECT_TYPE_NAME(object);
  }
}

// Walks all objects of the builder and collects the ids of the tree views. A fifth view added to
// the definition fails here, as does one that is renamed or dropped, so the expected list has to
// be kept in step with the file.
TEST_F(EmbeddedDefinition, TreeViewsAreExactlyTheFourViews) {
  // Start-up gives multiple selection to every object of exactly this type.
  std::vector<std::string> views;
  GSList* all = gtk_builder_get_objects(builder_);
  for (GSList* it = all; it; it = it->next) {
    // Compares the exact type, unlike the cast macros, so a subclass of GtkTreeView would not be
    // counted.
    if (G_OBJECT_TYPE(it->data) == GTK_TYPE_TREE_VIEW)
      views.push_back(ObjectId(G_OBJECT(it->data)));
  }
  // The list belongs to the caller but the objects in it stay with the builder, so only the list
  // is freed.
  g_slist_free(all);
  // The builder promises no order for its objects; sorting makes the comparison stable. The
  // expected ids are written in sorted order for the same reason.
  std::sort(views.begin(), views.end());
  EXPECT_EQ(views,
            (std::vector<std::string>{"site_p2p_treeview", "site_privacy_treeview",
                                      "site_storage_treeview", "trusted_locations_treeview"}));
}

// A list store's id and the types of its columns, where the position in `types` is the column
// number.
struct StoreColumns {
  const char* id;
  std::vector<GType> types;
};

// Column numbers and types matter because GTK's variable-argument getters and setters trust the
// caller: reading a 64-bit column into an int, for example, would write past it. Changing a column
// in the definition therefore means changing each place that reads or writes it.
TEST_F(EmbeddedDefinition, ListStoresHaveTheirColumns) {
  const StoreColumns kStores[] = {
      {"site_storage_list", {G_TYPE_STRING, G_TYPE_UINT64, G_TYPE_INT}},
      {"site_privacy_list", {G_TYPE_STRING, G_TYPE_INT}},
      {"site_p2p_list", {G_TYPE_STRING, G_TYPE_INT}},
      {"trusted_locations", {G_TYPE_STRING, G_TYPE_UINT}},
      {"permission_settings", {G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT}},
  };
  for (const StoreColumns& store : kStores) {
    GtkTreeModel* model = GTK_TREE_MODEL(Object(store.id));
    // Stops before the loop when the count differs, so that no column number beyond the model is
    // asked for.
    ASSERT_EQ(gtk_tree_model_get_n_columns(model), static_cast<int>(store.types.size()))
        << store.id;
    for (size_t column = 0; column < store.types.size(); ++column) {
      EXPECT_EQ(gtk_tree_model_get_column_type(model, column), store.types[column])
          << store.id << " column " << column;
    }
  }
}

// Ties each row's position to the state stored in it: row 0 holds state 1, row 1 state 2 and row 2
// state 3. Inserting or moving a choice breaks that relation even if every row still carries a
// valid state.
TEST_F(EmbeddedDefinition, PermissionChoicesAreBlockAskAllowInStateOrder) {
  struct Row {
    const char* icon;
    int state;
  };
  const Row kRows[] = {{"icon_zintar_always_deny", 1},
                       {"icon_zintar_always_ask", 2},
                       {"icon_zintar_always_allow", 3}};
  GtkTreeModel* model = GTK_TREE_MODEL(Object("permission_settings"));
  // A null parent means the top level, so this counts the rows of the flat list. A fourth choice
  // would otherwise go unnoticed by the loop.
  ASSERT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 3);
  for (int row = 0; row < 3; ++row) {
    GtkTreeIter iter;
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &iter, nullptr, row));
    gchar* name = nullptr;
    gchar* icon = nullptr;
    int state = 0;
    gtk_tree_model_get(model, &iter, 0, &name, 1, &icon, 2, &state, -1);
    // The label has only to be present; its wording isn't compared.
    EXPECT_TRUE(name && *name) << "row " << row;
    EXPECT_STREQ(icon, kRows[row].icon);
    EXPECT_EQ(state, kRows[row].state);
    // The table above already implies this, but the check states the rule itself: state is row
    // number plus one.
    EXPECT_EQ(state, row + 1);
    // Both strings are copies made by gtk_tree_model_get; g_free also accepts null, should a cell
    // be empty.
    g_free(name);
    g_free(icon);
  }
}

// One column of a view, the single renderer packed in it, and the model column its text is bound
// to, or -1 when the definition binds none.
struct ViewColumn {
  const char* column;
  const char* renderer;
  int model_column;
};

// A view, the store it must show and its columns from left to right; their order here is the order
// the test expects on screen.
struct ViewLayout {
  const char* view;
  const char* model;
  std::vector<ViewColumn> columns;
};

// In each view only the site or location text is bound, to model column 0. The numbers in the
// other model columns have no binding, so a renderer that gained one would show text where the
// test expects none.
const ViewLayout kViews[] = {
    {"site_storage_treeview",
     "site_storage_list",
     {{"site_storage_site_column", "cellrenderer_storage_website", 0},
      // Drawn by the program from the row's numbers, as are the other lists'
      // permissions: bound to no column.
      {"site_storage_used_column", "cellrenderer_storage_used", -1},
      {"site_storage_permission_column", "cellrenderer_storage_permission_settings_combo", -1}}},
    {"site_privacy_treeview",
     "site_privacy_list",
     {{"site_privacy_site_column", "cellrenderer_website", 0},
      {"site_privacy_cam_and_mic_column", "site_privacy_permission_settings_combo", -1}}},
    {"site_p2p_treeview",
     "site_p2p_list",
     {{"site_p2p_site_column", "p2p_cellrenderer_website3", 0},
      {"site_p2p_permission_column", "cellrenderer_p2p_permission_settings_combo", -1}}},
    {"trusted_locations_treeview",
     "trusted_locations",
     {{"trusted_location_column", "trusted_location", 0}}},
};

// A row whose every text column holds "column N", so that the text a
// renderer shows names the model column it is bound to.
GtkTreeIter AppendNamedRow(GtkListStore* store) {
  GtkTreeIter iter;
  gtk_list_store_append(store, &iter);
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
    // Number columns keep their zero. In site_storage_list, for example, only column 0 receives
    // text, "column 0", while the byte and state columns stay 0.
    if (gtk_tree_model_get_column_type(model, column) != G_TYPE_STRING) continue;
    const std::string text = "column " + std::to_string(column);
    gtk_list_store_set(store, &iter, column, text.c_str(), -1);
  }
  // Returning the iterator by value is fine, since a list store's iterators remain valid as long
  // as their row exists.
  return iter;
}

// Checks the wiring of each view from the model down to the renderer, without showing a window. It
// appends a row whose text names its own column, has GTK apply the column's bindings to that row,
// and reads back what the renderer would draw.
TEST_F(EmbeddedDefinition, ViewsShowTheirModelColumns) {
  for (const ViewLayout& layout : kViews) {
    SCOPED_TRACE(layout.view);
    GtkTreeView* view = GTK_TREE_VIEW(Object(layout.view));
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    // Compares object identity, so a second store with the same columns would not do. It also
    // comes before the append, which must go to the expected store.
    ASSERT_EQ(G_OBJECT(model), Object(layout.model));
    GtkTreeIter iter = AppendNamedRow(GTK_LIST_STORE(model));

    // A new list of columns the view still owns: the list is freed after the loop, the columns are
    // not.
    GList* columns = gtk_tree_view_get_columns(view);
    ASSERT_EQ(g_list_length(columns), layout.columns.size());
    for (size_t index = 0; index < layout.columns.size(); ++index) {
      const ViewColumn& expected = layout.columns[index];
      GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(g_list_nth_data(columns, index));
      EXPECT_EQ(G_OBJECT(column), Object(expected.column)) << "column " << index;
      EXPECT_TRUE(gtk_tree_view_column_get_clickable(column)) << expected.column;
      // Only the site column takes the free width.
      EXPECT_EQ(gtk_tree_view_column_get_expand(column) != FALSE, index == 0) << expected.column;

      GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
      // With exactly one cell, the renderer checked next is the only one whose text has to be
      // considered.
      ASSERT_EQ(g_list_length(cells), 1u) << expected.column;
      EXPECT_EQ(G_OBJECT(cells->data), Object(expected.renderer)) << expected.column;
      g_list_free(cells);

      // Copies the row's values into the renderer's properties through the bindings, as GTK does
      // before drawing a cell. The two FALSE arguments say that the row is neither an expander nor
      // expanded.
      gtk_tree_view_column_cell_set_cell_data(column, model, &iter, FALSE, FALSE);
      gchar* text = nullptr;
      g_object_get(Object(expected.renderer), "text", &text, nullptr);
      // For a bound column the text must be "column 0"; for -1 it must be empty. An unset text
      // comes back as null, which is treated as empty here because a std::string can't be built
      // from null.
      EXPECT_EQ(std::string(text ? text : ""),
                expected.model_column < 0 ? "" : "column " + std::to_string(expected.model_column))
          << expected.renderer;
      g_free(text);
    }
    g_list_free(columns);

    EXPECT_TRUE(gtk_tree_view_get_enable_search(view));
    // Typing in a view searches column 0, the text that its first column shows.
    EXPECT_EQ(gtk_tree_view_get_search_column(view), 0);
    EXPECT_TRUE(gtk_tree_view_get_rubber_banding(view));
    EXPECT_TRUE(gtk_tree_view_get_headers_clickable(view));
    // Compared as a std::string, because == on two char pointers would compare addresses and not
    // the text.
    if (std::string(layout.view) != "trusted_locations_treeview") {
      EXPECT_FALSE(gtk_tree_view_get_show_expanders(view));
    }
  }
}

// Three cell renderers and the add-site dialog's combo box share one model, so a choice has the
// same label, icon and state wherever it is offered. Giving one of them its own model would let
// the lists drift apart.
TEST_F(EmbeddedDefinition, PermissionCellsChooseFromThePermissionModel) {
  for (const char* id :
       {"cellrenderer_storage_permission_settings_combo", "site_privacy_permission_settings_combo",
        "cellrenderer_p2p_permission_settings_combo"}) {
    // Each variable starts with a value the checks below reject, so a property that can't be read
    // fails the test instead of passing by accident.
    GtkTreeModel* model = nullptr;
    int text_column = -1;
    gboolean has_entry = TRUE;
    gboolean editable = FALSE;
    g_object_get(Object(id), "model", &model, "text-column", &text_column, "has-entry", &has_entry,
                 "editable", &editable, nullptr);
    EXPECT_EQ(G_OBJECT(model), Object("permission_settings")) << id;
    EXPECT_EQ(text_column, 0) << id;
    EXPECT_FALSE(has_entry) << id;
    EXPECT_TRUE(editable) << id;
    // g_object_get adds a reference to an object it returns, unlike gtk_combo_box_get_model
    // further down, whose result must not be released.
    if (model) g_object_unref(model);
  }
  // The trusted locations have no choices to pick from, but their text must still be editable in
  // place.
  gboolean editable = FALSE;
  g_object_get(Object("trusted_location"), "editable", &editable, nullptr);
  EXPECT_TRUE(editable);

  GtkComboBox* combo = GTK_COMBO_BOX(Object("new_site_permission"));
  EXPECT_EQ(G_OBJECT(gtk_combo_box_get_model(combo)), Object("permission_settings"));
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
  // Order counts here: the pixbuf renderer comes first and the text renderer second, so the icon
  // stands before the label.
  ASSERT_EQ(g_list_length(cells), 2u);
  EXPECT_EQ(G_OBJECT(g_list_nth_data(cells, 0)), Object("new_site_cellrenderer1"));
  EXPECT_EQ(G_OBJECT(g_list_nth_data(cells, 1)), Object("new_site_cellrenderer2"));
  g_list_free(cells);
}

// Code that selects or compares a page by number depends on this order. Moving a page in the
// definition shifts the number of its neighbours as well, so both the page and the tab label
// attached to it are checked at every position.
TEST_F(EmbeddedDefinition, NotebookPagesAreInOrder) {
  struct Page {
    const char* page;
    const char* tab;
  };
  const Page kPages[] = {{"storage_vbox", "storage_label"},
                         {"privacy_vbox", "privacy_label"},
                         {"playback_vbox", "playback_label"},
                         {"advanced_vbox", "advanced_label"}};
  GtkNotebook* notebook = GTK_NOTEBOOK(Object("velmora_zintar_notebook"));
  // An added page has to be entered in the table above; without this count the loop would pass
  // over it.
  ASSERT_EQ(gtk_notebook_get_n_pages(notebook), 4);
  for (int number = 0; number < 4; ++number) {
    GtkWidget* page = gtk_notebook_get_nth_page(notebook, number);
    EXPECT_EQ(G_OBJECT(page), Object(kPages[number].page)) << "page " << number;
    EXPECT_EQ(G_OBJECT(gtk_notebook_get_tab_label(notebook, page)), Object(kPages[number].tab))
        << "page " << number;
  }
}

TEST_F(EmbeddedDefinition, OtherVboxIdsAreNotPages) {
  // A page is chosen by the id "<name>_vbox"; every other such id must give
  // no page number, so that a name of a dialog's box selects no page.
  GtkNotebook* notebook = GTK_NOTEBOOK(Object("velmora_zintar_notebook"));
  int others = 0;
  GSList* all = gtk_builder_get_objects(builder_);
  for (GSList* it = all; it; it = it->next) {
    const std::string id = ObjectId(G_OBJECT(it->data));
    // The length test must come first: size() is unsigned, so for a shorter id the subtraction
    // would wrap to a huge position and compare would throw. An id such as "storage_vbox" is
    // compared from position 7.
    if (id.size() < 5 || id.compare(id.size() - 5, 5, "_vbox") != 0) continue;
    if (id == "storage_vbox" || id == "privacy_vbox" || id == "playback_vbox" ||
        id == "advanced_vbox") {
      continue;
    }
    // Checked before the cast on the next line, since the builder also holds objects that are not
    // widgets, such as the list stores.
    ASSERT_TRUE(GTK_IS_WIDGET(it->data)) << id;
    // The notebook looks only at its direct children and answers -1 for any other widget,
    // including one nested deeper inside a page.
    EXPECT_EQ(gtk_notebook_page_num(notebook, GTK_WIDGET(it->data)), -1) << id;
    ++others;
  }
  g_slist_free(all);
  // Guards against an empty run: if no other id ended in "_vbox", the loop would check nothing and
  // still pass.
  EXPECT_GT(others, 0) << "the dialogs' own boxes end in _vbox";
}

}  // namespace
