// The handlers the embedded definition connects, object by object, and the
// handler list the build checks the program's exports against.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "tests/app/ui_test_support.h"

namespace {

using test_support::EmbeddedDefinition;
using test_support::ObjectId;

// (object id, signal, handler)
using Connection = std::tuple<std::string, std::string, std::string>;

// Compares the signal connections written in the embedded definition with a table kept by hand,
// and that table with the handler names the build lists. The builder calls RecordConnection for
// each connection, which stores it in the set passed through data; it connects nothing, so no
// handler has to exist in the test. ExpectedConnections builds the table afresh for both tests. A
// new handler of the program must therefore appear in the definition, the table and the build's
// list alike, or a test fails.
void RecordConnection(GtkBuilder*, GObject* object, const gchar* signal, const gchar* handler,
                      GObject*, GConnectFlags, gpointer data) {
  static_cast<std::set<Connection>*>(data)->emplace(ObjectId(object), signal, handler);
}

// Being a set, the table has no order, and an entry written twice counts once. An object may have
// several entries, as site_storage_treeview does, and a handler may serve several objects, as
// on_clear_site_storage_button_clicked does for two buttons.
std::set<Connection> ExpectedConnections() {
  // Signal names are matched as text: "cursor-changed" would not equal "cursor_changed" here,
  // although GObject itself takes both spellings.
  std::set<Connection> expected = {
      {"velmora_zintar_dialog", "response", "dialog_button_cb"},
      {"velmora_zintar_notebook", "switch_page", "on_velmora_zintar_notebook_switch_page"},
      {"storage_allow_radiobutton", "toggled", "on_storage_allow_radiobutton_toggled"},
      {"storage_prompt_radiobutton", "toggled", "on_storage_prompt_radiobutton_toggled"},
      {"storage_block_radiobutton", "toggled", "on_storage_block_radiobutton_toggled"},
      {"site_privacy_always_deny_rbutton", "toggled",
       "on_site_privacy_always_deny_rbutton_toggled"},
      {"site_p2p_always_deny_rbutton", "toggled", "on_site_p2p_always_deny_rbutton_toggled"},
      {"site_storage_button", "clicked", "on_site_storage_button_clicked"},
      {"site_privacy_button", "clicked", "on_site_privacy_button_clicked"},
      {"site_p2p_button", "clicked", "on_site_p2p_button_clicked"},
      {"site_storage_treeview", "cursor_changed", "on_site_storage_treeview_cursor_changed"},
      {"site_privacy_treeview", "cursor_changed", "on_site_privacy_treeview_cursor_changed"},
      {"site_p2p_treeview", "cursor_changed", "on_site_p2p_treeview_cursor_changed"},
      {"cellrenderer_storage_permission_settings_combo", "changed",
       "on_site_storage_choice_changed"},
      {"site_privacy_permission_settings_combo", "changed", "on_site_privacy_changed"},
      {"cellrenderer_p2p_permission_settings_combo", "changed", "on_site_p2p_perm_changed"},
      {"add_site_storage_setting_button", "clicked", "on_add_site_storage_setting_button_clicked"},
      {"add_site_privacy_setting_button", "clicked", "on_add_site_privacy_setting_button_clicked"},
      {"add_site_p2p_setting_button", "clicked", "on_add_site_p2p_setting_button_clicked"},
      {"remove_site_storage_setting_button", "clicked",
       "on_remove_site_storage_setting_button_clicked"},
      {"remove_site_privacy_setting_button", "clicked",
       "on_remove_site_privacy_setting_button_clicked"},
      {"remove_site_p2p_setting_button", "clicked", "on_remove_site_p2p_setting_button_clicked"},
      {"new_site_entry", "changed", "on_new_site_entry_changed"},
      {"new_site_add_button", "clicked", "on_new_site_add_button_clicked"},
      {"compat_settings_button", "clicked", "on_compat_settings_button_clicked"},
      {"trusted_locations_treeview", "cursor_changed",
       "on_trusted_locations_treeview_cursor_changed"},
      {"trusted_location", "edited", "on_trusted_location_edited"},
      {"add_trusted_location_button", "clicked", "on_add_trusted_location_button_clicked"},
      {"add_trusted_file_button", "clicked", "on_add_trusted_file_button_clicked"},
      {"remove_trusted_location_button", "clicked", "on_remove_trusted_location_button_clicked"},
      {"clear_site_storage_button", "clicked", "on_clear_site_storage_button_clicked"},
      {"clear_site_data_button", "clicked", "on_clear_site_storage_button_clicked"},
      {"clear_site_data_checkbutton", "toggled", "on_clear_site_data_checkbutton_toggled"},
      {"check_now_button", "clicked", "on_check_now_button_clicked"},
      {"site_storage_treeview", "key_press_event", "on_site_list_key_press_event"},
      {"site_privacy_treeview", "key_press_event", "on_site_list_key_press_event"},
      {"site_p2p_treeview", "key_press_event", "on_site_list_key_press_event"},
      {"trusted_locations_treeview", "key_press_event", "on_trusted_locations_key_press_event"},
      {"cellrenderer_storage_permission_settings_combo", "editing_started",
       "on_site_permission_editing_started"},
      {"site_privacy_permission_settings_combo", "editing_started",
       "on_site_permission_editing_started"},
      {"cellrenderer_p2p_permission_settings_combo", "editing_started",
       "on_site_permission_editing_started"},
  };
  // These dialogs get two entries each. gtk_widget_hide_on_delete hides the window and stops GTK's
  // default of destroying it on close, so the same object can be shown again. The main dialog is
  // left out because the table expects only a response handler for it.
  for (const char* dialog :
       {"storage_by_site_dialog", "cam_and_mic_by_site_dialog", "p2p_by_site_dialog",
        "new_site_dialog", "deny_all_storage_prompt_dialog", "clear_site_data_dialog",
        "compat_settings_dialog"}) {
    expected.emplace(dialog, "response", "dialog_button_cb");
    expected.emplace(dialog, "delete_event", "gtk_widget_hide_on_delete");
  }
  // The wrapping labels that the dialog tests list, except deny_all_storage_label, which wraps but
  // is expected to have no such handler.
  for (const char* label : {"storage_explanatory_label", "private_browsing_label", "p2p_label9",
                            "label3", "updates_label5", "label19", "clear_site_data_label3",
                            "clear_site_data_label1", "clear_site_data_label5", "compat_label1"}) {
    expected.emplace(label, "size_allocate", "wrapped_label_size_allocate_fix");
  }
  return expected;
}

TEST_F(EmbeddedDefinition, ConnectsExactlyTheHandlersOfEachObject) {
  std::set<Connection> connected;
  gtk_builder_connect_signals_full(builder_, RecordConnection, &connected);
  const std::set<Connection> expected = ExpectedConnections();
  // Two passes rather than one comparison of the sets, so that each odd entry gets its own
  // message. A handler renamed in the definition is reported twice: the old name as missing here,
  // the new one as unexpected below.
  for (const Connection& connection : expected) {
    EXPECT_EQ(connected.count(connection), 1u)
        << "missing: " << std::get<0>(connection) << " " << std::get<1>(connection) << " -> "
        << std::get<2>(connection);
  }
  // Without this pass, a connection added to the definition alone would go unnoticed.
  for (const Connection& connection : connected) {
    EXPECT_EQ(expected.count(connection), 1u)
        << "unexpected: " << std::get<0>(connection) << " " << std::get<1>(connection) << " -> "
        << std::get<2>(connection);
  }
}

TEST_F(EmbeddedDefinition, BuildListsEveryHandlerTheProgramMustExport) {
  // The toolkit exports its own handlers; every other name must come from
  // the program, and the build's list is what its export check reads.
  std::set<std::string> ours;
  // Handlers shared by several objects shrink to one name: on_site_list_key_press_event, connected
  // to three tree views, is inserted once.
  for (const Connection& connection : ExpectedConnections()) {
    const std::string& handler = std::get<2>(connection);
    // Matching at position 0 tests for the prefix, so gtk_widget_hide_on_delete is dropped and
    // dialog_button_cb stays.
    if (handler.rfind("gtk_", 0) != 0) ours.insert(handler);
  }
  std::ifstream file(ZINTAR_UI_HANDLERS_FILE);
  // A file that cannot be opened would read as an empty list; stopping here names its path
  // instead.
  ASSERT_TRUE(file) << ZINTAR_UI_HANDLERS_FILE;
  std::set<std::string> listed;
  for (std::string line; std::getline(file, line);) {
    // Blank lines are skipped, but any other line is taken whole, so a trailing space or a note in
    // the file would count as part of a handler name.
    if (!line.empty()) listed.insert(line);
  }
  // Works in both directions: a handler absent from the list fails, and so does a name left in it
  // after its last connection is gone.
  EXPECT_EQ(listed, ours);
}

}  // namespace
