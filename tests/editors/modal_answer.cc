/*
 * Answers modal dialogs from inside the main loop. A 10 ms timer searches GTK's toplevels for a
 * visible modal dialog of the wanted type, lets the caller's callback prepare it, then sends a
 * response or a synthetic key press. One answer ends the timer.
 */
#include "tests/editors/modal_answer.h"

namespace test_support {

GtkDialog* FindModalDialog(const std::function<bool(GtkDialog*)>& matches) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkDialog* found = nullptr;
  for (GList* entry = toplevels; entry != nullptr && found == nullptr; entry = entry->next) {
    GtkWidget* window = GTK_WIDGET(entry->data);
    if (!GTK_IS_DIALOG(window) || !gtk_widget_get_visible(window)) continue;
    if (!gtk_window_get_modal(GTK_WINDOW(window))) continue;
    if (matches(GTK_DIALOG(window))) found = GTK_DIALOG(window);
  }
  // Frees just the list; the windows in it still belong to GTK.
  g_list_free(toplevels);
  return found;
}

void PressKey(GtkWidget* window, guint keyval, GdkModifierType modifiers) {
  // Taken once: the press may destroy the widget, not the window's record.
  GdkWindow* target = gtk_widget_get_window(window);
  GdkKeymapKey* keys = nullptr;
  gint key_count = 0;
  // The key bindings match the key's code, not only its symbol.
  if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &key_count)) {
    // With no entry, the events carry the symbol alone and the hardware code stays 0.
    key_count = 0;
  }
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops a reference to the window, so each event needs its own.
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = modifiers;
    if (key_count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
}

ModalAnswer::ModalAnswer(GType type, gint response, std::function<bool(GtkDialog*)> prepare,
                         guint keyval)
    : mType(type), mResponse(response), mKeyval(keyval), mPrepare(std::move(prepare)) {
  // The timer holds a bare pointer to this object, so the destructor must remove it if it is still
  // pending.
  mSource = g_timeout_add(10, Poll, this);
}

ModalAnswer::~ModalAnswer() {
  if (mSource != 0) g_source_remove(mSource);
}

gboolean ModalAnswer::Poll(gpointer data) {
  auto* self = static_cast<ModalAnswer*>(data);
  GtkDialog* dialog = FindModalDialog(
      [self](GtkDialog* candidate) { return G_TYPE_CHECK_INSTANCE_TYPE(candidate, self->mType); });
  if (dialog == nullptr) return TRUE;
  // Keeps the timer; the next poll searches afresh instead of holding on to this dialog.
  if (self->mPrepare && !self->mPrepare(dialog)) return TRUE;
  // Recorded before answering, since the answer runs handlers. Returning FALSE removes the source,
  // and the zero id stops the destructor from removing it again.
  self->mAnswered = true;
  self->mSource = 0;
  if (self->mKeyval != 0) {
    PressKey(GTK_WIDGET(dialog), self->mKeyval);
  } else {
    gtk_dialog_response(dialog, self->mResponse);
  }
  return FALSE;
}

}  // namespace test_support
