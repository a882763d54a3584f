// Answers a modal dialog that a handler is about to run, from the main
// loop the dialog's own nested loop keeps turning.
#ifndef ZINTAR_TESTS_EDITORS_MODAL_ANSWER_H_
#define ZINTAR_TESTS_EDITORS_MODAL_ANSWER_H_

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <functional>

namespace test_support {

// The first visible modal dialog among the toplevels that `matches`
// accepts, or null.
GtkDialog* FindModalDialog(const std::function<bool(GtkDialog*)>& matches);

// Presses and releases the key `keyval`, with `modifiers` held, in the
// window, as the keyboard would: the key goes to the window's focus widget
// and its key bindings. A press that destroys the window leaves the
// release nowhere to go, which is harmless.
void PressKey(GtkWidget* window, guint keyval, GdkModifierType modifiers = GdkModifierType(0));

// From construction on, looks every few milliseconds for a visible modal
// dialog of type `type`; the first one found gets `prepare` (to fill it in
// or to look at it) and then `response`, or with a non-zero `keyval` that
// key pressed instead. `prepare` is called again on the
// following polls until it returns true, for a dialog that takes a while
// to take the input (a file chooser loads its folder in the background). A
// dialog that never came is not waited for past the object's life.
class ModalAnswer {
 public:
  ModalAnswer(GType type, gint response, std::function<bool(GtkDialog*)> prepare = nullptr,
              guint keyval = 0);
  ~ModalAnswer();
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

  bool answered() const { return mAnswered; }

 private:
  static gboolean Poll(gpointer self);

  GType mType;
  gint mResponse;
  guint mKeyval;
  std::function<bool(GtkDialog*)> mPrepare;
  bool mAnswered = false;
  guint mSource = 0;
};

}  // namespace test_support

#endif  // ZINTAR_TESTS_EDITORS_MODAL_ANSWER_H_
