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
  g_list_free(toplevels);
  return found;
}

ModalAnswer::ModalAnswer(GType type, gint response, std::function<bool(GtkDialog*)> prepare)
    : mType(type), mResponse(response), mPrepare(std::move(prepare)) {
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
  if (self->mPrepare && !self->mPrepare(dialog)) return TRUE;
  self->mAnswered = true;
  self->mSource = 0;
  gtk_dialog_response(dialog, self->mResponse);
  return FALSE;
}

}  // namespace test_support
