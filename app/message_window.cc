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

}  // namespace

void show_message_window(GtkWindow* parent, const MessageWindow& message) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message.kind,
                             GTK_BUTTONS_CLOSE, "%s", message.text != nullptr ? message.text : "");
  if (message.detail != nullptr) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.detail);
  }
  if (message.selectable) MakeLabelsSelectable(GTK_MESSAGE_DIALOG(dialog));
  if (message.title != nullptr) gtk_window_set_title(GTK_WINDOW(dialog), message.title);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_widget_show(dialog);
}
