/*
 * Builds a list's menu afresh at each opening and shows it at the pointer or the cursor. The click
 * and key handlers both go through PopUp, which asks new_list_context_menu for the menu that fits
 * the view's builder name. Sensitivity, selection and sort marks are read while the menu is built,
 * so any change of selection has to come first. Each acting item carries its own Choice, which
 * ItemActivated copies to the main loop, so the menu can be destroyed without regard to the work
 * it started.
 */
#include "editors/list_context_menu.h"

#include <cstring>
#include <string>

#include "app/localize.h"
#include "app/refresh.h"
#include "app/site_lists/sort_state.h"
#include "editors/list_context_actions.h"
#include "editors/site_sorting.h"
#include "strings/string_manager.h"

using list_context_actions::Action;
using list_context_actions::Choice;
using list_context_actions::FreeChoice;
using list_context_actions::ItemActivated;
using list_context_actions::kSiteLists;
using list_context_actions::kTrustedView;
using list_context_actions::SiteListOf;
using list_context_actions::SiteListWidgets;
using list_context_actions::StoreOf;

namespace {

// The item's text with its access key, when the text has one.
std::string ItemText(_GnomeVZCapplet* context, int32_t string_id, const char* fallback,
                     bool* mnemonic) {
  const char* text = localized_text(context, string_id, fallback);
  const NCPStrings::AccessKey* key = context->string_manager->GetAccessKey(string_id);
  *mnemonic = key != nullptr && text != nullptr;
  // `mnemonic` must travel with the returned text to the item's constructor, which decides by it
  // whether an underscore marks the access key or is shown as it is.
  return *mnemonic ? mnemonic_text(text, *key) : (text != nullptr ? text : "");
}

GtkWidget* NewItem(const std::string& text, bool mnemonic) {
  return mnemonic ? gtk_menu_item_new_with_mnemonic(text.c_str())
                  : gtk_menu_item_new_with_label(text.c_str());
}

// `*group` is null for a group's first item and is read back after each one, since GTK puts new
// members at the head of the list.
GtkWidget* NewRadioItem(GSList** group, const std::string& text, bool mnemonic, bool active) {
  GtkWidget* item = mnemonic ? gtk_radio_menu_item_new_with_mnemonic(*group, text.c_str())
                             : gtk_radio_menu_item_new_with_label(*group, text.c_str());
  *group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
  // Set before Append connects the handler: making an item active emits "activate", which would
  // queue a sort while the menu is being built. An earlier item that this turns off is already
  // connected, but ItemActivated ignores it as inactive.
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), active ? TRUE : FALSE);
  return item;
}

// Appends `item` to `menu`, acting as `choice` says when chosen.
void Append(GtkWidget* menu, GtkWidget* item, const Choice& choice, bool sensitive = true) {
  // The connection owns this copy of the choice, and FreeChoice deletes it when the item goes. The
  // copy still points to the caller's `tree_view_id`, so that string must outlive the menu and the
  // queued work; the ids used here are constants.
  g_signal_connect_data(item, "activate", G_CALLBACK(ItemActivated), new Choice(choice), FreeChoice,
                        static_cast<GConnectFlags>(0));
  gtk_widget_set_sensitive(item, sensitive ? TRUE : FALSE);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

void AppendSeparator(GtkWidget* menu) {
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
}

// A missing widget counts as insensitive. GTK's test takes in the parents too, so a button in a
// greyed container greys its menu item.
bool Sensitive(_GnomeVZCapplet* context, const char* widget_id) {
  GtkWidget* widget = get_widget(context->builder, widget_id);
  return widget != nullptr && gtk_widget_is_sensitive(widget);
}

// Sort By: every column that sorts, then the two orders, the list's own
// sort marked.
GtkWidget* NewSortMenu(_GnomeVZCapplet* context, const SiteListWidgets& list, GtkTreeView* view) {
  GtkListStore* store = StoreOf(context, list);
  // Column -1 stands for a list that is not sorted, as site_list_sort's negative columns do.
  const SiteListSort now =
      store != nullptr ? site_list_sort(store) : SiteListSort{-1, GTK_SORT_ASCENDING};
  GtkWidget* menu = gtk_menu_new();
  GSList* columns_group = nullptr;
  GList* columns = gtk_tree_view_get_columns(view);
  for (GList* at = columns; at != nullptr; at = at->next) {
    GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(at->data);
    const int sort_column = site_list_sort_column(gtk_buildable_get_name(GTK_BUILDABLE(column)));
    // A negative number means that the column does not sort, so it gets no item.
    if (sort_column < 0) continue;
    const char* title = gtk_tree_view_column_get_title(column);
    GtkWidget* item = NewRadioItem(&columns_group, title != nullptr ? title : "", false,
                                   now.column == sort_column);
    Append(menu, item, {context, list.tree_view_id, Action::kSortColumn, sort_column});
  }
  // Frees the list alone; the columns belong to the view.
  g_list_free(columns);
  AppendSeparator(menu);
  // A group of its own, as a column and an order are marked at the same time; in a shared group,
  // marking Descending would clear the column's mark.
  GSList* orders_group = nullptr;
  const struct {
    int32_t string_id;
    const char* fallback;
    GtkSortType order;
  } kOrders[] = {{97621, "Ascending", GTK_SORT_ASCENDING},
                 {97622, "Descending", GTK_SORT_DESCENDING}};
  for (const auto& order : kOrders) {
    bool mnemonic = false;
    const std::string text = ItemText(context, order.string_id, order.fallback, &mnemonic);
    GtkWidget* item =
        NewRadioItem(&orders_group, text, mnemonic, now.column >= 0 && now.order == order.order);
    Append(menu, item, {context, list.tree_view_id, Action::kSortOrder, order.order});
  }
  return menu;
}

GtkWidget* NewSiteListMenu(_GnomeVZCapplet* context, const SiteListWidgets& list) {
  GtkWidget* view = get_widget(context->builder, list.tree_view_id);
  GObject* renderer = gtk_builder_get_object(context->builder, list.renderer_id);
  if (view == nullptr) return nullptr;
  // The permission cell's handler works on the selected rows, so without a selection its choices
  // are greyed.
  const bool selected =
      gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(view))) > 0;
  GtkWidget* menu = gtk_menu_new();
  bool mnemonic = false;
  std::string text = ItemText(context, 11009, "Remove", &mnemonic);
  Append(menu, NewItem(text, mnemonic), {context, list.tree_view_id, Action::kRemove, 0},
         Sensitive(context, list.remove_button_id));
  AppendSeparator(menu);
  // The choices of the row's permission cell, in its order, with the words
  // the column shows.
  GtkTreeModel* choices = nullptr;
  // g_object_get hands over a reference to the model, released after the loop. Without a renderer
  // or a model the menu has no permission choices but keeps Remove and Sort By.
  if (renderer != nullptr) g_object_get(renderer, "model", &choices, nullptr);
  GtkTreeIter choice;
  for (gboolean more = choices != nullptr && gtk_tree_model_get_iter_first(choices, &choice); more;
       more = gtk_tree_model_iter_next(choices, &choice)) {
    int state = 0;
    gtk_tree_model_get(choices, &choice, kChoiceState, &state, -1);
    Append(menu, gtk_menu_item_new_with_label(permission_state_label(context, state)),
           {context, list.tree_view_id, Action::kPermission, state}, selected);
  }
  if (choices != nullptr) g_object_unref(choices);
  AppendSeparator(menu);
  text = ItemText(context, 97620, "Sort By", &mnemonic);
  GtkWidget* sort = NewItem(text, mnemonic);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(sort), NewSortMenu(context, list, GTK_TREE_VIEW(view)));
  // Appended without a Choice, since this item just opens its submenu.
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), sort);
  return menu;
}

GtkWidget* NewTrustedLocationsMenu(_GnomeVZCapplet* context) {
  GtkWidget* view = get_widget(context->builder, kTrustedView);
  if (view == nullptr) return nullptr;
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(view), &cursor, nullptr);
  // Only the cursor's existence matters here; the rename looks the cursor up again when it runs.
  // Rename depends on the cursor, not on the selection.
  const bool has_cursor = cursor != nullptr;
  if (cursor != nullptr) gtk_tree_path_free(cursor);
  GtkWidget* menu = gtk_menu_new();
  const struct {
    int32_t string_id;
    const char* fallback;
    Action action;
    bool sensitive;
  } kItems[] = {
      {11012, "Add File…", Action::kAddFile, Sensitive(context, "add_trusted_file_button")},
      {11013, "Add Folder…", Action::kAddFolder, Sensitive(context, "add_trusted_location_button")},
      {97623, "Rename", Action::kRename, has_cursor},
      {11009, "Remove", Action::kRemove, Sensitive(context, "remove_trusted_location_button")},
  };
  for (const auto& entry : kItems) {
    bool mnemonic = false;
    const std::string text = ItemText(context, entry.string_id, entry.fallback, &mnemonic);
    Append(menu, NewItem(text, mnemonic), {context, kTrustedView, entry.action, 0},
           entry.sensitive);
  }
  return menu;
}

// A keyboard's menu opens below the cursor's row, at the row's start (at
// the list's top when the row is out of view).
void PositionAtCursor(GtkMenu* /*menu*/, gint* x, gint* y, gboolean* push_in, gpointer data) {
  GtkTreeView* view = GTK_TREE_VIEW(data);
  gint origin_x = 0;
  gint origin_y = 0;
  GdkWindow* rows = gtk_tree_view_get_bin_window(view);
  if (rows != nullptr) gdk_window_get_origin(rows, &origin_x, &origin_y);
  GdkRectangle area = {0, 0, 0, 0};
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(view, &cursor, nullptr);
  if (cursor != nullptr) {
    // With no column given, GTK fills in the row's y and height and leaves x at 0. Both are
    // relative to the bin window, whose origin on the screen is added below.
    gtk_tree_view_get_cell_area(view, cursor, nullptr, &area);
    gtk_tree_path_free(cursor);
  }
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view), &allocation);
  gint below = area.y + area.height;
  // A row at y 40, 20 high, gives 60, so with the window's origin at 300 the menu opens at 360. A
  // row scrolled off to y -50 gives -30, and one ending at 240 in a view 200 high is too low: both
  // become 0.
  if (below < 0 || below > allocation.height) below = 0;
  *x = origin_x + area.x;
  *y = origin_y + below;
  *push_in = TRUE;
}

gboolean DestroyMenu(gpointer data) {
  gtk_widget_destroy(GTK_WIDGET(data));
  // Drops the reference MenuDeactivated took, which kept the object valid until this ran.
  g_object_unref(data);
  return G_SOURCE_REMOVE;
}

// The menu goes once it closes; a chosen item's work was handed to the
// main loop before this, and runs after it.
void MenuDeactivated(GtkMenuShell* menu, gpointer /*data*/) {
  // Destroying the menu here would take it away while GTK is still emitting its signal and may yet
  // have to activate the chosen item.
  g_idle_add(DestroyMenu, g_object_ref(menu));
}

// Shows the menu of `view`; `event` is the right click, or null for the
// keyboard.
void PopUp(_GnomeVZCapplet* context, GtkWidget* view, const GdkEventButton* event) {
  GtkWidget* menu = new_list_context_menu(context, gtk_buildable_get_name(GTK_BUILDABLE(view)));
  if (menu == nullptr) return;
  gtk_menu_attach_to_widget(GTK_MENU(menu), view, nullptr);
  g_signal_connect(menu, "deactivate", G_CALLBACK(MenuDeactivated), nullptr);
  gtk_widget_show_all(menu);
  if (event != nullptr) {
    // Without a position function GTK opens the menu at the pointer.
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, nullptr, nullptr, event->button, event->time);
  } else {
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, PositionAtCursor, view, 0,
                   gtk_get_current_event_time());
    // Starts the keyboard user on the first item, as no pointer is there to pick one.
    gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), FALSE);
  }
}

// Shift+F10 and the Menu key.
gboolean KeyboardPopUp(GtkWidget* view, gpointer data) {
  PopUp(static_cast<_GnomeVZCapplet*>(data), view, nullptr);
  return TRUE;
}

// A right click: on a row not selected, that row alone is selected first.
gboolean ButtonPressed(GtkWidget* view, GdkEventButton* event, gpointer data) {
  // A double click also sends GDK_2BUTTON_PRESS, which is left to the view.
  if (event->type != GDK_BUTTON_PRESS || event->button != 3) return FALSE;
  GtkTreeView* tree_view = GTK_TREE_VIEW(view);
  GtkTreePath* path = nullptr;
  // The position lookup expects bin window coordinates; a press in another of the view's windows,
  // such as a header's, would find the wrong row. A press below the last row finds none, and the
  // menu opens on the selection as it is.
  if (event->window == gtk_tree_view_get_bin_window(tree_view) &&
      gtk_tree_view_get_path_at_pos(tree_view, static_cast<gint>(event->x),
                                    static_cast<gint>(event->y), &path, nullptr, nullptr,
                                    nullptr)) {
    // Setting the cursor selects its row alone, so it is skipped on a selected row: with three
    // rows selected, a click on one of them keeps all three.
    if (!gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(tree_view), path)) {
      gtk_tree_view_set_cursor(tree_view, path, nullptr, FALSE);
    }
    gtk_tree_path_free(path);
  }
  gtk_widget_grab_focus(view);
  PopUp(static_cast<_GnomeVZCapplet*>(data), view, event);
  // Stops the view's own handler, which would reduce a multiple selection to the clicked row.
  return TRUE;
}

}  // namespace

GtkWidget* new_list_context_menu(_GnomeVZCapplet* context, const char* tree_view_id) {
  // A widget may have no builder name, and the comparisons below need a string.
  if (tree_view_id == nullptr) return nullptr;
  if (const SiteListWidgets* list = SiteListOf(tree_view_id)) {
    return NewSiteListMenu(context, *list);
  }
  if (strcmp(tree_view_id, kTrustedView) == 0) return NewTrustedLocationsMenu(context);
  return nullptr;
}

void install_list_context_menus(_GnomeVZCapplet* context) {
  // The site lists are named by index, so one added to kSiteLists gets no menu until it is added
  // here. A second call would connect the handlers twice.
  for (const char* id : {kSiteLists[0].tree_view_id, kSiteLists[1].tree_view_id,
                         kSiteLists[2].tree_view_id, kTrustedView}) {
    GtkWidget* view = get_widget(context->builder, id);
    if (view == nullptr) continue;
    g_signal_connect(view, "popup-menu", G_CALLBACK(KeyboardPopUp), context);
    g_signal_connect(view, "button-press-event", G_CALLBACK(ButtonPressed), context);
  }
}
