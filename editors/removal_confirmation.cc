#include "editors/removal_confirmation.h"

#include "app/count_text.h"
#include "app/localize.h"
#include "editors/stored_amount.h"
#include "strings/string_manager.h"

namespace {

// One text per plural form, in the order of the language's rule; a
// language with fewer forms repeats its last.
constexpr int32_t kFirstForm = 97300;
constexpr const char* kFallback = "Remove {n} sites and the data they store?";
// The same with the amount of data.
constexpr int32_t kFirstFormWithSize = 98120;
constexpr const char* kFallbackWithSize = "Remove {n} sites and the {size} of data they store?";

}  // namespace

int32_t site_removal_question_id(int32_t language, unsigned long count) {
  return kFirstForm + plural_form(language, count);
}

std::string site_removal_question(_GnomeVZCapplet* context, unsigned long count, uint64_t bytes) {
  const int32_t language = context->string_manager->GetCurrentSystemLanguageID();
  // Put in by hand: a translated text is never a format.
  const std::string text =
      bytes == 0 ? localized_text(context, site_removal_question_id(language, count), kFallback)
                 : localized_text(context, kFirstFormWithSize + plural_form(language, count),
                                  kFallbackWithSize);
  return replace_placeholder(replace_placeholder(text, "n", grouped_number(language, count)),
                             "size", size_text(bytes));
}

bool confirm_site_removal(_GnomeVZCapplet* context, GtkWidget* parent,
                          const std::vector<std::string>& names) {
  if (names.size() < 2) return true;
  GtkWidget* dialog = gtk_message_dialog_new(
      parent != nullptr ? GTK_WINDOW(parent) : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
      site_removal_question(context, names.size(), stored_bytes(context, names)).c_str());
  if (names.size() <= kNamedSitesAtMost) {
    std::string listed;
    for (const std::string& name : names) {
      // Shown as text the toolkit can draw; the removal uses the stored name.
      gchar* shown = g_utf8_make_valid(name.c_str(), -1);
      if (!listed.empty()) listed += '\n';
      listed += shown;
      g_free(shown);
    }
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", listed.c_str());
  }
  GtkWidget* cancel =
      gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_REMOVE, GTK_RESPONSE_OK);
  // Cancel takes Enter: a stray key must not remove every selected site.
  gtk_widget_set_can_default(cancel, TRUE);
  gtk_window_set_default(GTK_WINDOW(dialog), cancel);
  gtk_window_set_focus(GTK_WINDOW(dialog), cancel);
  const bool confirmed = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  gtk_widget_destroy(dialog);
  return confirmed;
}
