#include "editors/site_sorting.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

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
  // The values straight from the model: the toolkit calls this about
  // N log N times for one sort of N rows.
  GValue value_a = G_VALUE_INIT;
  GValue value_b = G_VALUE_INIT;
  gtk_tree_model_get_value(model, a, number, &value_a);
  gtk_tree_model_get_value(model, b, number, &value_b);
  const auto unsigned_a = static_cast<uint32_t>(g_value_get_int(&value_a));
  const auto unsigned_b = static_cast<uint32_t>(g_value_get_int(&value_b));
  g_value_unset(&value_a);
  g_value_unset(&value_b);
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

// The bytes of a domain's sort key (see reverse_domain_labels), produced
// one at a time from the text itself, so that comparing two domains needs
// no key buffers.
class KeyCursor {
 public:
  explicit KeyCursor(const char* text) : mText(text), mRest(text + strlen(text)) {
    if (NextLabel()) mPosition = mLabel;
  }

  // The next byte of the key as an unsigned value, or -1 at its end.
  int Next() {
    if (mPosition < mLabelEnd) return static_cast<unsigned char>(*mPosition++);
    if (!NextLabel()) return -1;
    mPosition = mLabel;
    return '.';
  }

 private:
  // Moves to the next non-empty label to the left; false when none is left.
  bool NextLabel() {
    while (mRest > mText) {
      const char* start = mRest;
      while (start > mText && start[-1] != '.') --start;
      const char* end = mRest;
      mRest = start > mText ? start - 1 : mText;
      if (start < end) {
        mLabel = start;
        mLabelEnd = end;
        return true;
      }
    }
    return false;
  }

  const char* mText;
  const char* mRest;  // the text left of the current label
  const char* mLabel = nullptr;
  const char* mLabelEnd = nullptr;
  const char* mPosition = nullptr;
};

// The byte-wise comparison of the two domains' keys, as strcmp would give
// it, a key that is a prefix of the other sorting first.
int CompareDomainKeys(const char* a, const char* b) {
  KeyCursor key_a(a);
  KeyCursor key_b(b);
  for (;;) {
    const int byte_a = key_a.Next();
    const int byte_b = key_b.Next();
    if (byte_a != byte_b) return byte_a < byte_b ? -1 : 1;
    if (byte_a < 0) return 0;
  }
}

}  // namespace

gint domain_column_comparator(GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b,
                              gpointer column) {
  const int number = GPOINTER_TO_INT(column);
  // Each text is copied once, into its value, rather than once more out of
  // it as gtk_tree_model_get does.
  GValue value_a = G_VALUE_INIT;
  GValue value_b = G_VALUE_INIT;
  gtk_tree_model_get_value(model, a, number, &value_a);
  gtk_tree_model_get_value(model, b, number, &value_b);
  const gchar* text_a = g_value_get_string(&value_a);
  const gchar* text_b = g_value_get_string(&value_b);
  // A row without text counts as the empty domain.
  const gint result =
      CompareDomainKeys(text_a != nullptr ? text_a : "", text_b != nullptr ? text_b : "");
  g_value_unset(&value_a);
  g_value_unset(&value_b);
  return result;
}
