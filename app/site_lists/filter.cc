#include "app/site_lists/filter.h"

#include <algorithm>
#include <vector>

#include "app/count_text.h"
#include "app/localize.h"
#include "app/site_lists/columns.h"
#include "app/site_lists/filter_model.h"
#include "app/site_lists/model.h"
#include "app/site_lists/search.h"
#include "app/site_lists/sort.h"
#include "app/site_lists/store_columns.h"
#include "app/site_lists/used_bar_renderer.h"
#include "app/site_lists/widgets.h"
#include "settings/storage_setting.h"
#include "strings/string_manager.h"

namespace {

constexpr int32_t kSearchLabel = 97200;
constexpr int32_t kSitesCount = 97201;         // kPluralForms ids: "{n} sites"
constexpr int32_t kSitesOfTotalCount = 97204;  // kPluralForms ids: "{n} of {total} sites"
constexpr int32_t kNoSitesMatch = 97207;
constexpr int32_t kSpaceUsed = 97208;  // "{size} used"
constexpr int32_t kNothingStored = 97209;

using ListWidgets = SiteListWidgets;

const ListWidgets& Widgets(SiteListKind kind) { return site_list_widgets(kind); }

const char* SearchText(_GnomeVZCapplet* context, const ListWidgets& list) {
  return site_search_text(context, list);
}

// The largest space one site of the list uses, for the bars; kept on the
// store, with the rows it was read from.
constexpr const char* kLargestKey = "zintar-largest-site";

double Largest(GtkTreeModel* store) {
  const auto* largest =
      static_cast<const guint64*>(g_object_get_data(G_OBJECT(store), kLargestKey));
  return largest != nullptr ? static_cast<double>(*largest) : 0.0;
}

void NoteLargest(GObject* store, SiteListModel* model) {
  guint64 largest = 0;
  const int count = site_list_model_size(model);
  for (int site = 0; site < count; ++site)
    largest = std::max(largest, site_list_model_bytes(model, site));
  g_object_set_data_full(G_OBJECT(store), kLargestKey, g_memdup2(&largest, sizeof largest), g_free);
}

// The used space's text and bar, drawn from the row's byte count.
void ShowUsed(GtkTreeViewColumn* /*column*/, GtkCellRenderer* renderer, GtkTreeModel* model,
              GtkTreeIter* iter, gpointer store) {
  guint64 used = 0;
  gtk_tree_model_get(model, iter, kStorageUsedBytes, &used, -1);
  char text[80];
  StorageSetting::formatSpaceUsed(static_cast<double>(used), text, sizeof text);
  g_object_set(renderer, "text", text, nullptr);
  const double largest = Largest(GTK_TREE_MODEL(store));
  used_bar_renderer_set_share(renderer, largest > 0 ? static_cast<double>(used) / largest : 0.0);
}

// What a permission cell's function is handed.
struct PermissionCell {
  _GnomeVZCapplet* context;
  int state_column;
};

void FreePermissionCell(gpointer cell) { delete static_cast<PermissionCell*>(cell); }

// The permission's label, drawn from the row's state.
void ShowPermission(GtkTreeViewColumn* /*column*/, GtkCellRenderer* renderer, GtkTreeModel* model,
                    GtkTreeIter* iter, gpointer data) {
  const auto* cell = static_cast<const PermissionCell*>(data);
  gint state = 0;
  gtk_tree_model_get(model, iter, cell->state_column, &state, -1);
  g_object_set(renderer, "text", permission_state_label(cell->context, state), nullptr);
}

// The permission cell's function, put in once.
void AddPermissionCell(_GnomeVZCapplet* context, const ListWidgets& list) {
  GObject* column = gtk_builder_get_object(context->builder, list.permission_column);
  GObject* renderer = gtk_builder_get_object(context->builder, list.permission_renderer);
  static const char kInstalled[] = "zintar-permission-cell";
  if (column == nullptr || renderer == nullptr || g_object_get_data(renderer, kInstalled)) return;
  g_object_set_data(renderer, kInstalled, GINT_TO_POINTER(1));
  gtk_tree_view_column_set_cell_data_func(
      GTK_TREE_VIEW_COLUMN(column), GTK_CELL_RENDERER(renderer), ShowPermission,
      new PermissionCell{context, list.state_column}, FreePermissionCell);
}

// The storage list's cell of the used space, with its bar, put in once in
// place of the plain text cell.
void AddUsedCell(_GnomeVZCapplet* context, const ListWidgets& list) {
  GObject* object = gtk_builder_get_object(context->builder, list.used_column);
  if (object == nullptr) return;
  GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(object);
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  const bool plain =
      cells != nullptr && used_bar_renderer_get_share(GTK_CELL_RENDERER(cells->data)) < 0;
  g_list_free(cells);
  if (!plain) return;
  gtk_tree_view_column_clear(column);
  GtkCellRenderer* bar = used_bar_renderer_new();
  gtk_tree_view_column_pack_start(column, bar, TRUE);
  gtk_tree_view_column_set_cell_data_func(
      column, bar, ShowUsed, gtk_builder_get_object(context->builder, list.store), nullptr);
}

// Type-ahead in the list finds what the search field would: the typed text
// anywhere in the name, whatever its case. False is a match.
gboolean TypeAheadEqual(GtkTreeModel* model, gint column, const gchar* key, GtkTreeIter* iter,
                        gpointer /*data*/) {
  gchar* name = nullptr;
  gtk_tree_model_get(model, iter, column, &name, -1);
  gchar* folded = fold_search_text(key);
  const bool matches = name != nullptr && site_name_matches(name, folded);
  g_free(folded);
  g_free(name);
  return matches ? FALSE : TRUE;
}

void ShowCount(_GnomeVZCapplet* context, const ListWidgets& list, SiteListModel* model,
               bool searching) {
  GtkTreeModel* shown_rows = GTK_TREE_MODEL(model);
  const auto shown = static_cast<uint64_t>(gtk_tree_model_iter_n_children(shown_rows, nullptr));
  const auto listed = static_cast<uint64_t>(site_list_model_size(model));
  GtkWidget* count = get_widget(context->builder, list.count_label);
  if (count != nullptr) {
    gtk_label_set_text(GTK_LABEL(count),
                       site_count_text(context->string_manager, shown, listed, searching).c_str());
  }
  GtkWidget* total =
      list.total_label != nullptr ? get_widget(context->builder, list.total_label) : nullptr;
  if (total == nullptr) return;
  double used = 0;
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(shown_rows, &iter); more;
       more = gtk_tree_model_iter_next(shown_rows, &iter)) {
    guint64 bytes = 0;
    gtk_tree_model_get(shown_rows, &iter, kStorageUsedBytes, &bytes, -1);
    used += static_cast<double>(bytes);
  }
  if (used <= 0) {
    gtk_label_set_text(GTK_LABEL(total), localized_text(context, kNothingStored, ""));
    return;
  }
  char size[80];
  StorageSetting::formatSpaceUsed(used, size, sizeof size);
  gtk_label_set_text(
      GTK_LABEL(total),
      replace_placeholder(localized_text(context, kSpaceUsed, "{size} used"), "size", size)
          .c_str());
}

// Puts `model` in the view, keeping the rows of `selected` (sites) that it
// shows selected.
void ShowModel(GtkTreeView* view, SiteListModel* model, const std::vector<int>& selected) {
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(model));
  // A view without a model forgets its type-ahead column.
  gtk_tree_view_set_search_column(view, kSiteDomain);
  gtk_tree_view_set_search_equal_func(view, TypeAheadEqual, nullptr, nullptr);
  if (selected.empty()) return;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  const std::vector<int> positions = site_list_model_positions(model);
  for (int site : selected) {
    const int position =
        site >= 0 && static_cast<size_t>(site) < positions.size() ? positions[site] : -1;
    if (position < 0) continue;
    GtkTreePath* path = gtk_tree_path_new_from_indices(position, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
  // A new model takes the view back to its top, where the selection most
  // often is not: the cursor goes to the first selected row, in view, so
  // that the user sees what a Remove or a permission would reach.
  GList* rows = gtk_tree_selection_get_selected_rows(selection, nullptr);
  if (rows != nullptr) {
    // Setting the cursor selects its row alone: the others are put back.
    gtk_tree_view_set_cursor(view, static_cast<GtkTreePath*>(rows->data), nullptr, FALSE);
    for (GList* row = rows->next; row != nullptr; row = row->next) {
      gtk_tree_selection_select_path(selection, static_cast<GtkTreePath*>(row->data));
    }
    gtk_tree_view_scroll_to_cell(view, static_cast<GtkTreePath*>(rows->data), nullptr, FALSE, 0.0F,
                                 0.0F);
  }
  g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
}

void AddSelected(GtkTreeModel* model, GtkTreePath* /*path*/, GtkTreeIter* iter, gpointer sites) {
  if (!ZINTAR_IS_SITE_LIST_MODEL(model)) return;
  const int site = site_list_model_site_of(ZINTAR_SITE_LIST_MODEL(model), iter);
  if (site >= 0) static_cast<std::vector<int>*>(sites)->push_back(site);
}

// True while list `list`'s dialog is shown. A hidden dialog's view holds no
// model: a view keeps a node for every row of the model it shows, which
// for lists of tens of thousands of sites the user does not see would cost
// more than their rows.
bool DialogShown(_GnomeVZCapplet* context, const ListWidgets& list) {
  GtkWidget* dialog = get_widget(context->builder, list.dialog);
  return dialog != nullptr && gtk_widget_get_visible(dialog);
}

// Shows list `kind`'s model in its view, with the search field's text. With
// `keep_selection` the rows selected now stay selected; `sort` re-sorts
// the rows first. The search and the sort change the model while the view
// shows none, so that it does not follow the rows one by one.
// `opening`: the dialog is about to show, and the view is given its model
// now.
void ShowStore(_GnomeVZCapplet* context, SiteListKind kind, bool keep_selection, bool sort,
               bool opening = false) {
  const ListWidgets& list = Widgets(kind);
  GtkWidget* view = get_widget(context->builder, list.tree_view);
  GObject* store = gtk_builder_get_object(context->builder, list.store);
  if (view == nullptr || store == nullptr) return;
  if (!opening && !DialogShown(context, list)) {
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
    if (sort) sort_site_list_store(GTK_LIST_STORE(store), kind);
    return;
  }
  SiteListModel* model = site_list_model_on(GTK_LIST_STORE(store), site_row_columns(kind));
  std::vector<int> selected;
  if (keep_selection) {
    gtk_tree_selection_selected_foreach(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)),
                                        AddSelected, &selected);
  }
  gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
  if (sort) sort_site_list_store(GTK_LIST_STORE(store), kind);
  const char* search = SearchText(context, list);
  site_list_model_set_search(model, search);
  ShowModel(GTK_TREE_VIEW(view), model, selected);
  ShowCount(context, list, model, search[0] != '\0');
}

// The store's rows shown anew in the view: the bars' scale read from them
// first. `opening` as in ShowStore.
void ShowRefilled(_GnomeVZCapplet* context, SiteListKind kind, bool opening = false) {
  const ListWidgets& list = Widgets(kind);
  if (list.used_column != nullptr && (opening || DialogShown(context, list))) {
    GObject* store = gtk_builder_get_object(context->builder, list.store);
    if (store != nullptr) {
      NoteLargest(store, site_list_model_on(GTK_LIST_STORE(store), site_row_columns(kind)));
    }
  }
  ShowStore(context, kind, false, false, opening);
}

struct DialogOf {
  _GnomeVZCapplet* context;
  SiteListKind kind;
};

void FreeDialogOf(gpointer data, GClosure* /*closure*/) { delete static_cast<DialogOf*>(data); }

// A dialog shown without give_site_list_rows first: its view is given its
// rows now.
void DialogShows(GtkWidget* /*dialog*/, gpointer data) {
  const auto* of = static_cast<const DialogOf*>(data);
  GtkWidget* view = get_widget(of->context->builder, Widgets(of->kind).tree_view);
  if (view != nullptr && gtk_tree_view_get_model(GTK_TREE_VIEW(view)) != nullptr) return;
  ShowRefilled(of->context, of->kind);
}

void DialogHides(GtkWidget* /*dialog*/, gpointer data) {
  const auto* of = static_cast<const DialogOf*>(data);
  GtkWidget* view = get_widget(of->context->builder, Widgets(of->kind).tree_view);
  if (view != nullptr) gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
}

// The view of list `kind` holds a model while its dialog shows, once.
void FollowDialog(_GnomeVZCapplet* context, SiteListKind kind) {
  GtkWidget* dialog = get_widget(context->builder, Widgets(kind).dialog);
  static const char kFollowed[] = "zintar-list-dialog-followed";
  if (dialog == nullptr || g_object_get_data(G_OBJECT(dialog), kFollowed) != nullptr) return;
  g_object_set_data(G_OBJECT(dialog), kFollowed, GINT_TO_POINTER(1));
  g_signal_connect_data(dialog, "show", G_CALLBACK(DialogShows), new DialogOf{context, kind},
                        FreeDialogOf, static_cast<GConnectFlags>(0));
  g_signal_connect_data(dialog, "hide", G_CALLBACK(DialogHides), new DialogOf{context, kind},
                        FreeDialogOf, static_cast<GConnectFlags>(0));
}

}  // namespace

SiteListRefill::SiteListRefill(_GnomeVZCapplet* context, SiteListKind kind)
    : mContext(context), mKind(kind) {}

void SiteListRefill::RowsChange() {
  if (mRowsChange) return;
  mRowsChange = true;
  GtkWidget* view = get_widget(mContext->builder, Widgets(mKind).tree_view);
  if (view != nullptr) gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
}

SiteListRefill::~SiteListRefill() {
  const ListWidgets& list = Widgets(mKind);
  // The label's text, with its access key, once the interface has its texts.
  set_label_text(mContext, list.search_label, kSearchLabel, nullptr, nullptr);
  connect_site_search(mContext, mKind, apply_site_filter);
  AddPermissionCell(mContext, list);
  if (list.used_column != nullptr) AddUsedCell(mContext, list);
  GtkWidget* view = get_widget(mContext->builder, list.tree_view);
  if (view == nullptr) return;
  use_fixed_height_rows(mContext, GTK_TREE_VIEW(view));
  FollowDialog(mContext, mKind);
  // Given its rows when its dialog shows.
  if (!DialogShown(mContext, list)) {
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
    return;
  }
  // The view still shows the list's model with the same rows: the place
  // in the list, the count and the bars stay as they are. A refresh takes
  // the view back to no selection.
  GtkTreeModel* shown = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
  if (!mRowsChange && shown != nullptr && ZINTAR_IS_SITE_LIST_MODEL(shown)) {
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)));
    return;
  }
  ShowRefilled(mContext, mKind);
}

void give_site_list_rows(_GnomeVZCapplet* context, SiteListKind kind) {
  const ListWidgets& list = Widgets(kind);
  if (DialogShown(context, list)) return;
  FollowDialog(context, kind);
  ShowRefilled(context, kind, true);
}

void apply_site_filter(_GnomeVZCapplet* context, SiteListKind kind) {
  ShowStore(context, kind, true, false);
}

void show_site_list_sorted(_GnomeVZCapplet* context, SiteListKind kind) {
  ShowStore(context, kind, true, true);
}

namespace {

// What the walk over the shown selected rows carries.
struct ShownWalk {
  const gchar* folded;  // the search, folded; empty: every row shows
  GtkTreeSelectionForeachFunc callback;
  gpointer data;
};

void VisitIfShown(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer data) {
  const auto* walk = static_cast<const ShownWalk*>(data);
  if (walk->folded[0] != '\0') {
    gchar* name = nullptr;
    gtk_tree_model_get(model, iter, kSiteDomain, &name, -1);
    const bool shown = name != nullptr && site_name_matches(name, walk->folded);
    g_free(name);
    if (!shown) return;
  }
  walk->callback(model, path, iter, walk->data);
}

}  // namespace

void for_each_shown_selected(_GnomeVZCapplet* context, const char* tree_view_id,
                             GtkTreeSelectionForeachFunc callback, gpointer data) {
  GtkWidget* tree_view = get_widget(context->builder, tree_view_id);
  if (tree_view == nullptr || gtk_tree_view_get_model(GTK_TREE_VIEW(tree_view)) == nullptr) return;
  const ListWidgets* list = site_list_widgets_of_view(tree_view_id);
  gchar* folded = fold_search_text(list != nullptr ? SearchText(context, *list) : "");
  ShownWalk walk{folded, callback, data};
  gtk_tree_selection_selected_foreach(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree_view)),
                                      VisitIfShown, &walk);
  g_free(folded);
}

std::string site_count_text(LocalizedStringManager* strings, uint64_t shown, uint64_t listed,
                            bool searching) {
  const int32_t language = strings->GetCurrentSystemLanguageID();
  if (searching && shown == 0) {
    const char* none = strings->GetString(kNoSitesMatch);
    return none != nullptr ? none : "";
  }
  const int form = plural_form(language, listed);
  const char* text = strings->GetString((searching ? kSitesOfTotalCount : kSitesCount) + form);
  std::string count = text != nullptr ? text : "";
  count = replace_placeholder(count, "n", grouped_number(language, shown));
  return replace_placeholder(count, "total", grouped_number(language, listed));
}
