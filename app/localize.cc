#include "app/localize.h"

#include <cstring>
#include <string>

#include "strings/string_manager.h"

namespace {

// What the "(_X)" of an access key goes before, at the end of a text, as
// the toolkit's own labels have it ("名前(_N):").
const char* const kClosings[] = {"…", ":", "："};

// The text of `string_id`, or the fallback; `key` is its access key when
// the table has the text and it labels a control, else null.
const char* text_and_key(_GnomeVZCapplet* context, int32_t string_id, const char* fallback,
                         const NCPStrings::AccessKey** key) {
  const char* text = context->string_manager->GetString(string_id);
  *key = text != nullptr ? context->string_manager->GetAccessKey(string_id) : nullptr;
  return text != nullptr ? text : fallback;
}

// The button whose child `label` is, if any.
GtkWidget* enclosing_button(GtkWidget* label) {
  for (GtkWidget* it = gtk_widget_get_parent(label); it != nullptr;
       it = gtk_widget_get_parent(it)) {
    if (GTK_IS_BUTTON(it)) return it;
  }
  return nullptr;
}

}  // namespace

std::string mnemonic_text(const char* text, const NCPStrings::AccessKey& key) {
  const std::string source(text);
  const size_t mark = key.offset >= 0 ? static_cast<size_t>(key.offset) : std::string::npos;
  std::string marked;
  for (size_t i = 0; i < source.size(); ++i) {
    if (i == mark) marked += '_';
    if (source[i] == '_') marked += '_';
    marked += source[i];
  }
  if (key.offset < 0) {
    size_t at = marked.size();
    for (const char* closing : kClosings) {
      const size_t length = strlen(closing);
      if (marked.size() >= length && marked.compare(marked.size() - length, length, closing) == 0) {
        at = marked.size() - length;
      }
    }
    marked.insert(at, std::string("(_") + key.letter + ")");
  }
  return marked;
}

const char* localized_text(_GnomeVZCapplet* context, int32_t string_id, const char* fallback) {
  const char* text = context->string_manager->GetString(string_id);
  return text != nullptr ? text : fallback;
}

void set_window_title(_GnomeVZCapplet* context, const char* id, int32_t string_id,
                      const char* fallback) {
  GtkWidget* window = get_widget(context->builder, id);
  const char* text = localized_text(context, string_id, fallback);
  if (window != nullptr && text != nullptr) gtk_window_set_title(GTK_WINDOW(window), text);
}

void set_button_label(_GnomeVZCapplet* context, const char* id, int32_t string_id,
                      const char* fallback) {
  GtkWidget* button = get_widget(context->builder, id);
  const NCPStrings::AccessKey* key = nullptr;
  const char* text = text_and_key(context, string_id, fallback, &key);
  if (button == nullptr || text == nullptr) return;
  // Without a key the text is shown as it is, "_" included.
  gtk_button_set_use_underline(GTK_BUTTON(button), key != nullptr);
  gtk_button_set_label(GTK_BUTTON(button),
                       key != nullptr ? mnemonic_text(text, *key).c_str() : text);
}

void set_label_text(_GnomeVZCapplet* context, const char* id, int32_t string_id,
                    const char* fallback, const char* tag) {
  GtkWidget* label = get_widget(context->builder, id);
  const NCPStrings::AccessKey* key = nullptr;
  const char* text = text_and_key(context, string_id, fallback, &key);
  if (label == nullptr || text == nullptr) return;
  if (tag == nullptr && key != nullptr) {
    gtk_label_set_text_with_mnemonic(GTK_LABEL(label), mnemonic_text(text, *key).c_str());
    // The label of a radio button works its button.
    GtkWidget* button = enclosing_button(label);
    if (gtk_label_get_mnemonic_widget(GTK_LABEL(label)) == nullptr && button != nullptr) {
      gtk_label_set_mnemonic_widget(GTK_LABEL(label), button);
    }
    return;
  }
  if (tag == nullptr) {
    // Markup only where the definition asks for it on the label itself.
    gtk_label_set_use_underline(GTK_LABEL(label), FALSE);
    gtk_label_set_label(GTK_LABEL(label), text);
    return;
  }
  std::string body(text);
  if (tag[0] == 'b' && !body.empty() && body.back() == ':') body.pop_back();
  // No text of the table holds a markup character, so the text goes in as
  // it is.
  const std::string markup = std::string("<") + tag + ">" + body + "</" + tag + ">";
  gtk_label_set_markup(GTK_LABEL(label), markup.c_str());
}

void set_column_title(_GnomeVZCapplet* context, const char* id, int32_t string_id,
                      const char* fallback) {
  GObject* column = gtk_builder_get_object(context->builder, id);
  const char* text = localized_text(context, string_id, fallback);
  if (column != nullptr && text != nullptr) {
    gtk_tree_view_column_set_title(GTK_TREE_VIEW_COLUMN(column), text);
  }
}

void set_list_store_text(_GnomeVZCapplet* context, const char* list_store_id, int column, int row,
                         int32_t string_id) {
  GObject* store = gtk_builder_get_object(context->builder, list_store_id);
  const char* text = context->string_manager->GetString(string_id);
  GtkTreeIter iter;
  if (store == nullptr || text == nullptr ||
      !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store), &iter, nullptr, row)) {
    return;
  }
  gtk_list_store_set(GTK_LIST_STORE(store), &iter, column, text, -1);
}

std::string fill_placeholders(const char* text,
                              std::initializer_list<std::pair<const char*, std::string>> fills) {
  std::string filled;
  for (const char* at = text; *at != '\0';) {
    const std::pair<const char*, std::string>* match = nullptr;
    for (const auto& fill : fills) {
      if (strncmp(at, fill.first, strlen(fill.first)) == 0) match = &fill;
    }
    if (match == nullptr) {
      filled += *at++;
      continue;
    }
    filled += match->second;
    at += strlen(match->first);
  }
  return filled;
}

const char* permission_state_label(_GnomeVZCapplet* context, int state) {
  switch (state) {
    case 1:
      return localized_text(context, 11100, "Block");
    case 2:
      return localized_text(context, 11101, "Ask");
    case 3:
      return localized_text(context, 11102, "Allow");
    case 0:
      // A site whose settings folder or file could not be read.
      return localized_text(context, 98600, "Could not be read");
    default:
      return "Unknown";
  }
}
