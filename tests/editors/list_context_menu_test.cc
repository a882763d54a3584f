// The context menus of the site lists and the trusted locations list, and
// Enter in a search field: opened from the keyboard and by a right click,
// through the real handlers and widgets.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "app/site_lists/sort_state.h"
#include "tests/editors/list_place_fixture.h"

using namespace test_support;

namespace {

// The item of `menu` whose label reads `text` (access keys aside), or null.
GtkWidget* Item(GtkWidget* menu, const std::string& text) {
  GtkWidget* found = nullptr;
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* at = items; at != nullptr && found == nullptr; at = at->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(at->data));
    if (child != nullptr && GTK_IS_LABEL(child) && text == gtk_label_get_text(GTK_LABEL(child))) {
      found = GTK_WIDGET(at->data);
    }
  }
  g_list_free(items);
  return found;
}

std::vector<std::string> Labels(GtkWidget* menu) {
  std::vector<std::string> labels;
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* at = items; at != nullptr; at = at->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(at->data));
    labels.push_back(child != nullptr && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child))
                                                             : "-");
  }
  g_list_free(items);
  return labels;
}

class ListContextMenuTest : public ListPlaceTest {
 protected:
  // The menu the list opens for the key, with the focus in the list.
  GtkWidget* OpenByKey(GtkWidget* view, guint keyval, GdkModifierType modifiers) {
    gtk_widget_grab_focus(view);
    EXPECT_TRUE(gtk_bindings_activate(GTK_OBJECT(view), keyval, modifiers));
    return AttachedMenu(view);
  }

  // A right click on row `row` of the list.
  GtkWidget* OpenByClick(GtkWidget* view, int row) {
    GtkTreeView* tree_view = GTK_TREE_VIEW(view);
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle area;
    gtk_tree_view_get_cell_area(tree_view, path, nullptr, &area);
    gtk_tree_path_free(path);
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_tree_view_get_bin_window(tree_view)));
    event->button.button = 3;
    event->button.x = area.x + 5;
    event->button.y = area.y + area.height / 2;
    event->button.time = GDK_CURRENT_TIME;
    gtk_widget_event(view, event);
    gdk_event_free(event);
    return AttachedMenu(view);
  }

  GtkWidget* AttachedMenu(GtkWidget* view) {
    RunPendingEvents();
    GList* menus = gtk_menu_get_for_attach_widget(view);
    return menus != nullptr ? GTK_WIDGET(g_list_last(menus)->data) : nullptr;
  }

  // Chooses `item` as a click would, the menu closing; its work runs from
  // the main loop.
  void Choose(GtkWidget* menu, GtkWidget* item) {
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(gtk_widget_is_sensitive(item));
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(gtk_widget_get_parent(item)), item, TRUE);
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
    RunPendingEvents();
  }

  GtkWidget* SortMenu(GtkWidget* menu) {
    GtkWidget* sort = Item(menu, Text(97620));
    return sort != nullptr ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(sort)) : nullptr;
  }

  SiteListSort SortOf(const Kind& kind) {
    return site_list_sort(GTK_LIST_STORE(Object(kind.list)));
  }

  // The column whose header shows the sort arrow, or null.
  GtkTreeViewColumn* ArrowColumn(const Kind& kind) {
    GtkTreeViewColumn* found = nullptr;
    GList* columns = gtk_tree_view_get_columns(View(kind));
    for (GList* at = columns; at != nullptr; at = at->next) {
      if (gtk_tree_view_column_get_sort_indicator(GTK_TREE_VIEW_COLUMN(at->data))) {
        found = GTK_TREE_VIEW_COLUMN(at->data);
      }
    }
    g_list_free(columns);
    return found;
  }
};

// Shift+F10 and the Menu key open the menu; Sort By sorts by each column in
// either order, as the headers do, the arrow on the sorted column's header.
TEST_F(ListContextMenuTest, KeyboardSortsByEachColumnInEitherOrder) {
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    std::vector<std::string> sites = Fill(*kind, "s" + std::to_string(kind->page) + "-", 3);
    Place(*kind, 0, 0, {0});
    ChooseInCell(kind->renderer, 0, 1);  // row 0 Ask, the others as they were
    const std::vector<long long> states = NumberColumn(kind->list, kind->state_column);

    GList* columns = gtk_tree_view_get_columns(View(*kind));
    const int column_count = static_cast<int>(g_list_length(columns));
    for (int index = 0; index < column_count; ++index) {
      GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(g_list_nth_data(columns, index));
      const std::string title = gtk_tree_view_column_get_title(column);
      for (GtkSortType order : {GTK_SORT_DESCENDING, GTK_SORT_ASCENDING}) {
        SCOPED_TRACE(title + (order == GTK_SORT_ASCENDING ? ", ascending" : ", descending"));
        const bool menu_key = order == GTK_SORT_ASCENDING;
        GtkWidget* menu = menu_key
                              ? OpenByKey(Widget(kind->tree_view), GDK_Menu, GdkModifierType(0))
                              : OpenByKey(Widget(kind->tree_view), GDK_F10, GDK_SHIFT_MASK);
        ASSERT_NE(menu, nullptr);
        GtkWidget* sort = SortMenu(menu);
        ASSERT_NE(sort, nullptr);
        GtkWidget* column_item = Item(sort, title);
        ASSERT_NE(column_item, nullptr) << testing::PrintToString(Labels(sort));
        Choose(menu, column_item);
        menu = OpenByKey(Widget(kind->tree_view), GDK_Menu, GdkModifierType(0));
        ASSERT_NE(menu, nullptr);
        Choose(menu, Item(SortMenu(menu), Text(order == GTK_SORT_ASCENDING ? 97621 : 97622)));
        EXPECT_EQ(SortOf(*kind).order, order);
        EXPECT_EQ(ArrowColumn(*kind), column);
        EXPECT_EQ(gtk_tree_view_column_get_sort_order(column), order);
        // The menu marks the sort it made.
        menu = OpenByKey(Widget(kind->tree_view), GDK_Menu, GdkModifierType(0));
        sort = SortMenu(menu);
        EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Item(sort, title))));
        EXPECT_TRUE(gtk_check_menu_item_get_active(
            GTK_CHECK_MENU_ITEM(Item(sort, Text(order == GTK_SORT_ASCENDING ? 97621 : 97622)))));
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
        RunPendingEvents();
      }
    }
    g_list_free(columns);
    // By the site, descending: the names from the last.
    GtkWidget* menu = OpenByKey(Widget(kind->tree_view), GDK_Menu, GdkModifierType(0));
    Choose(menu, Item(SortMenu(menu), gtk_tree_view_column_get_title(GTK_TREE_VIEW_COLUMN(
                                          gtk_tree_view_get_column(View(*kind), 0)))));
    menu = OpenByKey(Widget(kind->tree_view), GDK_Menu, GdkModifierType(0));
    Choose(menu, Item(SortMenu(menu), Text(97622)));
    std::reverse(sites.begin(), sites.end());
    EXPECT_EQ(TextColumn(kind->list, kSiteDomain), sites);
    EXPECT_EQ(NumberColumn(kind->list, kind->state_column).size(), states.size());
    gtk_widget_hide(Widget(kind->dialog));
  }
}

// A right click on a row not selected selects it alone; on a selected row
// the selection stays. The permission chosen applies to every selected
// row, with the words the column uses; Remove removes as the button does,
// and the sort arrow stays through the removal.
TEST_F(ListContextMenuTest, RightClickChoosesPermissionsAndRemoves) {
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    const std::vector<std::string> sites = Fill(*kind, "r" + std::to_string(kind->page) + "-", 4);
    Place(*kind, 0, 0, {0, 1});
    GtkWidget* menu = OpenByClick(Widget(kind->tree_view), 2);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Selected(*kind), std::vector<int>{2});
    EXPECT_EQ(Labels(menu).front(), Text(11009));
    EXPECT_NE(Item(menu, Text(11100)), nullptr) << testing::PrintToString(Labels(menu));
    EXPECT_EQ(Item(menu, Text(11103)), nullptr) << "one word for one choice";
    Choose(menu, Item(menu, Text(11100)));  // Block
    EXPECT_EQ(NumberColumn(kind->list, kind->state_column)[2], kBlock);

    SelectRows(kind->tree_view, {0, 1});
    menu = OpenByClick(Widget(kind->tree_view), 1);
    EXPECT_EQ(Selected(*kind), (std::vector<int>{0, 1}));
    Choose(menu, Item(menu, Text(11100)));
    const std::vector<long long> states = NumberColumn(kind->list, kind->state_column);
    EXPECT_EQ(states[0], kBlock);
    EXPECT_EQ(states[1], kBlock);

    // Sorted by the site, descending, then row 0 (the last site) removed.
    menu = OpenByKey(Widget(kind->tree_view), GDK_Menu, GdkModifierType(0));
    Choose(menu, Item(SortMenu(menu), Text(97622)));
    GtkTreeViewColumn* arrow = ArrowColumn(*kind);
    ASSERT_NE(arrow, nullptr);
    menu = OpenByClick(Widget(kind->tree_view), 0);
    Choose(menu, Item(menu, Text(11009)));
    EXPECT_EQ(TextColumn(kind->list, kSiteDomain),
              (std::vector<std::string>{sites[2], sites[1], sites[0]}));
    EXPECT_EQ(ArrowColumn(*kind), arrow);
    EXPECT_EQ(gtk_tree_view_column_get_sort_order(arrow), GTK_SORT_DESCENDING);

    // Without a selection only sorting is offered.
    SelectRows(kind->tree_view, {});
    menu = OpenByKey(Widget(kind->tree_view), GDK_F10, GDK_SHIFT_MASK);
    EXPECT_FALSE(gtk_widget_is_sensitive(Item(menu, Text(11009))));
    EXPECT_FALSE(gtk_widget_is_sensitive(Item(menu, Text(11100))));
    EXPECT_TRUE(gtk_widget_is_sensitive(Item(menu, Text(97620))));
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
    RunPendingEvents();
    gtk_widget_hide(Widget(kind->dialog));
  }
}

// Enter in the search field moves the focus to the first match; a dialog
// opened anew shows its whole list.
TEST_F(ListContextMenuTest, SearchFieldEnterAndReopening) {
  const struct {
    const Kind* kind;
    const char* entry;
  } cases[] = {{&kStorage, "site_storage_search_entry"},
               {&kCameraAndMic, "site_privacy_search_entry"},
               {&kPeerAssisted, "site_p2p_search_entry"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind->name);
    const std::vector<std::string> sites =
        Fill(*c.kind, "e" + std::to_string(c.kind->page) + "-", 12);
    GtkWidget* entry = Widget(c.entry);
    gtk_widget_grab_focus(entry);
    gtk_entry_set_text(GTK_ENTRY(entry), "-1");  // e?-10 and e?-11
    RunPendingEvents();
    gtk_widget_activate(entry);
    RunPendingEvents();
    EXPECT_TRUE(Focused(*c.kind));
    EXPECT_EQ(Cursor(*c.kind), 0);
    EXPECT_EQ(Selected(*c.kind), std::vector<int>{0});
    GtkTreeModel* shown = gtk_tree_view_get_model(View(*c.kind));
    EXPECT_EQ(gtk_tree_model_iter_n_children(shown, nullptr), 2);

    // No match: the focus stays in the field.
    gtk_widget_grab_focus(entry);
    gtk_entry_set_text(GTK_ENTRY(entry), "nothing like it");
    RunPendingEvents();
    gtk_widget_activate(entry);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(Widget(c.kind->dialog))), entry);

    gtk_widget_hide(Widget(c.kind->dialog));
    Open(*c.kind);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "");
    EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(View(*c.kind)), nullptr),
              static_cast<gint>(sites.size()));
    gtk_widget_hide(Widget(c.kind->dialog));
  }
}

}  // namespace
