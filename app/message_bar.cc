/*
 * Builds a GTK info bar with a message and, on request, an Undo button, and keeps pointers to both
 * as object data on the bar. Code that changes the message or the button later therefore needs
 * only the bar.
 */
#include "app/message_bar.h"

#include <string>

#include "app/localize.h"
#include "strings/string_manager.h"

namespace {

constexpr int32_t kUndoText = 97405;
constexpr char kLabelKey[] = "zintar-message-bar-label";
constexpr char kButtonKey[] = "zintar-message-bar-button";

}  // namespace

GtkWidget* add_message_bar(GtkBox* box, GtkMessageType type, GtkWidget** label) {
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), type);
  *label = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(*label), TRUE);
  gtk_misc_set_alignment(GTK_MISC(*label), 0.0F, 0.5F);
  // Shown here because showing the bar alone with gtk_widget_show would leave its children hidden.
  gtk_widget_show(*label);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), *label);
  // A message within the window, for a screen reader to read out.
  atk_object_set_role(gtk_widget_get_accessible(bar), ATK_ROLE_INFO_BAR);
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  // Packing puts the bar after the children packed before it; position 0 moves it above them.
  gtk_box_reorder_child(box, bar, 0);
  // A plain pointer without a reference: it holds only as long as the label lives in the bar.
  g_object_set_data(G_OBJECT(bar), kLabelKey, *label);
  return bar;
}

GtkWidget* add_undo_button(_GnomeVZCapplet* context, GtkInfoBar* bar) {
  const char* undo = localized_text(context, kUndoText, "Undo");
  const NCPStrings::AccessKey* key = context->string_manager != nullptr
                                         ? context->string_manager->GetAccessKey(kUndoText)
                                         : nullptr;
  // The button reads "_" as an access key mark, so "Undo" with the key U is passed as "_Undo".
  const std::string text = key != nullptr ? mnemonic_text(undo, *key) : std::string(undo);
  GtkWidget* button = gtk_info_bar_add_button(bar, text.c_str(), GTK_RESPONSE_ACCEPT);
  g_object_set_data(G_OBJECT(bar), kButtonKey, button);
  return button;
}

GtkWidget* message_bar_label(GtkWidget* bar) {
  return bar != nullptr ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(bar), kLabelKey))
                        : nullptr;
}

GtkWidget* message_bar_button(GtkWidget* bar) {
  return bar != nullptr ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(bar), kButtonKey))
                        : nullptr;
}
