#include "app/localize.h"

#include <cstring>

#include "app/refresh.h"
#include "strings/string_manager.h"

// The texts of the interface, written once at start-up in this order. The
// fallbacks stand in for a string table that lacks an id; with the table
// we ship, every id has a text in every language.
namespace {

enum Setter { kWindowTitle, kButtonLabel, kLabelText, kColumnTitle, kListStoreText };

struct LocalizedText {
  const char* id;  // object id; for list store texts, the store
  Setter setter;
  int32_t string_id;
  const char* fallback;  // null: leave the object as the definition has it
  const char* tag;       // labels only: markup tag, "b" for the headings
  int row;               // list store texts only; the column is always 0
};

const LocalizedText kLocalizedTexts[] = {
    {"velmora_zintar_dialog", kWindowTitle, 11400, "Velmora Zintar Player Preferences", nullptr, 0},
    {"label12", kLabelText, 21001, "Local Storage Settings", "b", 0},
    {"storage_explanatory_label", kLabelText, 21002,
     "Web sites may try to save information on this computer, such as game progress, high scores, "
     "saved work, history, or preferences.",
     nullptr, 0},
    {"storage_allow_radiobutton", kButtonLabel, 21004,
     "Allow sites to save information on this computer (recommended)", nullptr, 0},
    {"storage_prompt_radiobutton", kButtonLabel, 21005,
     "Prompt before allowing new sites to save information on this computer", nullptr, 0},
    {"storage_block_radiobutton", kButtonLabel, 21006,
     "Block all sites from saving information on this computer", nullptr, 0},
    {"site_storage_button", kButtonLabel, 21007, "Storage Settings by Site…", nullptr, 0},
    {"clear_site_storage_button", kButtonLabel, 11006, "Clear Site Data…", nullptr, 0},
    {"private_browsing_label", kLabelText, 21301, nullptr, nullptr, 0},
    {"private_browsing_linkbutton", kButtonLabel, 21302, nullptr, nullptr, 0},
    {"privacy_linkbutton", kButtonLabel, 21106, "Learn more about privacy", nullptr, 0},
    {"storage_label", kLabelText, 21000, "Storage", nullptr, 0},
    {"label1", kLabelText, 31001, "Camera and Microphone Settings", "b", 0},
    {"label6", kLabelText, 31002,
     "Ask when a site wants to use a camera or microphone (recommended)", nullptr, 0},
    {"label21", kLabelText, 31003, "Block all sites from using a camera or microphone", nullptr, 0},
    {"site_privacy_button", kButtonLabel, 31004, "Camera and Mic Settings by Site…", nullptr, 0},
    {"privacy_label", kLabelText, 31000, "Camera and Mic", nullptr, 0},
    {"p2p_label3", kLabelText, 41001, "Peer-assisted Networking", "b", 0},
    {"p2p_label9", kLabelText, 41002,
     "Peer-assisted networking enables smoother media playback and features, such as chat, that "
     "connect to other computers.  It may use additional bandwidth.",
     nullptr, 0},
    {"p2p_label5", kLabelText, 41004,
     "Ask when a site wants to use peer-assisted networking (recommended)", nullptr, 0},
    {"p2p_label4", kLabelText, 41005, "Block all sites from using peer-assisted networking",
     nullptr, 0},
    {"site_p2p_button", kButtonLabel, 41006, "Peer-assisted Networking Settings by Site…", nullptr,
     0},
    {"playback_label", kLabelText, 41000, "Playback", nullptr, 0},
    {"label14", kLabelText, 51100, "Browsing Data", "b", 0},
    {"label3", kLabelText, 51101,
     "Clear local storage, saved choices, and other data used by content in Zintar Player across "
     "all browsers on this computer.",
     nullptr, 0},
    {"clear_site_data_button", kButtonLabel, 11006, "Clear Site Data…", nullptr, 0},
    {"updates_label4", kLabelText, 51200, "Updates", "b", 0},
    {"updates_label5", kLabelText, 51206,
     "Check for updates to help protect your computer and benefit from new enhancements to Zintar "
     "Player.",
     nullptr, 0},
    {"check_now_button", kButtonLabel, 51205, "Check Now…", nullptr, 0},
    {"label18", kLabelText, 51400, "Developer Tools", "b", 0},
    {"label19", kLabelText, 51401,
     "Configure trusted locations for compatibility with legacy content.", nullptr, 0},
    {"compat_settings_button", kButtonLabel, 51402, "Trusted Locations…", nullptr, 0},
    {"p2p_linkbutton", kButtonLabel, 11011, "Learn more", nullptr, 0},
    {"advanced_label", kLabelText, 51000, "Advanced", nullptr, 0},
    {"cam_and_mic_by_site_dialog", kWindowTitle, 61005, "Camera and Microphone Settings by Site",
     nullptr, 0},
    {"add_site_privacy_setting_button", kButtonLabel, 11005, "Add…", nullptr, 0},
    {"remove_site_privacy_setting_button", kButtonLabel, 11009, "Remove", nullptr, 0},
    {"new_site_label1", kLabelText, 91000, "Web site domain:", nullptr, 0},
    {"new_site_label2", kLabelText, 91001, "Example: www.velmora.com, velmora.com", nullptr, 0},
    {"new_site_add_button", kButtonLabel, 11004, "Add", nullptr, 0},
    {"storage_by_site_dialog", kWindowTitle, 61009, "Local Storage Settings by Site", nullptr, 0},
    {"add_site_storage_setting_button", kButtonLabel, 11005, "Add…", nullptr, 0},
    {"remove_site_storage_setting_button", kButtonLabel, 11009, "Remove", nullptr, 0},
    {"deny_all_storage_prompt_dialog", kWindowTitle, 21100, "Disable Local Storage", nullptr, 0},
    {"deny_all_storage_label", kLabelText, 21101,
     "Blocking all sites from storing information may disable functionality on some web "
     "sites.\n\nThis will also clear local storage settings by site and clear data stored by "
     "previously visited sites, which may include saved work, game progress, login information, or "
     "preferences.",
     nullptr, 0},
    {"deny_all_storage_button2", kButtonLabel, 21100, "Disable Local Storage", nullptr, 0},
    {"clear_site_data_dialog", kWindowTitle, 71000, "Clear Site Data in Zintar Player", nullptr, 0},
    {"clear_site_data_label3", kLabelText, 71001,
     "Clear the following items in all browsers:", nullptr, 0},
    {"clear_site_data_checkbutton", kButtonLabel, 71002,
     "Delete local storage and all site settings", nullptr, 0},
    {"clear_site_data_label1", kLabelText, 71003,
     "Clears local storage, camera and microphone settings, and peer-assisted networking "
     "settings.\n\nClearing local storage may erase saved work, game progress, history, or "
     "preferences.",
     nullptr, 0},
    {"clear_site_data_label5", kLabelText, 71009,
     "To clear all browsing history, also clear history data in your browser.", nullptr, 0},
    {"clear_site_data_button1", kButtonLabel, 11007, "Clear Data", nullptr, 0},
    {"p2p_by_site_dialog", kWindowTitle, 61007, "Peer-assisted Networking Settings by Site",
     nullptr, 0},
    {"add_site_p2p_setting_button", kButtonLabel, 11005, "Add…", nullptr, 0},
    {"remove_site_p2p_setting_button", kButtonLabel, 11009, "Remove", nullptr, 0},
    {"compat_settings_dialog", kWindowTitle, 81000, "Compatibility Settings", nullptr, 0},
    {"compat_label1", kLabelText, 81001,
     "If you have problems using trusted content designed for Zintar Player 7 or earlier, add its "
     "location to use it with compatible security settings.",
     nullptr, 0},
    {"compat_linkbutton", kButtonLabel, 11011, "Learn more", nullptr, 0},
    {"add_trusted_location_button", kButtonLabel, 11013, "Add Folder…", nullptr, 0},
    {"add_trusted_file_button", kButtonLabel, 11012, "Add File…", nullptr, 0},
    {"remove_trusted_location_button", kButtonLabel, 11009, "Remove", nullptr, 0},
    {"site_privacy_site_column", kColumnTitle, 61000, "Site", nullptr, 0},
    {"site_privacy_cam_and_mic_column", kColumnTitle, 61001, "Camera and Mic Access", nullptr, 0},
    {"site_storage_site_column", kColumnTitle, 61000, "Website", nullptr, 0},
    {"site_storage_used_column", kColumnTitle, 61004, "Used", nullptr, 0},
    {"site_storage_permission_column", kColumnTitle, 61003, "Storage Permission", nullptr, 0},
    {"site_p2p_site_column", kColumnTitle, 61000, "Website", nullptr, 0},
    {"site_p2p_permission_column", kColumnTitle, 61002, "Permission", nullptr, 0},
    {"trusted_location_column", kColumnTitle, 81003, "Filesystem location", nullptr, 0},
    {"permission_settings", kListStoreText, 11100, nullptr, nullptr, 0},
    {"permission_settings", kListStoreText, 11101, nullptr, nullptr, 1},
    {"permission_settings", kListStoreText, 11102, nullptr, nullptr, 2},
};

// The lists, named for screen readers after the dialog that holds them; the
// definition can name them only in English.
const struct {
  const char* view_id;
  int32_t string_id;
} kListNames[] = {
    {"site_storage_treeview", 61009},
    {"site_privacy_treeview", 61005},
    {"site_p2p_treeview", 61007},
    {"trusted_locations_treeview", 81000},
};

// Link buttons are links to a screen reader. One whose text alone ("Learn
// More") does not say what it is about gets a name that does.
const struct {
  const char* id;
  int32_t name_string_id;  // 0: named by its text
  const char* fallback;
} kLinks[] = {
    {"privacy_linkbutton", 0, nullptr},
    {"private_browsing_linkbutton", 0, nullptr},
    {"p2p_linkbutton", 97000, "Learn more about peer-assisted networking"},
    {"compat_linkbutton", 97001, "Learn more about trusted locations"},
};

// Each radio group is labelled by the heading above it, as a screen reader
// reads the group's name.
const struct {
  const char* heading_id;
  const char* button_ids[3];  // null after the last
} kRadioGroups[] = {
    {"label12",
     {"storage_allow_radiobutton", "storage_prompt_radiobutton", "storage_block_radiobutton"}},
    {"label1", {"site_privacy_always_ask_rbutton", "site_privacy_always_deny_rbutton", nullptr}},
    {"p2p_label3", {"site_p2p_always_ask_rbutton", "site_p2p_always_deny_rbutton", nullptr}},
};

// The field a list opens to edit a cell in place is named for what it
// edits; the toolkit makes a new one each time.
const struct {
  const char* renderer_id;
  int32_t name_string_id;
  const char* fallback;
} kCellEditors[] = {
    {"trusted_location", 97002, "Location"},
};

void NameCellEditor(GtkCellRenderer* renderer, GtkCellEditable* editable, gchar* /*path*/,
                    gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  for (const auto& editor : kCellEditors) {
    if (GTK_IS_WIDGET(editable) &&
        G_OBJECT(renderer) == gtk_builder_get_object(context->builder, editor.renderer_id)) {
      atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(editable)),
                          localized_text(context, editor.name_string_id, editor.fallback));
    }
  }
}

AtkObject* AccessibleOf(_GnomeVZCapplet* context, const char* id) {
  GtkWidget* widget = get_widget(context->builder, id);
  return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
}

// `source` relates to `target` as `type` says, and `target` to `source` the
// other way round.
void Relate(AtkObject* source, AtkRelationType type, AtkObject* target, AtkRelationType reverse) {
  if (source == nullptr || target == nullptr) return;
  atk_object_add_relationship(source, type, target);
  atk_object_add_relationship(target, reverse, source);
}

// The label a button shows as its text, if any.
GtkWidget* OwnLabel(GtkWidget* button) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(button));
  return child != nullptr && GTK_IS_LABEL(child) ? child : nullptr;
}

// Names, roles and relations that the widgets' texts do not give a screen
// reader by themselves; after the texts, which some of them repeat.
void DescribeForScreenReaders(_GnomeVZCapplet* context) {
  for (const auto& link : kLinks) {
    AtkObject* accessible = AccessibleOf(context, link.id);
    if (accessible == nullptr) continue;
    atk_object_set_role(accessible, ATK_ROLE_LINK);
    if (link.name_string_id != 0) {
      atk_object_set_name(accessible, localized_text(context, link.name_string_id, link.fallback));
    }
  }
  for (const auto& group : kRadioGroups) {
    AtkObject* heading = AccessibleOf(context, group.heading_id);
    for (const char* button_id : group.button_ids) {
      GtkWidget* button = button_id != nullptr ? get_widget(context->builder, button_id) : nullptr;
      if (button == nullptr || heading == nullptr) continue;
      AtkObject* accessible = gtk_widget_get_accessible(button);
      // The button's own text first: a relation given here stands in for
      // the one the toolkit would have made from it.
      if (GtkWidget* label = OwnLabel(button)) {
        Relate(accessible, ATK_RELATION_LABELLED_BY, gtk_widget_get_accessible(label),
               ATK_RELATION_LABEL_FOR);
      }
      Relate(accessible, ATK_RELATION_LABELLED_BY, heading, ATK_RELATION_LABEL_FOR);
      // The toolkit's module makes the group's membership on the first
      // query, replacing one that is there, and warns when there is none
      // to replace.
      atk_object_add_relationship(accessible, ATK_RELATION_MEMBER_OF, accessible);
    }
  }
  // The add-site entry is named by its label, and the example and the
  // reason a text was refused, both under it, describe it.
  AtkObject* entry = AccessibleOf(context, "new_site_entry");
  GtkWidget* entry_label = get_widget(context->builder, "new_site_label1");
  if (entry != nullptr && entry_label != nullptr) {
    atk_object_set_name(entry, gtk_label_get_text(GTK_LABEL(entry_label)));
    for (const char* line : {"new_site_label2", "new_site_reason_label"}) {
      Relate(entry, ATK_RELATION_DESCRIBED_BY, AccessibleOf(context, line),
             ATK_RELATION_DESCRIPTION_FOR);
    }
  }
  for (const auto& editor : kCellEditors) {
    GObject* renderer = gtk_builder_get_object(context->builder, editor.renderer_id);
    if (renderer != nullptr) {
      g_signal_connect(renderer, "editing-started", G_CALLBACK(NameCellEditor), context);
    }
  }
  // The struts that hold the site lists' widths show nothing.
  for (const char* id :
       {"site_storage_min_width", "site_privacy_min_width", "site_p2p_min_width"}) {
    AtkObject* strut = AccessibleOf(context, id);
    if (strut != nullptr) atk_object_set_role(strut, ATK_ROLE_FILLER);
  }
}

}  // namespace

const char* localization_fallback(const char* id) {
  for (const LocalizedText& entry : kLocalizedTexts) {
    if (strcmp(entry.id, id) == 0) return entry.fallback;
  }
  return nullptr;
}

void localize_ui(_GnomeVZCapplet* context) {
  for (const LocalizedText& entry : kLocalizedTexts) {
    switch (entry.setter) {
      case kWindowTitle:
        set_window_title(context, entry.id, entry.string_id, entry.fallback);
        break;
      case kButtonLabel:
        set_button_label(context, entry.id, entry.string_id, entry.fallback);
        break;
      case kLabelText:
        set_label_text(context, entry.id, entry.string_id, entry.fallback, entry.tag);
        break;
      case kColumnTitle:
        set_column_title(context, entry.id, entry.string_id, entry.fallback);
        break;
      case kListStoreText:
        // The only list with texts of its own is "permission_settings".
        set_list_store_text(context, entry.id, kChoiceLabel, entry.row, entry.string_id);
        break;
    }
  }
  for (const auto& list : kListNames) {
    GtkWidget* view = get_widget(context->builder, list.view_id);
    const char* name = context->string_manager->GetString(list.string_id);
    if (view != nullptr && name != nullptr) {
      atk_object_set_name(gtk_widget_get_accessible(view), name);
    }
  }
  DescribeForScreenReaders(context);
}
