// A change of many sites run with the window alive: while it is written the
// main loop goes on, the panel is busy (controls insensitive, Close usable,
// keys dropped) and Close waits for the end; the progress texts.
#include "app/batch_run.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "store/manager/setting_keys.h"
#include "store/manager/settings_batch.h"
#include "store/manager/settings_manager.h"
#include "tests/editors/editor_test.h"

using namespace test_support;

namespace {

// What a probe saw from inside the main loop while the batch ran.
struct Probe {
  _GnomeVZCapplet* context;
  int calls = 0;
  bool running = false;
  bool notebook_sensitive = true;
  bool close_sensitive = false;
  bool busy_pointer = false;
  bool window_kept = false;
  bool window_hidden = false;  // at once, when Close was pressed
};

gboolean Look(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  _GnomeVZCapplet* context = probe->context;
  if (!context->batch_running) return G_SOURCE_CONTINUE;
  if (probe->calls++ == 0) {
    probe->running = true;
    probe->notebook_sensitive =
        gtk_widget_is_sensitive(get_widget(context->builder, "velmora_zintar_notebook"));
    probe->close_sensitive = gtk_widget_is_sensitive(get_widget(context->builder, "closebutton1"));
    GdkWindow* window = gtk_widget_get_window(context->main_dialog);
    probe->busy_pointer = window != nullptr && gdk_window_get_cursor(window) != nullptr;
    // A key typed now, and Close pressed.
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.window = GDK_WINDOW(g_object_ref(window));
    key->key.keyval = GDK_space;
    key->key.time = GDK_CURRENT_TIME;
    gtk_main_do_event(key);
    gdk_event_free(key);
    dialog_button_cb(GTK_DIALOG(context->main_dialog), GTK_RESPONSE_CLOSE, context);
    probe->window_kept = context->main_dialog != nullptr;
    probe->window_hidden = probe->window_kept && !gtk_widget_get_visible(context->main_dialog);
    SASM::SettingsBatch::HoldWorkers(false);
  }
  return G_SOURCE_CONTINUE;
}

gboolean CountKey(GtkWidget* /*window*/, GdkEventKey* /*event*/, gpointer data) {
  ++*static_cast<int*>(data);
  return FALSE;
}

gboolean GiveUp(gpointer data) {
  *static_cast<bool*>(data) = true;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

class BatchRunTest : public EditorTest {};

TEST_F(BatchRunTest, WhileManySitesAreWrittenThePanelIsBusyAndClosesOnlyAfter) {
  std::vector<std::string> sites;
  for (int i = 0; i < 150; ++i) sites.push_back("site" + std::to_string(i) + ".test");
  for (const std::string& site : sites) AddSite(site);
  ShowPage(0);
  // A key typed into the window goes to its focus, Close here, unless the
  // window drops it.
  int keys_seen = 0;
  gtk_widget_grab_focus(Widget("closebutton1"));
  g_signal_connect(Widget("closebutton1"), "key-press-event", G_CALLBACK(CountKey), &keys_seen);
  Probe probe{context_};
  // The workers write nothing until the probe has looked: the batch is
  // under way however fast the disk is.
  SASM::SettingsBatch::HoldWorkers(true);
  const guint look = g_timeout_add_full(G_PRIORITY_HIGH, 2, Look, &probe, nullptr);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget("storage_prompt_radiobutton")), TRUE);
  g_source_remove(look);
  SASM::SettingsBatch::HoldWorkers(false);

  ASSERT_TRUE(probe.running) << "the main loop did not run while the sites were written";
  EXPECT_FALSE(probe.notebook_sensitive);
  EXPECT_TRUE(probe.close_sensitive);
  EXPECT_TRUE(probe.busy_pointer);
  EXPECT_TRUE(probe.window_kept) << "Close acted in the middle of the batch";
  EXPECT_TRUE(probe.window_hidden) << "the window stayed until the batch ended";
  EXPECT_EQ(keys_seen, 0) << "a key typed during the batch reached the window";
  EXPECT_FALSE(context_->batch_running);
  EXPECT_TRUE(Sensitive("velmora_zintar_notebook"));
  for (const std::string& site : sites) {
    EXPECT_EQ(
        context_->settings_manager->GetSetting(SASM::keys::kLimit, site.c_str())->mData.number, 0.0)
        << site;
  }
  // The Close pressed meanwhile closes the panel once the handler is done.
  bool gave_up = false;
  const guint give_up = g_timeout_add_seconds(10, GiveUp, &gave_up);
  gtk_main();
  if (!gave_up) g_source_remove(give_up);
  EXPECT_EQ(context_->main_dialog, nullptr);
}

TEST_F(BatchRunTest, TheProgressCountsTheSitesWithDigitGrouping) {
  struct Case {
    BatchWords words;
    uint64_t done, total;
    const char* text;
  };
  const Case cases[] = {
      {BatchWords::kSaving, 3200, 10000, "Saving 3,200 of 10,000 sites…"},
      {BatchWords::kSaving, 0, 1, "Saving 0 of 1 site…"},
      {BatchWords::kDeleting, 12, 50000, "Deleting 12 of 50,000 sites…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(batch_progress_text(context_, c.words, c.done, c.total), c.text);
  }
}

}  // namespace
