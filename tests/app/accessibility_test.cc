// What a screen reader reads in every window of the real panel: the names,
// roles and relations of the widgets, in the language of the process.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/localize.h"
#include "app/refresh.h"
#include "settings/setting_base.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/manager/settings_manager.h"
#include "tests/app/panel_test_support.h"

namespace {

constexpr AtkRelationType kNoRelation = ATK_RELATION_NULL;

// One thing a screen reader must find: in window `window`, the widget
// `widget` has the role `role`, the name of string `name_id` (0: any) and,
// unless `relation` is kNoRelation, that relation to `target`.
struct Expected {
  const char* window;
  const char* widget;
  AtkRole role;
  int32_t name_id;
  AtkRelationType relation;
  const char* target;
};

const Expected kExpected[] = {
    // Links are links, named for what they are about.
    {"velmora_zintar_dialog", "privacy_linkbutton", ATK_ROLE_LINK, 21106, kNoRelation, nullptr},
    {"velmora_zintar_dialog", "private_browsing_linkbutton", ATK_ROLE_LINK, 21302, kNoRelation,
     nullptr},
    {"velmora_zintar_dialog", "p2p_linkbutton", ATK_ROLE_LINK, 97000, kNoRelation, nullptr},
    {"compat_settings_dialog", "compat_linkbutton", ATK_ROLE_LINK, 97001, kNoRelation, nullptr},
    // Each radio button keeps its own text as its name and is labelled by
    // its group's heading too, which is the label of every button of it.
    {"velmora_zintar_dialog", "storage_allow_radiobutton", ATK_ROLE_RADIO_BUTTON, 21004,
     ATK_RELATION_LABELLED_BY, "label12"},
    {"velmora_zintar_dialog", "storage_prompt_radiobutton", ATK_ROLE_RADIO_BUTTON, 21005,
     ATK_RELATION_LABELLED_BY, "label12"},
    {"velmora_zintar_dialog", "storage_block_radiobutton", ATK_ROLE_RADIO_BUTTON, 21006,
     ATK_RELATION_LABELLED_BY, "label12"},
    {"velmora_zintar_dialog", "label12", ATK_ROLE_LABEL, 21001, ATK_RELATION_LABEL_FOR,
     "storage_block_radiobutton"},
    {"velmora_zintar_dialog", "site_privacy_always_ask_rbutton", ATK_ROLE_RADIO_BUTTON, 31002,
     ATK_RELATION_LABELLED_BY, "label1"},
    {"velmora_zintar_dialog", "site_privacy_always_ask_rbutton", ATK_ROLE_RADIO_BUTTON, 31002,
     ATK_RELATION_LABELLED_BY, "label6"},
    {"velmora_zintar_dialog", "site_privacy_always_deny_rbutton", ATK_ROLE_RADIO_BUTTON, 31003,
     ATK_RELATION_LABELLED_BY, "label1"},
    {"velmora_zintar_dialog", "label1", ATK_ROLE_LABEL, 31001, ATK_RELATION_LABEL_FOR,
     "site_privacy_always_ask_rbutton"},
    {"velmora_zintar_dialog", "site_p2p_always_ask_rbutton", ATK_ROLE_RADIO_BUTTON, 41004,
     ATK_RELATION_LABELLED_BY, "p2p_label3"},
    {"velmora_zintar_dialog", "site_p2p_always_deny_rbutton", ATK_ROLE_RADIO_BUTTON, 41005,
     ATK_RELATION_LABELLED_BY, "p2p_label3"},
    {"velmora_zintar_dialog", "p2p_label3", ATK_ROLE_LABEL, 41001, ATK_RELATION_LABEL_FOR,
     "site_p2p_always_deny_rbutton"},
    // The add-site entry is named by its label and described by the lines
    // under it.
    {"new_site_dialog", "new_site_entry", ATK_ROLE_TEXT, 91000, ATK_RELATION_LABELLED_BY,
     "new_site_label1"},
    {"new_site_dialog", "new_site_entry", ATK_ROLE_TEXT, 91000, ATK_RELATION_DESCRIBED_BY,
     "new_site_label2"},
    {"new_site_dialog", "new_site_entry", ATK_ROLE_TEXT, 91000, ATK_RELATION_DESCRIBED_BY,
     "new_site_reason_label"},
    {"new_site_dialog", "new_site_label2", ATK_ROLE_LABEL, 91001, ATK_RELATION_DESCRIPTION_FOR,
     "new_site_entry"},
    {"new_site_dialog", "new_site_permission", ATK_ROLE_COMBO_BOX, 0, ATK_RELATION_LABELLED_BY,
     "new_site_permission_label"},
    // The lists are named after their windows.
    {"storage_by_site_dialog", "site_storage_treeview", ATK_ROLE_TABLE, 61009, kNoRelation,
     nullptr},
    {"cam_and_mic_by_site_dialog", "site_privacy_treeview", ATK_ROLE_TABLE, 61005, kNoRelation,
     nullptr},
    {"p2p_by_site_dialog", "site_p2p_treeview", ATK_ROLE_TABLE, 61007, kNoRelation, nullptr},
    {"compat_settings_dialog", "trusted_locations_treeview", ATK_ROLE_TABLE, 81000, kNoRelation,
     nullptr},
};

const char* const kWindows[] = {
    "velmora_zintar_dialog",  "storage_by_site_dialog", "cam_and_mic_by_site_dialog",
    "p2p_by_site_dialog",     "new_site_dialog",        "deny_all_storage_prompt_dialog",
    "clear_site_data_dialog", "compat_settings_dialog",
};

bool IsRelated(AtkObject* source, AtkRelationType type, AtkObject* target) {
  AtkRelationSet* relations = atk_object_ref_relation_set(source);
  AtkRelation* relation = atk_relation_set_get_relation_by_type(relations, type);
  bool found = false;
  GPtrArray* targets = relation != nullptr ? atk_relation_get_target(relation) : nullptr;
  for (guint i = 0; targets != nullptr && i < targets->len; ++i) {
    if (g_ptr_array_index(targets, i) == target) found = true;
  }
  g_object_unref(relations);
  return found;
}

bool HasName(AtkObject* node) {
  const char* name = atk_object_get_name(node);
  if (name != nullptr && *name != '\0') return true;
  AtkRelationSet* relations = atk_object_ref_relation_set(node);
  const bool labelled = atk_relation_set_contains(relations, ATK_RELATION_LABELLED_BY);
  g_object_unref(relations);
  return labelled;
}

// The roles a user acts on or reads as a whole, which say nothing without
// a name.
bool NeedsName(AtkRole role) {
  for (AtkRole named : {ATK_ROLE_PUSH_BUTTON, ATK_ROLE_RADIO_BUTTON, ATK_ROLE_CHECK_BOX,
                        ATK_ROLE_LINK, ATK_ROLE_TEXT, ATK_ROLE_COMBO_BOX, ATK_ROLE_TABLE,
                        ATK_ROLE_TREE_TABLE, ATK_ROLE_PAGE_TAB, ATK_ROLE_DIALOG}) {
    if (role == named) return true;
  }
  return false;
}

// One line per node below `node` that a screen reader could only call
// "unknown", or that needs a name and has none.
void FindNameless(AtkObject* node, const std::string& where, std::vector<std::string>* found) {
  const AtkRole role = atk_object_get_role(node);
  const std::string here = where + "/" + atk_role_get_name(role);
  if (role == ATK_ROLE_UNKNOWN || role == ATK_ROLE_INVALID) found->push_back(here + " has no role");
  if (NeedsName(role) && !HasName(node)) found->push_back(here + " has no name");
  for (int i = 0; i < atk_object_get_n_accessible_children(node); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(node, i);
    if (child == nullptr) continue;
    FindNameless(child, here, found);
    g_object_unref(child);
  }
}

class AccessibilityTest : public test_support::EmptyStorePanelTest {
 protected:
  void SetUp() override {
    EmptyStorePanelTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Rows in every list, so that their cells are read too.
    context_->settings_manager->AddDomainWithDefaultSettings("www.example.com");
    SASM::SDIVector paths;
    const bool trusted = true;
    const SASM::SettingDataItem entry("/srv/demo", SASM::kSettingsDataTypeBoolean, &trusted);
    paths.addElement(&entry);
    context_->trusted_paths->setVectorValue(&paths);
    for (int page = 0; page < 4; ++page) refresh_page(context_, page);
  }

  AtkObject* Accessible(const char* id) { return gtk_widget_get_accessible(Widget(id)); }

  std::string Text(int32_t string_id) { return localized_text(context_, string_id, ""); }

  // Shows the window as its button would, then lets it be drawn.
  void Show(const char* window) {
    if (Widget(window) != context_->main_dialog) gtk_widget_show(Widget(window));
    test_support::RunPendingEvents();
  }

  // The main window goes with the fixture; the others, one of them modal,
  // must not outlive the test shown.
  void TearDown() override {
    if (context_ != nullptr) {
      for (const char* window : kWindows) {
        if (Widget(window) != context_->main_dialog) gtk_widget_hide(Widget(window));
      }
    }
    EmptyStorePanelTest::TearDown();
  }
};

TEST_F(AccessibilityTest, RunsInTheLanguageAskedFor) {
  // The Russian run must not quietly fall back to English.
  const char* locale = getenv("LC_ALL");
  if (locale != nullptr && std::string(locale).rfind("ru", 0) == 0) {
    EXPECT_NE(Text(21000), "Storage");
  }
}

TEST_F(AccessibilityTest, EveryWindowNamesRolesAndRelations) {
  for (const Expected& expected : kExpected) {
    Show(expected.window);
    SCOPED_TRACE(std::string(expected.window) + " " + expected.widget);
    AtkObject* accessible = Accessible(expected.widget);
    EXPECT_EQ(atk_role_get_name(atk_object_get_role(accessible)),
              std::string(atk_role_get_name(expected.role)));
    if (expected.name_id != 0) {
      const char* name = atk_object_get_name(accessible);
      EXPECT_EQ(name != nullptr ? name : "(none)", Text(expected.name_id));
    }
    if (expected.relation != kNoRelation) {
      EXPECT_TRUE(IsRelated(accessible, expected.relation, Accessible(expected.target)))
          << "no " << atk_relation_type_get_name(expected.relation) << " " << expected.target;
    }
  }
}

TEST_F(AccessibilityTest, NoWindowHasAnUnknownOrNamelessNode) {
  std::vector<std::string> found;
  for (const char* window : kWindows) {
    Show(window);
    FindNameless(Accessible(window), window, &found);
  }
  std::string all;
  for (const std::string& line : found) all += line + "\n";
  EXPECT_TRUE(found.empty()) << all;
}

TEST_F(AccessibilityTest, TheInPlaceLocationEditorIsNamed) {
  gtk_button_clicked(GTK_BUTTON(Widget("compat_settings_button")));
  test_support::RunPendingEvents();
  GtkTreeView* view = GTK_TREE_VIEW(Widget("trusted_locations_treeview"));
  GtkTreePath* first = gtk_tree_path_new_first();
  gtk_tree_view_set_cursor(view, first, gtk_tree_view_get_column(view, 0), TRUE);
  gtk_tree_path_free(first);
  GtkWidget* editor = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(view));
  for (GList* it = children; it != nullptr; it = it->next) {
    if (GTK_IS_CELL_EDITABLE(it->data)) editor = GTK_WIDGET(it->data);
  }
  g_list_free(children);
  ASSERT_NE(editor, nullptr) << "the cell did not open";
  const char* name = atk_object_get_name(gtk_widget_get_accessible(editor));
  EXPECT_EQ(name != nullptr ? name : "(none)", Text(97002));
  g_object_set(editor, "editing-canceled", TRUE, nullptr);
  gtk_cell_editable_editing_done(GTK_CELL_EDITABLE(editor));
  gtk_cell_editable_remove_widget(GTK_CELL_EDITABLE(editor));
}

TEST_F(AccessibilityTest, TheTrustedLocationsDialogOpensOnItsList) {
  GtkWindow* dialog = GTK_WINDOW(Widget("compat_settings_dialog"));
  // Again after it was closed with the focus elsewhere.
  for (const char* left_on : {"compat_linkbutton", "compat_closebutton"}) {
    gtk_button_clicked(GTK_BUTTON(Widget("compat_settings_button")));
    test_support::RunPendingEvents();
    EXPECT_EQ(gtk_window_get_focus(dialog), Widget("trusted_locations_treeview"))
        << "before " << left_on;
    gtk_window_set_focus(dialog, Widget(left_on));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    test_support::RunPendingEvents();
  }
}

}  // namespace
