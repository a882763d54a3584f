/*
 * Finds widgets in the builder by id at each call and acts on them; an id that names no widget
 * leaves the window as it is. To follow a selection, keep_sensitive_while_selected ties a
 * heap-allocated follower to the tree view's selection, whose "changed" signal leads through
 * follow_selection to set_sensitive. Closing the main dialog ends the main loop, unless a running
 * batch puts the close off and calls dialog_button_cb again once idle.
 */
#include "app/context.h"

#include "app/batch_run.h"
#include "app/message_window.h"
#include "strings/string_manager.h"

// The pointer is borrowed from the builder, so callers don't unref it. An object that exists but
// is no widget, such as a tree view column, also gives null.
GtkWidget* get_widget(GtkBuilder* builder, const char* id) {
  GObject* object = gtk_builder_get_object(builder, id);
  return object != nullptr && GTK_IS_WIDGET(object) ? GTK_WIDGET(object) : nullptr;
}

// GTK emits "toggled" only when the state really changes: setting an active button active runs no
// handler.
void set_toggle(_GnomeVZCapplet* context, const char* id, bool active) {
  GtkWidget* button = get_widget(context->builder, id);
  if (button != nullptr) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), active);
}

void set_sensitive(_GnomeVZCapplet* context, const char* id, bool sensitive) {
  GtkWidget* widget = get_widget(context->builder, id);
  if (widget != nullptr) gtk_widget_set_sensitive(widget, sensitive);
}

bool run_dialog(_GnomeVZCapplet* context, const char* id) {
  GtkWidget* dialog = get_widget(context->builder, id);
  if (dialog == nullptr) return false;
  // This runs a nested main loop, so other handlers can run before it returns. Escape or the
  // window's close button gives another response than OK, hence false.
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_hide(dialog);
  return response == GTK_RESPONSE_OK;
}

void set_default_and_focus(_GnomeVZCapplet* context, const char* dialog_id, const char* button_id) {
  GtkWidget* dialog = get_widget(context->builder, dialog_id);
  GtkWidget* button = get_widget(context->builder, button_id);
  if (dialog == nullptr || button == nullptr) return;
  gtk_window_set_default(GTK_WINDOW(dialog), button);
  gtk_window_set_focus(GTK_WINDOW(dialog), button);
}

namespace {

GtkTreeSelection* SelectionOf(_GnomeVZCapplet* context, const char* tree_view_id) {
  GtkWidget* tree_view = get_widget(context->builder, tree_view_id);
  return tree_view != nullptr && GTK_IS_TREE_VIEW(tree_view)
             ? gtk_tree_view_get_selection(GTK_TREE_VIEW(tree_view))
             : nullptr;
}

// One is allocated for each connection and belongs to it; the context is only borrowed.
struct SelectionFollower {
  _GnomeVZCapplet* context;
  // Literals of the code, never freed.
  const char* tree_view_id;
  const char* widget_id;
};

void SelectionChanged(GtkTreeSelection* /*selection*/, gpointer data) {
  const auto* follower = static_cast<const SelectionFollower*>(data);
  follow_selection(follower->context, follower->tree_view_id, follower->widget_id);
}

// GLib calls this when the handler is disconnected or the selection is destroyed, so the follower
// outlives every signal that uses it.
void ForgetFollower(gpointer data, GClosure* /*closure*/) {
  delete static_cast<SelectionFollower*>(data);
}

}  // namespace

bool has_selected_row(_GnomeVZCapplet* context, const char* tree_view_id) {
  GtkTreeSelection* selection = SelectionOf(context, tree_view_id);
  // Counting works in every selection mode, also where several rows may be selected.
  return selection != nullptr && gtk_tree_selection_count_selected_rows(selection) > 0;
}

void follow_selection(_GnomeVZCapplet* context, const char* tree_view_id, const char* widget_id) {
  // A missing tree view counts as having no selection, so the widget becomes insensitive.
  set_sensitive(context, widget_id, has_selected_row(context, tree_view_id));
}

void keep_sensitive_while_selected(_GnomeVZCapplet* context, const char* tree_view_id,
                                   const char* widget_id) {
  GtkTreeSelection* selection = SelectionOf(context, tree_view_id);
  if (selection == nullptr) return;
  // Connecting doesn't set the widget's present state; that takes a direct call of
  // follow_selection. A second call with the same ids adds a second handler.
  g_signal_connect_data(selection, "changed", G_CALLBACK(SelectionChanged),
                        new SelectionFollower{context, tree_view_id, widget_id}, ForgetFollower,
                        static_cast<GConnectFlags>(0));
}

void show_transient_dialog(_GnomeVZCapplet* context, const char* dialog_id, const char* parent_id,
                           int32_t title_string_id) {
  GtkWidget* dialog = get_widget(context->builder, dialog_id);
  if (dialog == nullptr) return;
  GtkWidget* parent = get_widget(context->builder, parent_id);
  // Without a parent the dialog is still shown, just not kept above another window.
  if (parent != nullptr) gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
  if (title_string_id != 0) {
    const char* title = context->string_manager->GetString(title_string_id);
    if (title != nullptr) gtk_window_set_title(GTK_WINDOW(dialog), title);
  }
  gtk_widget_show(dialog);
}

// Takes ownership of the error, which the caller must not use afterwards. Its message is copied
// into the text before it is freed; with no error, "%s" becomes empty.
void show_error_dialog(GtkWindow* parent, const char* title, const char* message_format,
                       GError* error) {
  // The format comes from our own code, never from the user, a file or a
  // translation; the error's message only fills it in.
  gchar* text = g_strdup_printf(message_format != nullptr ? message_format : "Error",
                                error != nullptr ? error->message : "");
  show_message_window(parent, {GTK_MESSAGE_ERROR, title, text, nullptr, false});
  g_free(text);
  if (error != nullptr) g_error_free(error);
}

void set_link_URL(_GnomeVZCapplet* context, const char* id, int32_t string_id) {
  GtkWidget* link = get_widget(context->builder, id);
  // The string manager must be set in the context by now. If the link or its text is missing, the
  // button keeps the address it had.
  const char* address = context->string_manager->GetString(string_id);
  if (link != nullptr && address != nullptr) {
    gtk_link_button_set_uri(GTK_LINK_BUTTON(link), address);
  }
}

extern "C" {

// Exported with C linkage so that GtkBuilder can find the handler by its name. The response is
// ignored: any of them closes the dialog.
G_MODULE_EXPORT void dialog_button_cb(GtkDialog* dialog, gint /*response_id*/,
                                      _GnomeVZCapplet* context) {
  if (GTK_WIDGET(dialog) == context->main_dialog) {
    // Never in the middle of a change of many sites: it closes after.
    if (defer_close_while_batch_runs(context)) return;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // CloseOnceIdle tests this pointer before closing, so it must not keep pointing at the
    // destroyed dialog.
    context->main_dialog = nullptr;
    gtk_main_quit();
  } else {
    gtk_widget_hide(GTK_WIDGET(dialog));
  }
}

G_MODULE_EXPORT void wrapped_label_size_allocate_fix(GtkWidget* label, GtkAllocation* allocation,
                                                     gpointer user_data) {
  // An allocation 310 pixels wide requests 300; -1 leaves the height to the label. The request
  // causes a new allocation, which would bring the handler back here if it stayed connected.
  gtk_widget_set_size_request(label, allocation->width - 10, -1);
  // Once per label: later allocations keep the width of the first.
  g_signal_handlers_disconnect_matched(
      label, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_FUNC | G_SIGNAL_MATCH_DATA), 0, 0,
      nullptr, reinterpret_cast<gpointer>(wrapped_label_size_allocate_fix), user_data);
}

}  // extern "C"
