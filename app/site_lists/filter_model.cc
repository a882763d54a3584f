#include "app/site_lists/filter_model.h"

#include <cstring>

#include "app/site_lists/store_columns.h"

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
  const bool shows = name != nullptr && site_name_matches(name, search->folded);
  g_value_unset(&value);
  return shows ? TRUE : FALSE;
}

}  // namespace

gchar* fold_search_text(const char* search) {
  gchar* valid = g_utf8_make_valid(search != nullptr ? search : "", -1);
  gchar* folded = g_utf8_casefold(valid, -1);
  g_free(valid);
  return folded;
}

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

void site_store_iter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* store_iter) {
  if (GTK_IS_TREE_MODEL_FILTER(model)) {
    gtk_tree_model_filter_convert_iter_to_child_iter(GTK_TREE_MODEL_FILTER(model), store_iter,
                                                     iter);
  } else {
    *store_iter = *iter;
  }
}

GtkTreeModel* site_filter_model_new(GtkListStore* store, const char* search) {
  GtkTreeModel* filter = gtk_tree_model_filter_new(GTK_TREE_MODEL(store), nullptr);
  auto* rows = new Search{fold_search_text(search)};
  gtk_tree_model_filter_set_visible_func(GTK_TREE_MODEL_FILTER(filter), RowShows, rows, FreeSearch);
  return filter;
}
