#include "app/message_window.h"

namespace {

void MakeLabelsSelectable(GtkMessageDialog* dialog) {
  GList* labels =
      gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
  for (GList* it = labels; it != nullptr; it = it->next) {
    if (GTK_IS_LABEL(it->data)) gtk_label_set_selectable(GTK_LABEL(it->data), TRUE);
  }
  g_list_free(labels);
}

// The primary text in bold and larger, as the guidelines' alerts show
// it, with or without a secondary text; set as attributes, so that the
// text is never read as markup.
void MakePrimaryTextBold(GtkMessageDialog* dialog) {
  GList* labels =
      gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
  if (labels != nullptr && GTK_IS_LABEL(labels->data)) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_attr_list_insert(attributes, pango_attr_scale_new(PANGO_SCALE_LARGE));
    gtk_label_set_attributes(GTK_LABEL(labels->data), attributes);
    pango_attr_list_unref(attributes);
  }
  g_list_free(labels);
}

// A line that must stay whole (an address): an entry that cannot be
// edited keeps it on one line, selectable, and scrolls it when it is
// longer than the window, where a label would wrap it inside a word.
void AddLine(GtkMessageDialog* dialog, const char* line) {
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), line);
  gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
  // Wide enough for a usual address; a longer one scrolls within it.
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 48);
  gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(dialog)), entry, FALSE, FALSE, 0);
  gtk_widget_show(entry);
}

}  // namespace

void show_message_window(GtkWindow* parent, const MessageWindow& message) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message.kind,
                             GTK_BUTTONS_CLOSE, "%s", message.text != nullptr ? message.text : "");
  MakePrimaryTextBold(GTK_MESSAGE_DIALOG(dialog));
  if (message.detail != nullptr) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.detail);
  }
  if (message.selectable) MakeLabelsSelectable(GTK_MESSAGE_DIALOG(dialog));
  if (message.line != nullptr) AddLine(GTK_MESSAGE_DIALOG(dialog), message.line);
  if (message.title != nullptr) {
    gtk_window_set_title(GTK_WINDOW(dialog), message.title);
    // The toolkit names a message window after its icon ("Information",
    // "Error"); a screen reader should read what the window is about.
    atk_object_set_name(gtk_widget_get_accessible(dialog), message.title);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_widget_show(dialog);
}
