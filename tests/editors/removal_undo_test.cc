// Every removal made in a per-site dialog can be undone from the bar it
// shows there: one site goes without a question, the bar says what went
// with its amount and stays over page switches and the dialog's closing
// and opening, and its Undo puts back every file and every row in its
// place. The next removal takes the bar's place, and the data of the one
// before is deleted for good.
#include "editors/removal_undo.h"
#include "app/message_bar.h"

#include <gtest/gtest.h>

#include "platform/link_safety.h"

#include <map>
#include <string>
#include <vector>

#include "startup/startup.h"
#include "store/manager/holding_area.h"
#include "store/manager/settings_manager.h"
#include "tests/editors/modal_answer.h"
#include "tests/editors/site_dialogs_fixture.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

class RemovalUndoTest : public SiteDialogsTest {
 protected:
  // The bar's message in the dialog `dialog_id`; empty while none shows.
  std::string BarText(const char* dialog_id) {
    GtkWidget* bar = removal_undo_bar(Widget(dialog_id));
    if (bar == nullptr || !gtk_widget_get_visible(bar)) return "";
    const std::string text = gtk_label_get_text(GTK_LABEL(message_bar_label(bar)));
    AtkObject* accessible = gtk_widget_get_accessible(bar);
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_INFO_BAR);
    EXPECT_EQ(atk_object_get_name(accessible), text);
    return text;
  }
  void ClickUndo(const char* dialog_id) {
    gtk_button_clicked(GTK_BUTTON(message_bar_button(removal_undo_bar(Widget(dialog_id)))));
    RunPendingEvents();
  }
  void Remove(const Kind& kind) {
    gtk_button_clicked(GTK_BUTTON(Widget(kind.remove_button)));
    RunPendingEvents();
  }
  // Every file of the sites and the master file, with its bytes.
  std::map<std::string, Bytes> Files(const std::vector<std::string>& sites) {
    std::map<std::string, Bytes> files = {{MasterFile(), ReadFile(MasterFile())}};
    for (const std::string& site : sites) {
      files[SiteFile(site)] = ReadFile(SiteFile(site));
      files[StorageOf(site) + "/settings.sol"] = ReadFile(StorageOf(site) + "/settings.sol");
    }
    return files;
  }
  // Whether the panel's holding folder holds nothing, once its deletions
  // ended.
  bool HoldingEmpty() {
    context_->settings_manager->WaitForHeldRemovals();
    return NothingHeld();
  }
  bool NothingHeld() {
    const std::string own = context_->settings_manager->Holding().own_path();
    std::vector<std::string> entries;
    SASM::ListFolder(own.c_str(), &entries);
    for (const std::string& removal : entries) {
      if (removal != SASM::kHoldingOwnerLock) return false;
    }
    return true;
  }
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(RemovalUndoTest, EveryRemovalCanBeUndoneFromItsDialog) {
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    const std::string prefix = std::to_string(kind->page);
    std::vector<std::string> sites;
    for (int i = 0; i < 5; ++i) sites.push_back(prefix + "s" + std::to_string(i) + ".example");
    ClearSites();
    for (const std::string& site : sites) AddSite(site, true);
    Open(*kind);
    const auto before = Files(sites);

    // One site: no question.
    SelectRows(kind->tree_view, {1});
    {
      const ModalAnswer question(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_CANCEL);
      Remove(*kind);
      EXPECT_FALSE(question.answered());
    }
    EXPECT_FALSE(PathExists(SiteDirectory(sites[1])));
    EXPECT_FALSE(PathExists(StorageOf(sites[1])));
    const std::string one = BarText(kind->dialog);
    EXPECT_EQ(one.rfind(sites[1] + " and its ", 0), 0u) << one;
    EXPECT_TRUE(EndsWith(one, " of data were removed.")) << one;

    // Neither a page switch nor closing and opening the dialog take it.
    ShowPage((kind->page + 1) % 3);
    gtk_widget_hide(Widget(kind->dialog));
    Open(*kind);
    EXPECT_EQ(BarText(kind->dialog), one);

    ClickUndo(kind->dialog);
    EXPECT_EQ(BarText(kind->dialog), "");
    EXPECT_EQ(Files(sites), before);
    EXPECT_EQ(TextColumn(kind->list, kSiteDomain), sites);

    // Several sites, once confirmed; then one more removal, which takes
    // the bar, and the data of the several is deleted for good.
    SelectRows(kind->tree_view, {0, 3});
    {
      // The question says how much data goes.
      std::string question;
      const ModalAnswer confirm(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK, [&](GtkDialog* dialog) {
        gchar* text = nullptr;
        g_object_get(dialog, "text", &text, nullptr);
        question = text != nullptr ? text : "";
        g_free(text);
        return true;
      });
      Remove(*kind);
      EXPECT_TRUE(confirm.answered());
      EXPECT_EQ(question.rfind("Remove 2 sites and the ", 0), 0u) << question;
      EXPECT_TRUE(EndsWith(question, " of data they store?")) << question;
    }
    const std::string two = BarText(kind->dialog);
    EXPECT_EQ(two.rfind("2 sites and ", 0), 0u) << two;
    SelectRows(kind->tree_view, {0});
    Remove(*kind);
    EXPECT_EQ(BarText(kind->dialog).rfind(sites[1] + " and its ", 0), 0u);
    ClickUndo(kind->dialog);
    EXPECT_EQ(TextColumn(kind->list, kSiteDomain),
              (std::vector<std::string>{sites[1], sites[2], sites[4]}));
    EXPECT_FALSE(PathExists(SiteDirectory(sites[0])));
    EXPECT_TRUE(HoldingEmpty());
    gtk_widget_hide(Widget(kind->dialog));
  }
}

// A block in the storage dialog is a removal of the sites' data: its undo
// gives back the limits and the data.
TEST_F(RemovalUndoTest, ABlockOfSomeSitesCanBeUndone) {
  const std::vector<std::string> sites = {"a.example", "b.example", "c.example"};
  ClearSites();
  for (const std::string& site : sites) AddSite(site, true);
  Open(kStorage);
  const auto before = Files(sites);
  SelectRows(kStorage.tree_view, {0, 2});
  ChooseInCell(kStorage.renderer, 0, 0);
  EXPECT_FALSE(PathExists(StorageOf("a.example")));
  const std::string text = BarText(kStorage.dialog);
  EXPECT_EQ(text.rfind("The local storage of 2 sites (", 0), 0u) << text;
  ClickUndo(kStorage.dialog);
  EXPECT_EQ(Files(sites), before);
  EXPECT_TRUE(HoldingEmpty());
}

// A site the player made again before the undo stays as the player made
// it, and the bar says that it was not restored.
TEST_F(RemovalUndoTest, ASiteThePlayerMadeAgainIsNotRestored) {
  const std::vector<std::string> sites = {"a.example", "b.example", "c.example"};
  ClearSites();
  for (const std::string& site : sites) AddSite(site, true);
  Open(kStorage);
  SelectRows(kStorage.tree_view, {0, 1});
  {
    const ModalAnswer confirm(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK);
    Remove(kStorage);
  }
  MakeDirs(SiteDirectory("b.example"));
  const Bytes players = SiteFileBytes("b.example", Site().Limit(-2.0));
  WriteFile(SiteFile("b.example"), players);
  ClickUndo(kStorage.dialog);
  EXPECT_EQ(ReadFile(SiteFile("b.example")), players);
  EXPECT_TRUE(PathExists(SiteFile("a.example")));
  EXPECT_EQ(BarText(kStorage.dialog),
            "b.example was not restored: Zintar Player created it again meanwhile.");
  EXPECT_FALSE(
      gtk_widget_get_visible(message_bar_button(removal_undo_bar(Widget(kStorage.dialog)))));
  EXPECT_TRUE(HoldingEmpty());
}

// Closing the panel with a removal's undo offered: every window goes, and
// the held data is deleted for good before the process may end.
TEST_F(RemovalUndoTest, ClosingDeletesWhatTheUndoHeld) {
  ClearSites();
  AddSite("a.example", true);
  Open(kStorage);
  SelectRows(kStorage.tree_view, {0});
  Remove(kStorage);
  ASSERT_NE(BarText(kStorage.dialog), "");
  context_->settings_manager->WaitForHeldRemovals();
  EXPECT_FALSE(NothingHeld());
  const std::string own = context_->settings_manager->Holding().own_path();
  end_panel(context_);
  EXPECT_FALSE(gtk_widget_get_visible(Widget(kStorage.dialog)));
  EXPECT_FALSE(gtk_widget_get_visible(context_->main_dialog));
  // The panel's own holding folder is gone with it.
  EXPECT_FALSE(PathExists(own));
}

}  // namespace
