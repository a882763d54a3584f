#include "editors/site_sorting.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>

void tree_model_set_column_comparator(_GnomeVZCapplet* context, const char* list_id,
                                      GtkTreeIterCompareFunc comparator, int column, ...) {
  GObject* object = gtk_builder_get_object(context->builder, list_id);
  if (object == nullptr || !GTK_IS_TREE_SORTABLE(object)) return;
  GtkTreeSortable* sortable = GTK_TREE_SORTABLE(object);
  va_list more;
  va_start(more, column);
  for (int number = column; number >= 0; number = va_arg(more, int)) {
    gtk_tree_sortable_set_sort_func(sortable, number, comparator, GINT_TO_POINTER(number), nullptr);
  }
  va_end(more);
}

gint numeric_column_comparator(GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b,
                               gpointer column) {
  const int number = GPOINTER_TO_INT(column);
  gint value_a = 0;
  gint value_b = 0;
  gtk_tree_model_get(model, a, number, &value_a, -1);
  gtk_tree_model_get(model, b, number, &value_b, -1);
  const auto unsigned_a = static_cast<uint32_t>(value_a);
  const auto unsigned_b = static_cast<uint32_t>(value_b);
  if (unsigned_a < unsigned_b) return -1;
  return unsigned_a > unsigned_b ? 1 : 0;
}

void reverse_domain_labels(const char* text, char* key) {
  char* out = key;
  // Walk the labels from the right end of the text.
  const char* end = text + strlen(text);
  while (end > text) {
    const char* start = end;
    while (start > text && start[-1] != '.') --start;
    const size_t length = static_cast<size_t>(end - start);
    if (length > 0) {
      if (out != key) *out++ = '.';
      memcpy(out, start, length);
      out += length;
    }
    end = start > text ? start - 1 : text;
  }
  *out = '\0';
}

namespace {

// The sort key of a row's domain cell; an empty cell gives the empty key.
std::unique_ptr<char[]> DomainKey(GtkTreeModel* model, GtkTreeIter* row, int column) {
  gchar* text = nullptr;
  gtk_tree_model_get(model, row, column, &text, -1);
  const char* domain = text != nullptr ? text : "";
  std::unique_ptr<char[]> key(new char[strlen(domain) + 1]);
  reverse_domain_labels(domain, key.get());
  g_free(text);
  return key;
}

}  // namespace

gint domain_column_comparator(GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b,
                              gpointer column) {
  const int number = GPOINTER_TO_INT(column);
  const std::unique_ptr<char[]> key_a = DomainKey(model, a, number);
  const std::unique_ptr<char[]> key_b = DomainKey(model, b, number);
  // strcmp compares unsigned bytes, and a prefix sorts first.
  return strcmp(key_a.get(), key_b.get());
}
