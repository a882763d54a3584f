#include "editors/list_context_actions.h"

#include <cstring>
#include <string>

#include "app/localize.h"
#include "app/refresh.h"
#include "app/site_lists/sort_state.h"
#include "editors/site_sorting.h"

namespace list_context_actions {

const SiteListWidgets* SiteListOf(const char* tree_view_id) {
  for (const SiteListWidgets& list : kSiteLists) {
    if (strcmp(list.tree_view_id, tree_view_id) == 0) return &list;
  }
  return nullptr;
}

void FreeChoice(gpointer data, GClosure* /*closure*/) { delete static_cast<Choice*>(data); }

GtkListStore* StoreOf(_GnomeVZCapplet* context, const SiteListWidgets& list) {
  GObject* object = gtk_builder_get_object(context->builder, list.store_id);
  return object != nullptr ? GTK_LIST_STORE(object) : nullptr;
}

namespace {

void ClickIfSensitive(_GnomeVZCapplet* context, const char* button_id) {
  GtkWidget* button = get_widget(context->builder, button_id);
  if (button != nullptr && gtk_widget_is_sensitive(button)) gtk_button_clicked(GTK_BUTTON(button));
}

// The cursor's row as a path string, "" without a cursor; the permission
// cell's handler applies a choice to the selected rows whatever row it is
// handed.
std::string CursorPath(GtkTreeView* view) {
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(view, &cursor, nullptr);
  if (cursor == nullptr) return "0";
  gchar* text = gtk_tree_path_to_string(cursor);
  std::string path = text != nullptr ? text : "0";
  g_free(text);
  gtk_tree_path_free(cursor);
  return path;
}

// The permission cell's choice of `state`, as if chosen in the cell's own
// drop-down: the cell's handler applies it to every selected row.
void ChoosePermission(_GnomeVZCapplet* context, const SiteListWidgets& list, int state) {
  GObject* renderer = gtk_builder_get_object(context->builder, list.renderer_id);
  GtkWidget* view = get_widget(context->builder, list.tree_view_id);
  if (renderer == nullptr || view == nullptr) return;
  GtkTreeModel* choices = nullptr;
  g_object_get(renderer, "model", &choices, nullptr);
  if (choices == nullptr) return;
  GtkTreeIter choice;
  for (gboolean more = gtk_tree_model_get_iter_first(choices, &choice); more;
       more = gtk_tree_model_iter_next(choices, &choice)) {
    int choice_state = 0;
    gtk_tree_model_get(choices, &choice, kChoiceState, &choice_state, -1);
    if (choice_state != state) continue;
    const std::string path = CursorPath(GTK_TREE_VIEW(view));
    g_signal_emit_by_name(renderer, "changed", path.c_str(), &choice);
    break;
  }
  g_object_unref(choices);
}

// Sorts as the headers do, through the store's sort request: a column
// keeps the list's order, an order keeps its column (the site's when the
// list is not sorted).
void Sort(_GnomeVZCapplet* context, const SiteListWidgets& list, Action action, int value) {
  GtkListStore* store = StoreOf(context, list);
  if (store == nullptr) return;
  const SiteListSort now = site_list_sort(store);
  int column = now.column >= 0 ? now.column : kSiteDomain;
  GtkSortType order = now.column >= 0 ? now.order : GTK_SORT_ASCENDING;
  if (action == Action::kSortColumn) column = value;
  if (action == Action::kSortOrder) order = static_cast<GtkSortType>(value);
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), column, order);
}

// F2's rename of the trusted location under the cursor.
void RenameCursorRow(_GnomeVZCapplet* context) {
  GtkWidget* view = get_widget(context->builder, kTrustedView);
  GObject* column = gtk_builder_get_object(context->builder, "trusted_location_column");
  GObject* renderer = gtk_builder_get_object(context->builder, "trusted_location");
  if (view == nullptr || column == nullptr || renderer == nullptr) return;
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(view), &cursor, nullptr);
  if (cursor == nullptr) return;
  gtk_widget_grab_focus(view);
  gtk_tree_view_set_cursor_on_cell(GTK_TREE_VIEW(view), cursor, GTK_TREE_VIEW_COLUMN(column),
                                   GTK_CELL_RENDERER(renderer), TRUE);
  gtk_tree_path_free(cursor);
}

gboolean RunChoice(gpointer data) {
  const Choice* choice = static_cast<const Choice*>(data);
  _GnomeVZCapplet* context = choice->context;
  const SiteListWidgets* list = SiteListOf(choice->tree_view_id);
  switch (choice->action) {
    case Action::kRemove:
      ClickIfSensitive(context,
                       list != nullptr ? list->remove_button_id : "remove_trusted_location_button");
      break;
    case Action::kPermission:
      if (list != nullptr) ChoosePermission(context, *list, choice->value);
      break;
    case Action::kSortColumn:
    case Action::kSortOrder:
      if (list != nullptr) Sort(context, *list, choice->action, choice->value);
      break;
    case Action::kAddFile:
      ClickIfSensitive(context, "add_trusted_file_button");
      break;
    case Action::kAddFolder:
      ClickIfSensitive(context, "add_trusted_location_button");
      break;
    case Action::kRename:
      RenameCursorRow(context);
      break;
  }
  delete choice;
  return G_SOURCE_REMOVE;
}

}  // namespace

void ItemActivated(GtkMenuItem* item, gpointer data) {
  // A radio item is activated also when it is made the active one of its
  // group by another's choice: only the chosen one acts.
  if (GTK_IS_CHECK_MENU_ITEM(item) && !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) {
    return;
  }
  g_idle_add(RunChoice, new Choice(*static_cast<const Choice*>(data)));
}

}  // namespace list_context_actions
