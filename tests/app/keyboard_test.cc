// The panel from the keyboard: the trusted locations' choosers, and Escape
// in the main window and the per-site dialogs.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "settings/setting_base.h"
#include "store/core/pointer_vector.h"
#include "store/manager/settings_manager.h"
#include "tests/app/panel_test_support.h"
#include "tests/editors/modal_answer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

using test_support::RunPendingEvents;

// The window as if the user had switched to it, whether or not a window
// manager gave it the focus: its focus widget has the keyboard.
void GiveKeyboardFocus(GtkWidget* window) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->focus_change.in = TRUE;
  gtk_widget_send_focus_change(window, event);
  gdk_event_free(event);
}

// The visible text entry that has the focus of `window`, or null.
GtkEntry* FocusedEntry(GtkWindow* window) {
  GtkWidget* focus = gtk_window_get_focus(window);
  return focus != nullptr && GTK_IS_ENTRY(focus) && gtk_widget_get_visible(focus) ? GTK_ENTRY(focus)
                                                                                  : nullptr;
}

// How many pop-up windows (menus, drop-down lists, a list's search box)
// are shown now.
// Runs the main loop until `condition` holds, for at most a few seconds.
bool SettlesTo(const std::function<bool()>& condition) {
  return test_support::WaitUntil(
      [&condition] {
        RunPendingEvents();
        return condition();
      },
      std::chrono::seconds(5));
}

int VisiblePopUps() {
  int count = 0;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it != nullptr; it = it->next) {
    GtkWindow* window = GTK_WINDOW(it->data);
    GtkWindowType type = GTK_WINDOW_TOPLEVEL;
    g_object_get(window, "type", &type, nullptr);
    if (type == GTK_WINDOW_POPUP && gtk_widget_get_visible(GTK_WIDGET(window))) ++count;
  }
  g_list_free(toplevels);
  return count;
}

class KeyboardTest : public test_support::EmptyStorePanelTest {
 protected:
  void SetUp() override {
    EmptyStorePanelTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SASM::SDIVector none;
    context_->trusted_paths->setVectorValue(&none);
  }

  // Lets `act` run inside a main loop, which it may end by closing the
  // main window; the loop ends after it in any case.
  void InMainLoop(std::function<void()> act) {
    g_idle_add(
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          // Still running when the main window stayed open.
          if (gtk_main_level() > 0) gtk_main_quit();
          return FALSE;
        },
        &act);
    gtk_main();
  }

  bool Visible(const char* id) { return gtk_widget_get_visible(Widget(id)); }
};

struct ChooserCase {
  const char* button_id;
  bool folder;  // a folder is typed, else a file
};

const ChooserCase kChoosers[] = {
    {"add_trusted_location_button", true},
    {"add_trusted_file_button", false},
};

// Each chooser opens in the home folder, and a path typed into the
// location field (Ctrl+L) is the one added.
TEST_F(KeyboardTest, ChoosersStartAtHomeAndTakeATypedPath) {
  test_support::TempDir elsewhere;
  const std::string folder = elsewhere.path() + "/typed folder";
  const std::string file = elsewhere.path() + "/typed.bin";
  test_support::MakeDirs(folder);
  test_support::WriteFile(file, std::string());
  gtk_button_clicked(GTK_BUTTON(Widget("compat_settings_button")));
  std::vector<std::string> added;
  for (const ChooserCase& chooser : kChoosers) {
    SCOPED_TRACE(chooser.button_id);
    const std::string typed = chooser.folder ? folder : file;
    std::string start_folder;
    int polls = 0;
    // First the folder it opened in; then Ctrl+L until the location field
    // has the focus (it toggles the field where the last chooser left it
    // shown), and the path typed into it; then Open. A chooser that never
    // shows the field is cancelled.
    test_support::ModalAnswer answer(
        GTK_TYPE_FILE_CHOOSER_DIALOG, GTK_RESPONSE_ACCEPT, [&](GtkDialog* dialog) {
          ++polls;
          // The chooser tells its folder once it has looked the folder up.
          if (start_folder.empty()) {
            gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
            if (current != nullptr) start_folder = current;
            g_free(current);
            if (start_folder.empty()) {
              if (polls > 200) gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
              return false;
            }
          }
          // The chooser may reset the field while its folder loads: the
          // path must still be there a poll after it was typed.
          GtkEntry* location = FocusedEntry(GTK_WINDOW(dialog));
          if (location != nullptr) {
            if (typed == gtk_entry_get_text(location)) return true;
            gtk_entry_set_text(location, typed.c_str());
            return false;
          }
          if (polls > 200) {
            gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
          } else {
            test_support::PressKey(GTK_WIDGET(dialog), GDK_KEY_l, GDK_CONTROL_MASK);
          }
          return false;
        });
    gtk_button_clicked(GTK_BUTTON(Widget(chooser.button_id)));
    EXPECT_EQ(start_folder, test_support::PanelHome());
    ASSERT_TRUE(answer.answered()) << "no chooser with a location field";
    added.push_back(typed);
    EXPECT_EQ(TextColumn("trusted_locations", kTrustedPath), added);
  }
}

// Escape closes the main window as its Close button does.
TEST_F(KeyboardTest, EscapeClosesTheMainWindow) {
  InMainLoop([this] {
    test_support::PressKey(context_->main_dialog, GDK_KEY_Escape, GdkModifierType(0));
  });
  EXPECT_EQ(context_->main_dialog, nullptr);
}

// Escape first closes an open pop-up: the main window stays open.
TEST_F(KeyboardTest, EscapeClosesAPopUpMenuBeforeTheMainWindow) {
  GtkWidget* link = Widget("privacy_linkbutton");
  gboolean shown = FALSE;
  // The link's own menu, as Shift+F10 opens it.
  g_signal_emit_by_name(link, "popup-menu", &shown);
  RunPendingEvents();
  GList* menus = gtk_menu_get_for_attach_widget(link);
  ASSERT_NE(menus, nullptr) << "the link has no menu";
  ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(menus->data)));
  InMainLoop([this] {
    test_support::PressKey(context_->main_dialog, GDK_KEY_Escape, GdkModifierType(0));
  });
  ASSERT_NE(context_->main_dialog, nullptr) << "Escape closed the window under the menu";
  EXPECT_EQ(VisiblePopUps(), 0);
  InMainLoop([this] {
    test_support::PressKey(context_->main_dialog, GDK_KEY_Escape, GdkModifierType(0));
  });
  EXPECT_EQ(context_->main_dialog, nullptr);
}

// In a per-site dialog Escape ends the list's type-ahead search or closes
// the permission's drop-down first, and closes the dialog only after.
TEST_F(KeyboardTest, EscapeInAPerSiteDialogClosesItsPopUpsFirst) {
  context_->settings_manager->AddDomainWithDefaultSettings("www.example.com");
  refresh_page(context_, 0);
  const std::vector<std::pair<const char*, std::function<void(GtkTreeView*)>>> kPopUps = {
      {"type-ahead search",
       [](GtkTreeView* view) {
         gboolean started = FALSE;
         g_signal_emit_by_name(view, "start-interactive-search", &started);
       }},
      {"drop-down",
       [](GtkTreeView* view) {
         GtkTreePath* first = gtk_tree_path_new_first();
         gtk_tree_view_set_cursor(view, first, gtk_tree_view_get_column(view, 2), TRUE);
         gtk_tree_path_free(first);
         GList* children = gtk_container_get_children(GTK_CONTAINER(view));
         for (GList* it = children; it != nullptr; it = it->next) {
           if (GTK_IS_COMBO_BOX(it->data)) gtk_combo_box_popup(GTK_COMBO_BOX(it->data));
         }
         g_list_free(children);
       }},
  };
  GtkWidget* dialog = Widget("storage_by_site_dialog");
  GtkTreeView* view = GTK_TREE_VIEW(Widget("site_storage_treeview"));
  for (const auto& popup : kPopUps) {
    SCOPED_TRACE(popup.first);
    gtk_button_clicked(GTK_BUTTON(Widget("site_storage_button")));
    RunPendingEvents();
    gtk_window_set_focus(GTK_WINDOW(dialog), GTK_WIDGET(view));
    RunPendingEvents();
    GiveKeyboardFocus(dialog);
    popup.second(view);
    // A pop-up opens, and closes, once the display has answered its grab:
    // on a busy machine that takes more than one turn of the main loop.
    ASSERT_TRUE(SettlesTo([] { return VisiblePopUps() > 0; })) << "it did not open";
    test_support::PressKey(dialog, GDK_KEY_Escape, GdkModifierType(0));
    EXPECT_TRUE(SettlesTo([] { return VisiblePopUps() == 0; }));
    EXPECT_TRUE(Visible("storage_by_site_dialog")) << "closed with the pop-up open";
    test_support::PressKey(dialog, GDK_KEY_Escape, GdkModifierType(0));
    EXPECT_TRUE(SettlesTo([this] { return !Visible("storage_by_site_dialog"); }));
  }
}

}  // namespace
