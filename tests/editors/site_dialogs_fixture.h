// What the tests of the per-site dialogs and of the add-site dialog share:
// the widgets of each per-site dialog, and a fixture that opens them and
// fills the add-site dialog as the user does.
#ifndef ZINTAR_TESTS_EDITORS_SITE_DIALOGS_FIXTURE_H_
#define ZINTAR_TESTS_EDITORS_SITE_DIALOGS_FIXTURE_H_

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "app/refresh.h"
#include "settings/permission_setting.h"
#include "store/manager/store_layout.h"
#include "tests/editors/editor_test.h"

namespace test_support {

constexpr int kBlock = PermissionSetting::kSettingsPermissionBlock;
constexpr int kAsk = PermissionSetting::kSettingsPermissionAsk;
constexpr int kAllow = PermissionSetting::kSettingsPermissionAllow;

inline const char* const kMasterName = SASM::layout::kMasterDomainName;

// The widgets of one per-site dialog.
struct Kind {
  const char* name;
  int page;
  const char* open_button;
  const char* dialog;
  const char* tree_view;
  const char* list;
  int state_column;  // of the list
  const char* renderer;
  const char* add_button;
  const char* remove_button;
};

inline const Kind kStorage = {"storage",
                              0,
                              "site_storage_button",
                              "storage_by_site_dialog",
                              "site_storage_treeview",
                              "site_storage_list",
                              kStorageState,
                              "cellrenderer_storage_permission_settings_combo",
                              "add_site_storage_setting_button",
                              "remove_site_storage_setting_button"};
inline const Kind kCameraAndMic = {"camera and microphone",
                                   1,
                                   "site_privacy_button",
                                   "cam_and_mic_by_site_dialog",
                                   "site_privacy_treeview",
                                   "site_privacy_list",
                                   kPermissionState,
                                   "site_privacy_permission_settings_combo",
                                   "add_site_privacy_setting_button",
                                   "remove_site_privacy_setting_button"};
inline const Kind kPeerAssisted = {"peer-assisted networking",
                                   2,
                                   "site_p2p_button",
                                   "p2p_by_site_dialog",
                                   "site_p2p_treeview",
                                   "site_p2p_list",
                                   kPermissionState,
                                   "cellrenderer_p2p_permission_settings_combo",
                                   "add_site_p2p_setting_button",
                                   "remove_site_p2p_setting_button"};
inline const Kind* const kKinds[] = {&kStorage, &kCameraAndMic, &kPeerAssisted};

// What a site's file holds after its permission of `kind` became `state`,
// from the defaults.
inline SiteValues AfterChange(const Kind& kind, int state) {
  if (&kind == &kStorage) return Site().Limit(state == kBlock ? -1.0 : state == kAsk ? 0.0 : 100.0);
  if (&kind == &kCameraAndMic) return Site().Camera(state);
  return Site().PeerAssisted(state);
}

class SiteDialogsTest : public EditorTest {
 protected:
  // Shows the dialog as the user reaches it: its page, then its button.
  // The page is refreshed as a switch to it would, for the sites the test
  // put into the store directly.
  void Open(const Kind& kind) {
    ShowPage(kind.page);
    refresh_page(context_, kind.page);
    gtk_button_clicked(GTK_BUTTON(Widget(kind.open_button)));
    RunPendingEvents();
  }

  // Opens the add-site dialog from the kind's dialog, picks `state` and
  // types `domain`.
  void FillNewSite(const Kind& kind, int state, const std::string& domain) {
    Open(kind);
    gtk_button_clicked(GTK_BUTTON(Widget(kind.add_button)));
    RunPendingEvents();
    gtk_combo_box_set_active(GTK_COMBO_BOX(Widget("new_site_permission")), state - 1);
    TypeDomain(domain);
  }

  void ClickAdd() {
    gtk_button_clicked(GTK_BUTTON(Widget("new_site_add_button")));
    // What the handler left selected in the entry, read before the events:
    // another program on the display may take the primary selection, and
    // the entry then drops its own.
    selection_start_ = selection_end_ = -1;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(Widget("new_site_entry")), &selection_start_,
                                      &selection_end_);
    RunPendingEvents();
  }

  std::string EntryText() { return gtk_entry_get_text(GTK_ENTRY(Widget("new_site_entry"))); }

  // The reason shown under the entry; empty while none is shown.
  std::string Reason() {
    GtkWidget* label = Widget("new_site_reason_label");
    return gtk_widget_get_visible(label) ? gtk_label_get_text(GTK_LABEL(label)) : "";
  }

  // The dialog stays open with the whole text selected, and says why.
  void ExpectKeptOpenWith(const std::string& text, int32_t reason_id) {
    EXPECT_TRUE(Visible("new_site_dialog"));
    EXPECT_EQ(EntryText(), text);
    EXPECT_EQ(selection_start_, 0);
    EXPECT_EQ(selection_end_, static_cast<gint>(g_utf8_strlen(text.c_str(), -1)));
    EXPECT_EQ(Reason(), Text(reason_id));
    EXPECT_FALSE(Text(reason_id).empty());
    EXPECT_EQ(VisibleMessages().size(), 0u) << "the dialog itself tells why";
  }

  // The entry's selection right after the last ClickAdd.
  gint selection_start_ = -1;
  gint selection_end_ = -1;
};

}  // namespace test_support

#endif  // ZINTAR_TESTS_EDITORS_SITE_DIALOGS_FIXTURE_H_
