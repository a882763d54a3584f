/*
 * Narrows a site list to the rows whose site name contains the search text, while sorting stays
 * with the list store underneath. The filter implements GTK's sortable interface by handing each
 * request to its store, so a view showing the filter can still sort by its column headers. Setting
 * a sort column reorders the store with this filter's handlers blocked, then calls the resort
 * callback so that a new filter can take over. Search text is folded once when a filter is made,
 * and each name is matched against that folded form.
 */
#include "app/site_filter_model.h"

#include <cstring>

#include "app/refresh.h"

namespace {

struct Search {
  gchar* folded;  // empty: every row shows
};

void FreeSearch(gpointer data) {
  auto* search = static_cast<Search*>(data);
  g_free(search->folded);
  delete search;
}

bool IsAscii(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (static_cast<unsigned char>(*c) >= 0x80) return false;
  }
  return true;
}

// The common case of an ASCII name, without a copy: `folded` is lower case.
bool AsciiNameHolds(const char* name, const char* folded) {
  const size_t length = strlen(folded);
  for (const char* start = name; *start != '\0'; ++start) {
    size_t i = 0;
    while (i < length && start[i] != '\0' && g_ascii_tolower(start[i]) == folded[i]) ++i;
    if (i == length) return true;
  }
  return false;
}

gboolean RowShows(GtkTreeModel* store, GtkTreeIter* iter, gpointer data) {
  const auto* search = static_cast<const Search*>(data);
  if (search->folded[0] == '\0') return TRUE;
  // The value itself, not a copy of it: this runs once per row and keystroke.
  GValue value = G_VALUE_INIT;
  gtk_tree_model_get_value(store, iter, kSiteDomain, &value);
  const gchar* name = g_value_get_string(&value);
  // A row without a name is hidden by any search text, but shows when the search is empty.
  const bool shows = name != nullptr && site_name_matches(name, search->folded);
  g_value_unset(&value);
  return shows ? TRUE : FALSE;
}

}  // namespace

// Null counts as empty text. The bytes are made valid first because g_utf8_casefold expects valid
// UTF-8. The caller frees the result with g_free.
gchar* fold_search_text(const char* search) {
  gchar* valid = g_utf8_make_valid(search != nullptr ? search : "", -1);
  gchar* folded = g_utf8_casefold(valid, -1);
  g_free(valid);
  return folded;
}

// `folded` must come from fold_search_text. Case folding goes beyond lower case: a search for
// "straße" folds to "strasse" and so finds "STRASSE.example" through the ASCII path.
bool site_name_matches(const char* name, const char* folded) {
  if (folded[0] == '\0') return true;
  if (IsAscii(name)) return AsciiNameHolds(name, folded);
  // As the list draws it: invalid bytes replaced.
  gchar* valid = g_utf8_make_valid(name, -1);
  gchar* name_folded = g_utf8_casefold(valid, -1);
  const bool holds = strstr(name_folded, folded) != nullptr;
  g_free(name_folded);
  g_free(valid);
  return holds;
}

// Callers can pass the view's model whether or not it is a filter; a plain store's iterator is
// already the one wanted and is copied as it is.
void site_store_iter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* store_iter) {
  if (GTK_IS_TREE_MODEL_FILTER(model)) {
    gtk_tree_model_filter_convert_iter_to_child_iter(GTK_TREE_MODEL_FILTER(model), store_iter,
                                                     iter);
  } else {
    *store_iter = *iter;
  }
}

// --- The filter type: a GtkTreeModelFilter that sorts through its store ----

struct SiteFilterModel {
  // Must stay first: GObject and the casts in this code treat a pointer to the filter as a pointer
  // to its parent.
  GtkTreeModelFilter parent;
  void (*resort)(gpointer);
  gpointer resort_data;
  // Zero while no handler is connected.
  gulong store_sort_handler;
};

struct SiteFilterModelClass {
  GtkTreeModelFilterClass parent_class;
};

static void site_filter_model_sortable_init(GtkTreeSortableIface* iface);

G_DEFINE_TYPE_WITH_CODE(SiteFilterModel, site_filter_model, GTK_TYPE_TREE_MODEL_FILTER,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_SORTABLE,
                                              site_filter_model_sortable_init))

namespace {

GtkTreeSortable* Store(GtkTreeSortable* self) {
  return GTK_TREE_SORTABLE(gtk_tree_model_filter_get_model(GTK_TREE_MODEL_FILTER(self)));
}

gboolean GetSortColumn(GtkTreeSortable* self, gint* column, GtkSortType* order) {
  return gtk_tree_sortable_get_sort_column_id(Store(self), column, order);
}

gboolean DropReference(gpointer object) {
  g_object_unref(object);
  return FALSE;
}

void SetSortColumn(GtkTreeSortable* self, gint column, GtkSortType order) {
  auto* filter = reinterpret_cast<SiteFilterModel*>(self);
  GObject* store = G_OBJECT(Store(self));
  // This filter would follow the store's new order row by row; the new
  // filter that `resort` makes takes it in one pass.
  g_signal_handlers_block_matched(store, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, self);
  // Matching on the data alone blocks StoreSortChanged too, so this filter hears of neither the
  // new order nor the new column; it is out of date until `resort` replaces it.
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), column, order);
  g_signal_handlers_unblock_matched(store, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, self);
  // The caller, a column header, still holds this filter once the view
  // lets it go.
  g_object_ref(self);
  if (filter->resort != nullptr) filter->resort(filter->resort_data);
  // Runs once, when the main loop is next idle and the header's call has returned.
  g_idle_add(DropReference, self);
}

void SetSortFunction(GtkTreeSortable* self, gint column, GtkTreeIterCompareFunc function,
                     gpointer data, GDestroyNotify destroy) {
  // The store keeps the function and its data, so they outlast this filter and serve the next one
  // over the same store.
  gtk_tree_sortable_set_sort_func(Store(self), column, function, data, destroy);
}

void SetDefaultSortFunction(GtkTreeSortable* self, GtkTreeIterCompareFunc function, gpointer data,
                            GDestroyNotify destroy) {
  gtk_tree_sortable_set_default_sort_func(Store(self), function, data, destroy);
}

gboolean HasDefaultSortFunction(GtkTreeSortable* self) {
  return gtk_tree_sortable_has_default_sort_func(Store(self));
}

void StoreSortChanged(GtkTreeSortable* /*store*/, gpointer self) {
  gtk_tree_sortable_sort_column_changed(GTK_TREE_SORTABLE(self));
}

}  // namespace

static void site_filter_model_sortable_init(GtkTreeSortableIface* iface) {
  iface->get_sort_column_id = GetSortColumn;
  iface->set_sort_column_id = SetSortColumn;
  iface->set_sort_func = SetSortFunction;
  iface->set_default_sort_func = SetDefaultSortFunction;
  iface->has_default_sort_func = HasDefaultSortFunction;
}

static void site_filter_model_dispose(GObject* object) {
  auto* filter = reinterpret_cast<SiteFilterModel*>(object);
  // The connection holds no reference to the filter, so a store that outlives it would otherwise
  // call StoreSortChanged with a freed object. Clearing the id lets dispose run more than once.
  if (filter->store_sort_handler != 0) {
    GtkTreeModel* store = gtk_tree_model_filter_get_model(GTK_TREE_MODEL_FILTER(object));
    if (store != nullptr) g_signal_handler_disconnect(store, filter->store_sort_handler);
    filter->store_sort_handler = 0;
  }
  G_OBJECT_CLASS(site_filter_model_parent_class)->dispose(object);
}

static void site_filter_model_class_init(SiteFilterModelClass* type_class) {
  G_OBJECT_CLASS(type_class)->dispose = site_filter_model_dispose;
}

// GObject zeroes the instance, which leaves the callback null and the handler id 0 until
// site_filter_model_new sets them.
static void site_filter_model_init(SiteFilterModel* /*filter*/) {}

GtkTreeModel* site_filter_model_new(GtkListStore* store, const char* search,
                                    void (*resort)(gpointer data), gpointer data) {
  auto* filter = static_cast<SiteFilterModel*>(
      g_object_new(site_filter_model_get_type(), "child-model", store, nullptr));
  filter->resort = resort;
  filter->resort_data = data;
  filter->store_sort_handler =
      g_signal_connect(store, "sort-column-changed", G_CALLBACK(StoreSortChanged), filter);
  auto* rows = new Search{fold_search_text(search)};
  // The filter owns `rows` from here and releases it through FreeSearch. GTK accepts a visible
  // function only once per filter, so another search text takes a new filter.
  gtk_tree_model_filter_set_visible_func(GTK_TREE_MODEL_FILTER(filter), RowShows, rows, FreeSearch);
  return GTK_TREE_MODEL(filter);
}
