/*
 * Keeps the undo of the latest removal on a message bar in a window. offer_removal_undo clears the
 * earlier bars, words the message with removal_text and hangs the offer on the bar as object data.
 * From then on the bar owns the offer: clearing that data destroys it, and with it what the
 * removal held. OnResponse takes the offer off the bar first, then puts back the limits, the files
 * and the list, in that order. tell_listed_already borrows the same bar for a note, and checks for
 * an offer so as not to write over one.
 */
#include "editors/removal_undo.h"

#include <string>
#include <utility>

#include "app/batch_run.h"
#include "app/count_text.h"
#include "app/localize.h"
#include "app/message_bar.h"
#include "editors/store_feedback.h"
#include "editors/stored_amount.h"
#include "settings/site_batches.h"
#include "store/manager/settings_manager.h"
#include "strings/string_manager.h"

namespace {

using Kind = SASM::HeldRemoval::Kind;

// The bar's texts; the counted ones one id per plural form (count_text.h).
constexpr int32_t kOneSiteAndData = 98100;
constexpr int32_t kOneSite = 98101;
// Each counted text has room for three plural forms: this one takes 98102 to 98104, and
// kSitesForms starts at 98105. A form above 2 would read the next text's id.
constexpr int32_t kSitesAndDataForms = 98102;
constexpr int32_t kSitesForms = 98105;
constexpr int32_t kEverything = 98108;
constexpr int32_t kAllStorageBlocked = 98109;
constexpr int32_t kOneSiteStorage = 98110;
constexpr int32_t kSitesStorageForms = 98111;
constexpr int32_t kNotRestoredForms = 98114;
constexpr int32_t kListedAlready = 98117;
constexpr int32_t kListedAlreadyAndBlocked = 98118;
// At most this many sites are named where some were not restored.
constexpr size_t kNamedAtMost = 3;

constexpr char kBarKey[] = "zintar-removal-undo-bar";
// Set on the bar only while there is something to undo; tell_listed_already and DropBars tell an
// offer from a mere note by it.
constexpr char kOfferKey[] = "zintar-removal-offer";

// GLib calls this when the bar's offer is replaced, cleared or goes with the bar, but not when it
// is stolen, as OnResponse does.
void DeleteOffer(gpointer offer) { delete static_cast<RemovalUndoOffer*>(offer); }

int32_t Language(_GnomeVZCapplet* context) {
  return context->string_manager != nullptr ? context->string_manager->GetCurrentSystemLanguageID()
                                            : 0;
}

// A site's name as text the toolkit can draw.
std::string Shown(const char* name) {
  gchar* valid = g_utf8_make_valid(name, -1);
  std::string shown = valid;
  g_free(valid);
  return shown;
}

std::string SizeText(uint64_t bytes) { return size_text(bytes); }

// Picks the text by plural form, not by the count itself: if a count of 5 has form 1, kSitesForms
// gives id 98106, with `english_more` as the fallback. Only {n} is filled in; {size} or {sites} is
// left to the caller.
std::string Counted(_GnomeVZCapplet* context, int32_t first_form, uint64_t count,
                    const char* english_one, const char* english_more) {
  const int form = plural_form(Language(context), count);
  return replace_placeholder(
      localized_text(context, first_form + form, form == 0 ? english_one : english_more), "n",
      grouped_number(Language(context), count));
}

void SetMessage(GtkWidget* bar, const std::string& text) {
  gtk_label_set_text(GTK_LABEL(message_bar_label(bar)), text.c_str());
  // The accessible name follows the label, so that assistive tools read the same message.
  atk_object_set_name(gtk_widget_get_accessible(bar), text.c_str());
}

// Five sites a to e are named as "a, b, c, …", while the plural form still follows all five.
std::string NotRestoredText(_GnomeVZCapplet* context, const std::vector<std::string>& sites) {
  std::string names;
  for (size_t i = 0; i < sites.size() && i < kNamedAtMost; ++i) {
    if (!names.empty()) names += ", ";
    names += Shown(sites[i].c_str());
  }
  if (sites.size() > kNamedAtMost) names += ", …";
  return replace_placeholder(
      Counted(context, kNotRestoredForms, sites.size(),
              "{sites} was not restored: Zintar Player created it again meanwhile.",
              "{sites} were not restored: Zintar Player created them again meanwhile."),
      "sites", names);
}

void HideBar(GtkWidget* bar) {
  // Clearing the data runs DeleteOffer, so a hidden bar can no longer undo its removal.
  g_object_set_data(G_OBJECT(bar), kOfferKey, nullptr);
  gtk_widget_hide(bar);
}

void OnResponse(GtkInfoBar* bar, gint response, gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  // The window stays alive during a batch, so Undo can be clicked then; the click is ignored and
  // the offer kept for later.
  if (response != GTK_RESPONSE_ACCEPT || context->batch_running) return;
  // Stolen rather than read: the bar gives up ownership without deleting the offer, and a second
  // response during the runs below finds none.
  auto* offer = static_cast<RemovalUndoOffer*>(g_object_steal_data(G_OBJECT(bar), kOfferKey));
  if (offer == nullptr) return;
  std::unique_ptr<RemovalUndoOffer> owned(offer);
  SASM::SettingsManager* store = context->settings_manager;
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(bar));
  // The limits first: data put back never meets a block.
  if (offer->limits != nullptr) {
    offer->limits->UndoGlobal();
    const auto batch = StartPutBack(offer->limits->SiteChangesBack());
    run_batch(context, window, batch.get(), BatchWords::kSaving);
  }
  if (!offer->site_limits.empty()) {
    const auto batch = StartPutBack(std::move(offer->site_limits));
    run_batch(context, window, batch.get(), BatchWords::kSaving);
  }
  // The trees go back on a thread of their own, the window alive: tens of
  // thousands of renames for delete all.
  std::unique_ptr<SASM::RemovalUndoWork> work = store->StartUndo(std::move(offer->held));
  // Only PutBack leaves the main thread; starting and finishing stay on it. The lambda refers to
  // `work`, which the next line moves away, so this call must not return before PutBack has ended.
  if (work != nullptr) run_off_main_thread(context, [&work] { work->PutBack(); });
  const SASM::RemovalUndo undo = store->FinishUndo(std::move(work));
  gtk_widget_hide(GTK_WIDGET(bar));
  finish_store_change(context);
  if (!undo.not_restored.empty()) {
    // Told in the same place; nothing is left to undo.
    SetMessage(GTK_WIDGET(bar), NotRestoredText(context, undo.not_restored));
    // Hidden because the offer is spent; offer_removal_undo shows the button again for the next
    // one.
    gtk_widget_hide(message_bar_button(GTK_WIDGET(bar)));
    gtk_widget_show(GTK_WIDGET(bar));
  }
}

// The window's bar, made the first time: above the window's other
// widgets, a wrapping message and the Undo button.
GtkWidget* EnsureBar(_GnomeVZCapplet* context, GtkWidget* window) {
  // The bar is packed into a dialog's vbox, so any other kind of window gets none, and callers
  // must take null.
  if (window == nullptr || !GTK_IS_DIALOG(window)) return nullptr;
  // Reusing the bar also keeps OnResponse connected once per window.
  if (GtkWidget* bar = removal_undo_bar(window)) return bar;
  GtkWidget* label = nullptr;
  GtkWidget* bar = add_message_bar(GTK_BOX(GTK_DIALOG(window)->vbox), GTK_MESSAGE_INFO, &label);
  add_undo_button(context, GTK_INFO_BAR(bar));
  g_signal_connect(bar, "response", G_CALLBACK(OnResponse), context);
  g_object_set_data(G_OBJECT(window), kBarKey, bar);
  return bar;
}

}  // namespace

// Chooses by kind, then by one site or several, then for whole sites by whether data went too:
// three sites with 0 bytes give "3 sites were removed." The placeholders for the name and size
// stay in the text until the end, so the branches need not fill them.
std::string removal_text(_GnomeVZCapplet* context, const SASM::HeldRemoval& held) {
  const std::vector<SASM::SimpleString>& sites = held.sites();
  const std::string size = SizeText(held.bytes());
  const uint64_t count = sites.size();
  std::string text;
  switch (held.kind()) {
    case Kind::kEverything:
      return localized_text(context, kEverything, "All site data was deleted.");
    case Kind::kSites:
      if (count == 1) {
        text = held.bytes() != 0 ? localized_text(context, kOneSiteAndData,
                                                  "{site} and its {size} of data were removed.")
                                 : localized_text(context, kOneSite, "{site} was removed.");
      } else {
        text = held.bytes() != 0 ? Counted(context, kSitesAndDataForms, count,
                                           "{n} site and {size} of data were removed.",
                                           "{n} sites and {size} of data were removed.")
                                 : Counted(context, kSitesForms, count, "{n} site was removed.",
                                           "{n} sites were removed.");
      }
      break;
    case Kind::kStorage:
      text = count == 1 ? localized_text(context, kOneSiteStorage,
                                         "The local storage of {site} ({size}) was removed.")
                        : Counted(context, kSitesStorageForms, count,
                                  "The local storage of {n} site ({size}) was removed.",
                                  "The local storage of {n} sites ({size}) was removed.");
      break;
  }
  if (count > 0) text = replace_placeholder(text, "site", Shown(sites[0].mString));
  return replace_placeholder(text, "size", size);
}

void tell_listed_already(_GnomeVZCapplet* context, GtkWidget* window, const std::string& name,
                         bool blocked) {
  // When `blocked` is set, the block's own offer must already be in the bar: its message is read
  // back from the label and placed after the note.
  GtkWidget* bar = EnsureBar(context, window != nullptr ? window : context->main_dialog);
  if (bar == nullptr) return;
  const bool offered = g_object_get_data(G_OBJECT(bar), kOfferKey) != nullptr;
  // The undo of an earlier removal is not taken away by a note.
  if (offered && !blocked) return;
  std::string text;
  if (offered) {
    // The block that went with it: told with its undo.
    text = replace_placeholder(
        localized_text(context, kListedAlreadyAndBlocked, "{site} was listed already. {removed}"),
        "removed", gtk_label_get_text(GTK_LABEL(message_bar_label(bar))));
  } else {
    text = localized_text(context, kListedAlready,
                          "{site} was listed already; its setting was changed.");
    // Without an offer the button would do nothing, even when `blocked` is set but the block held
    // no data.
    gtk_widget_hide(message_bar_button(bar));
  }
  SetMessage(bar, replace_placeholder(text, "site", Shown(name.c_str())));
  gtk_widget_show(bar);
}

void offer_removal_undo(_GnomeVZCapplet* context, GtkWidget* window, RemovalUndoOffer offer) {
  // Comes before the checks below, so an earlier undo ends even if this removal held nothing.
  drop_removal_undos(context);
  if (offer.held == nullptr || !offer.held->held()) return;
  GtkWidget* bar = EnsureBar(context, window != nullptr ? window : context->main_dialog);
  if (bar == nullptr) return;
  // The text is worked out while `offer` still owns the removal; it is moved into the bar's data
  // further down.
  std::string text = removal_text(context, *offer.held);
  if (offer.limits != nullptr) {
    text = replace_placeholder(
        localized_text(context, kAllStorageBlocked,
                       "Local storage is blocked for every site; {size} of data was removed."),
        "size", SizeText(offer.held->bytes()));
  }
  SetMessage(bar, text);
  // An earlier note may have left the button hidden.
  gtk_widget_show(message_bar_button(bar));
  g_object_set_data_full(G_OBJECT(bar), kOfferKey, new RemovalUndoOffer(std::move(offer)),
                         DeleteOffer);
  gtk_widget_show(bar);
}

namespace {

void DropBars(bool only_global) {
  // The list holds no references to the windows, so nothing in the loop may destroy one;
  // g_list_free frees just the list.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* node = toplevels; node != nullptr; node = node->next) {
    GtkWidget* bar = removal_undo_bar(GTK_WIDGET(node->data));
    if (bar == nullptr) continue;
    const auto* offer = static_cast<RemovalUndoOffer*>(g_object_get_data(G_OBJECT(bar), kOfferKey));
    // With `only_global`, a bar that shows a note or a per-site removal stays, since neither
    // carries `limits`. Otherwise notes are hidden along with offers.
    if (!only_global || (offer != nullptr && offer->limits != nullptr)) HideBar(bar);
  }
  g_list_free(toplevels);
}

}  // namespace

void drop_removal_undos(_GnomeVZCapplet* /*context*/) { DropBars(false); }

void drop_global_removal_undo(_GnomeVZCapplet* /*context*/) { DropBars(true); }

// Null until EnsureBar has made the window's bar, which is how EnsureBar knows to make it and
// DropBars to pass the window by.
GtkWidget* removal_undo_bar(GtkWidget* window) {
  return window != nullptr ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kBarKey))
                           : nullptr;
}
