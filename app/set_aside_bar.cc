#include "app/set_aside_bar.h"

#include <string>
#include <vector>

#include "app/localize.h"
#include "app/message_bar.h"
#include "store/manager/settings_manager.h"

namespace {

constexpr int32_t kFileSetAside = 98603;
constexpr int32_t kMoreSetAside = 98604;
// Files named one by one, at most; standard error names every one.
constexpr size_t kFilesNamed = 3;
constexpr char kBarKey[] = "zintar-set-aside-bar";

// A path as the user can read it, whatever its bytes.
std::string Readable(const std::string& path) {
  gchar* readable = g_filename_display_name(path.c_str());
  std::string result = readable;
  g_free(readable);
  return result;
}

void OnResponse(GtkInfoBar* bar, gint /*response*/, gpointer /*data*/) {
  gtk_widget_hide(GTK_WIDGET(bar));
}

// The bar, made the first time: a warning above the notebook, a wrapping
// message and a Close button.
GtkWidget* EnsureBar(_GnomeVZCapplet* context) {
  GtkWidget* box = get_widget(context->builder, "main_vbox");
  if (box == nullptr || !GTK_IS_BOX(box)) return nullptr;
  if (auto* bar = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(box), kBarKey))) return bar;
  GtkWidget* label = nullptr;
  GtkWidget* bar = add_message_bar(GTK_BOX(box), GTK_MESSAGE_WARNING, &label);
  // Paths have no spaces to wrap at: a long one breaks anywhere, so that
  // all of it shows.
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_info_bar_add_button(GTK_INFO_BAR(bar), GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE);
  g_signal_connect(bar, "response", G_CALLBACK(OnResponse), nullptr);
  g_object_set_data(G_OBJECT(box), kBarKey, bar);
  return bar;
}

}  // namespace

std::string set_aside_text(_GnomeVZCapplet* context, const std::vector<SASM::SetAsideFile>& files) {
  std::string text;
  for (size_t i = 0; i < files.size() && i < kFilesNamed; ++i) {
    if (!text.empty()) text += "\n";
    text += fill_placeholders(
        localized_text(context, kFileSetAside,
                       "The settings file “{file}” was damaged. A copy of it was set aside as "
                       "“{copy}”, and its settings are no longer used."),
        {{"{file}", Readable(files[i].file)}, {"{copy}", Readable(files[i].copy)}});
  }
  if (files.size() > kFilesNamed) {
    text += "\n";
    text += localized_text(context, kMoreSetAside,
                           "Further damaged settings files were set aside in the same way.");
  }
  return text;
}

void tell_set_aside_files(_GnomeVZCapplet* context) {
  if (context->settings_manager == nullptr) return;
  const std::vector<SASM::SetAsideFile> files = context->settings_manager->TakeSetAsideFiles();
  if (files.empty()) return;
  GtkWidget* bar = EnsureBar(context);
  if (bar == nullptr) return;
  const std::string text = set_aside_text(context, files);
  gtk_label_set_text(GTK_LABEL(message_bar_label(bar)), text.c_str());
  atk_object_set_name(gtk_widget_get_accessible(bar), text.c_str());
  gtk_widget_show(bar);
}

GtkWidget* set_aside_bar(_GnomeVZCapplet* context) {
  GtkWidget* box = get_widget(context->builder, "main_vbox");
  return box != nullptr ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(box), kBarKey))
                        : nullptr;
}
