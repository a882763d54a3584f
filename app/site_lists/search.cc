/*
 * Ties one list's search entry and dialog to two handlers, each holding its own SearchOf that is
 * freed with its signal connection. Typing goes straight to the caller's callback. Keys reach the
 * dialog's handler first, and those it returns FALSE for go on to the toolkit. Clearing the field
 * by key emits "changed" too, so the rows follow as they do for typing.
 */
#include "app/site_lists/search.h"

#include <gdk/gdkkeysyms.h>

#include "app/site_lists/widgets.h"

namespace {

// What the signals of one list's field and dialog receive.
struct SearchOf {
  _GnomeVZCapplet* context;
  SiteListKind kind;
  void (*changed)(_GnomeVZCapplet*, SiteListKind);  // null for the dialog's keys
};

void SearchChanged(GtkEditable* /*entry*/, gpointer data) {
  const auto* search = static_cast<const SearchOf*>(data);
  search->changed(search->context, search->kind);
}

// Runs before the dialog's own key handling, which closes it on Escape and
// hands Ctrl+F to the list's type-ahead.
gboolean DialogKeyPress(GtkWidget* dialog, GdkEventKey* event, gpointer data) {
  const auto* search = static_cast<const SearchOf*>(data);
  GtkWidget* entry = get_widget(search->context->builder, site_filter_entry_id(search->kind));
  if (entry == nullptr) return FALSE;
  // Drops Caps Lock and Num Lock, which would make the equality tests below fail. Shift stays in,
  // so Ctrl+Shift+F is not taken.
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers == GDK_CONTROL_MASK && (event->keyval == GDK_KEY_f || event->keyval == GDK_KEY_F)) {
    gtk_widget_grab_focus(entry);
    return TRUE;
  }
  // With the field empty or the focus elsewhere, Escape falls through to FALSE and the dialog's
  // own handling.
  if (modifiers == 0 && event->keyval == GDK_KEY_Escape &&
      gtk_window_get_focus(GTK_WINDOW(dialog)) == entry &&
      gtk_entry_get_text(GTK_ENTRY(entry))[0] != '\0') {
    gtk_entry_set_text(GTK_ENTRY(entry), "");
    return TRUE;
  }
  return FALSE;
}

void FreeSearchOf(gpointer data, GClosure* /*closure*/) { delete static_cast<SearchOf*>(data); }

}  // namespace

void connect_site_search(_GnomeVZCapplet* context, SiteListKind kind,
                         void (*changed)(_GnomeVZCapplet* context, SiteListKind kind)) {
  GtkWidget* entry = get_widget(context->builder, site_filter_entry_id(kind));
  GtkWidget* dialog = get_widget(context->builder, site_filter_dialog_id(kind));
  if (entry == nullptr || dialog == nullptr) return;
  static const char kConnected[] = "zintar-search-connected";
  // One mark on the entry guards both connections: a second call would otherwise run `changed`
  // twice per edit.
  if (g_object_get_data(G_OBJECT(entry), kConnected) != nullptr) return;
  g_object_set_data(G_OBJECT(entry), kConnected, GINT_TO_POINTER(1));
  g_signal_connect_data(entry, "changed", G_CALLBACK(SearchChanged),
                        new SearchOf{context, kind, changed}, FreeSearchOf,
                        static_cast<GConnectFlags>(0));
  g_signal_connect_data(dialog, "key-press-event", G_CALLBACK(DialogKeyPress),
                        new SearchOf{context, kind, nullptr}, FreeSearchOf,
                        static_cast<GConnectFlags>(0));
}
