#include "app/localize.h"

#include <cstring>
#include <string>

#include "strings/string_manager.h"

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
  const char* text = localized_text(context, string_id, fallback);
  if (button != nullptr && text != nullptr) gtk_button_set_label(GTK_BUTTON(button), text);
}

void set_label_text(_GnomeVZCapplet* context, const char* id, int32_t string_id,
                    const char* fallback, const char* tag) {
  GtkWidget* label = get_widget(context->builder, id);
  const char* text = localized_text(context, string_id, fallback);
  if (label == nullptr || text == nullptr) return;
  if (tag == nullptr) {
    // Markup only where the definition asks for it on the label itself.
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

const char* permission_state_label(_GnomeVZCapplet* context, int state) {
  switch (state) {
    case 1:
      return localized_text(context, 11100, "Block");
    case 2:
      return localized_text(context, 11101, "Ask");
    case 3:
      return localized_text(context, 11102, "Allow");
    default:
      return "Unknown";
  }
}
