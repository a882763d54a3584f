// The dialogs of the embedded definition: their buttons' responses and the
// window properties that shape them.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "tests/app/ui_test_support.h"

namespace {

using test_support::EmbeddedDefinition;
using test_support::ObjectId;

// Checks the dialogs of the embedded definition by reading their properties. kDialogs holds one
// DialogLayout per dialog, each with its ActionButtons; two tests walk that table, one for the
// window properties and one for the buttons and their responses. The remaining tests look widgets
// up by id to check starting focus, radio groups, link buttons and labels. The fixture makes a new
// builder for each test, so the tests do not depend on their order.
struct ActionButton {
  const char* id;
  int response;
  const char* stock;  // null: a button with a text of its own
};

struct DialogLayout {
  const char* id;
  const char* transient_for;  // null: none
  bool modal;
  bool resizable;
  // Compared only where true; for false the window position is left unchecked.
  bool centred_on_parent;
  bool destroyed_with_parent;
  int default_width;  // -1: none
  // A minimum the window cannot go below, where default_width is only a starting size:
  // clear_site_data_dialog has 600 here, new_site_dialog has 400 there.
  int width_request;  // -1: none
  // The full set, since the number of buttons in the dialog is compared too.
  std::vector<ActionButton> buttons;
  const char* default_button;  // null: none
};

const DialogLayout kDialogs[] = {
    {"velmora_zintar_dialog",
     nullptr,
     false,
     true,
     false,
     false,
     350,
     -1,
     {{"closebutton1", GTK_RESPONSE_CLOSE, GTK_STOCK_CLOSE}},
     nullptr},
    {"storage_by_site_dialog",
     "velmora_zintar_dialog",
     false,
     true,
     true,
     true,
     -1,
     -1,
     {{"storage_closebutton", GTK_RESPONSE_CLOSE, GTK_STOCK_CLOSE}},
     nullptr},
    {"cam_and_mic_by_site_dialog",
     "velmora_zintar_dialog",
     false,
     true,
     true,
     true,
     -1,
     -1,
     {{"cam_mic_closebutton", GTK_RESPONSE_CLOSE, GTK_STOCK_CLOSE}},
     nullptr},
    {"p2p_by_site_dialog",
     "velmora_zintar_dialog",
     false,
     true,
     false,
     false,
     -1,
     -1,
     {{"p2p_by_site_closebutton", GTK_RESPONSE_CLOSE, GTK_STOCK_CLOSE}},
     nullptr},
    // Both buttons give 0: Add runs its handler and the response hides it.
    {"new_site_dialog",
     nullptr,
     false,
     false,
     false,
     false,
     400,
     -1,
     {{"new_site_cancel_button", 0, GTK_STOCK_CANCEL}, {"new_site_add_button", 0, nullptr}},
     "new_site_add_button"},
    {"deny_all_storage_prompt_dialog",
     "velmora_zintar_dialog",
     true,
     false,
     true,
     false,
     -1,
     -1,
     {{"deny_all_storage_button1", GTK_RESPONSE_CANCEL, GTK_STOCK_CANCEL},
      {"deny_all_storage_button2", GTK_RESPONSE_OK, nullptr}},
     "deny_all_storage_button1"},
    {"clear_site_data_dialog",
     "velmora_zintar_dialog",
     false,
     false,
     false,
     false,
     -1,
     600,
     {{"clear_site_data_button2", 0, GTK_STOCK_CANCEL},
      {"clear_site_data_button1", GTK_RESPONSE_OK, nullptr}},
     "clear_site_data_button2"},
    {"compat_settings_dialog",
     "velmora_zintar_dialog",
     false,
     true,
     false,
     false,
     -1,
     -1,
     {{"compat_closebutton", GTK_RESPONSE_CLOSE, GTK_STOCK_CLOSE}},
     nullptr},
};

TEST_F(EmbeddedDefinition, DialogsHaveTheirWindowProperties) {
  for (const DialogLayout& layout : kDialogs) {
    SCOPED_TRACE(layout.id);
    GtkWindow* window = GTK_WINDOW(Object(layout.id));
    GtkWindow* parent = gtk_window_get_transient_for(window);
    // An empty string stands for no parent on both sides, so a parent gained or lost shows up as a
    // readable mismatch of ids.
    EXPECT_EQ(parent ? ObjectId(G_OBJECT(parent)) : "",
              layout.transient_for ? layout.transient_for : "");
    EXPECT_EQ(gtk_window_get_modal(window) != FALSE, layout.modal);
    EXPECT_EQ(gtk_window_get_resizable(window) != FALSE, layout.resizable);
    EXPECT_EQ(gtk_window_get_destroy_with_parent(window) != FALSE, layout.destroyed_with_parent);
    GtkWindowPosition position = GTK_WIN_POS_NONE;
    // GTK has a setter but no getter function for the position, so it is read as a property; the
    // null ends the list of names.
    g_object_get(window, "window-position", &position, nullptr);
    // Every dialog is centred on its parent unless told otherwise.
    if (layout.centred_on_parent) {
      EXPECT_EQ(position, GTK_WIN_POS_CENTER_ON_PARENT);
    }
    int default_width = 0;
    // GTK reports -1 for a width that was not set, the same mark the table uses. The null skips
    // the height.
    gtk_window_get_default_size(window, &default_width, nullptr);
    EXPECT_EQ(default_width, layout.default_width);
    int width_request = 0;
    gtk_widget_get_size_request(GTK_WIDGET(window), &width_request, nullptr);
    EXPECT_EQ(width_request, layout.width_request);
  }
  EXPECT_STREQ(gtk_window_get_icon_name(GTK_WINDOW(Object("velmora_zintar_dialog"))),
               "icon_settings_velmora_zintar");
}

TEST_F(EmbeddedDefinition, DialogButtonsGiveTheirResponses) {
  for (const DialogLayout& layout : kDialogs) {
    SCOPED_TRACE(layout.id);
    GtkDialog* dialog = GTK_DIALOG(Object(layout.id));
    GtkWidget* action_area = gtk_dialog_get_action_area(dialog);
    GList* children = gtk_container_get_children(GTK_CONTAINER(action_area));
    // The count catches buttons the table does not know; the loop below catches listed ones that
    // are missing or sit elsewhere.
    EXPECT_EQ(g_list_length(children), layout.buttons.size());
    // Only the list belongs to the caller; the buttons stay with the dialog.
    g_list_free(children);
    for (const ActionButton& button : layout.buttons) {
      GtkWidget* widget = Widget(button.id);
      // Ends the test at once, since the calls below need a real widget.
      ASSERT_NE(widget, nullptr) << button.id;
      EXPECT_EQ(gtk_widget_get_parent(widget), action_area) << button.id;
      // A widget without a response gives GTK_RESPONSE_NONE, which is -1, so the 0 listed for the
      // new_site_dialog buttons still proves that a response was set.
      EXPECT_EQ(gtk_dialog_get_response_for_widget(dialog, widget), button.response) << button.id;
      EXPECT_EQ(gtk_button_get_use_stock(GTK_BUTTON(widget)) != FALSE, button.stock != nullptr)
          << button.id;
      // A stock button keeps its stock id as its label, so it can be compared with GTK_STOCK_CLOSE
      // itself instead of a translated text.
      if (button.stock) {
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget)), button.stock);
      }
    }
    GtkWidget* default_widget = gtk_window_get_default_widget(GTK_WINDOW(dialog));
    EXPECT_EQ(default_widget ? ObjectId(G_OBJECT(default_widget)) : "",
              layout.default_button ? layout.default_button : "");
  }
}

TEST_F(EmbeddedDefinition, AddSiteDialogStartsInTheEntryAndEnterAdds) {
  // Enter reaches the Add button in three steps: focus starts in the entry, the entry passes Enter
  // on to the window's default widget, and kDialogs names new_site_add_button as that default. If
  // any of the three changes, Enter no longer adds.
  GtkWindow* dialog = GTK_WINDOW(Object("new_site_dialog"));
  EXPECT_EQ(G_OBJECT(gtk_window_get_focus(dialog)), Object("new_site_entry"));
  EXPECT_TRUE(gtk_entry_get_activates_default(GTK_ENTRY(Object("new_site_entry"))));
}

// Enter alone must not destroy: the destructive confirmations open on
// Cancel.
TEST_F(EmbeddedDefinition, DestructiveConfirmationsStartOnCancel) {
  // Both cancel ids are also the default_button of their rows in kDialogs, so focus and default
  // must stay on the same button. Moving one of them means changing both tables.
  const struct {
    const char* dialog;
    const char* cancel;
  } kConfirmations[] = {
      {"deny_all_storage_prompt_dialog", "deny_all_storage_button1"},
      {"clear_site_data_dialog", "clear_site_data_button2"},
  };
  for (const auto& confirmation : kConfirmations) {
    GtkWindow* dialog = GTK_WINDOW(Object(confirmation.dialog));
    EXPECT_EQ(G_OBJECT(gtk_window_get_focus(dialog)), Object(confirmation.cancel))
        << confirmation.dialog;
  }
}

TEST_F(EmbeddedDefinition, RadioGroupsHoldTheirButtons) {
  struct Group {
    std::vector<const char*> buttons;  // the leader first
  };
  const Group kGroups[] = {
      {{"storage_allow_radiobutton", "storage_prompt_radiobutton", "storage_block_radiobutton"}},
      {{"site_privacy_always_ask_rbutton", "site_privacy_always_deny_rbutton"}},
      {{"site_p2p_always_ask_rbutton", "site_p2p_always_deny_rbutton"}},
  };
  for (const Group& group : kGroups) {
    // This list belongs to the group and must not be freed, unlike the container's list of
    // children above.
    GSList* members = gtk_radio_button_get_group(GTK_RADIO_BUTTON(Object(group.buttons[0])));
    // Equal length plus finding every id means the group holds exactly these buttons, in whatever
    // order GTK keeps them. For the storage group that is 3 members with all 3 ids found.
    EXPECT_EQ(g_slist_length(members), group.buttons.size()) << group.buttons[0];
    for (const char* id : group.buttons) {
      EXPECT_NE(g_slist_find(members, Object(id)), nullptr) << id << " in " << group.buttons[0];
    }
  }
  // The leader starts active, as the first button of a group does.
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Object("storage_allow_radiobutton"))));
}

TEST_F(EmbeddedDefinition, LinkButtonsAreFlatAndLeftAligned) {
  for (const char* id : {"privacy_linkbutton", "private_browsing_linkbutton", "p2p_linkbutton",
                         "compat_linkbutton"}) {
    GtkButton* button = GTK_BUTTON(Object(id));
    EXPECT_EQ(gtk_button_get_relief(button), GTK_RELIEF_NONE) << id;
    // Starts at 1, the right edge, so a value that was never filled in cannot pass as 0.
    float xalign = 1;
    gtk_button_get_alignment(button, &xalign, nullptr);
    EXPECT_EQ(xalign, 0) << id;
    EXPECT_NE(gtk_link_button_get_uri(GTK_LINK_BUTTON(button)), nullptr) << id;
  }
}

TEST_F(EmbeddedDefinition, HeadingsAreBoldAndExplanationsWrap) {
  for (const char* id :
       {"label12", "label1", "p2p_label3", "label14", "updates_label4", "label18"}) {
    GtkLabel* label = GTK_LABEL(Object(id));
    EXPECT_TRUE(gtk_label_get_use_markup(label)) << id;
    // Searching backwards from position 0 can match only at the start, so this gives 0 for
    // "<b>Title</b>" and npos for a text with the tag further on. gtk_label_get_label keeps the
    // tags, which gtk_label_get_text would strip.
    EXPECT_EQ(std::string(gtk_label_get_label(label)).rfind("<b>", 0), 0u) << id;
  }
  for (const char* id :
       {"storage_explanatory_label", "private_browsing_label", "p2p_label9", "label3",
        "updates_label5", "label19", "clear_site_data_label3", "clear_site_data_label1",
        "clear_site_data_label5", "compat_label1", "deny_all_storage_label"}) {
    EXPECT_TRUE(gtk_label_get_line_wrap(GTK_LABEL(Object(id)))) << id;
  }
  // Only these two take markup in the texts given to them later.
  EXPECT_TRUE(gtk_label_get_use_markup(GTK_LABEL(Object("storage_explanatory_label"))));
  EXPECT_TRUE(gtk_label_get_use_markup(GTK_LABEL(Object("private_browsing_label"))));
  // Without markup, a "&" or "<" in the text is shown as it stands instead of being parsed.
  EXPECT_FALSE(gtk_label_get_use_markup(GTK_LABEL(Object("p2p_label9"))));
}

}  // namespace
