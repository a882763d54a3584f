#include "app/localize.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "strings/string_manager.h"
#include "tests/app/panel_test_support.h"

using test_support::PanelTest;

namespace {

// The string table in one fixed language, whatever the locale.
class FixedLanguage : public LocalizedStringManager {
 public:
  explicit FixedLanguage(int32_t language) : mLanguage(language) {}
  int32_t GetCurrentSystemLanguageID() override { return mLanguage; }

 private:
  int32_t mLanguage;
};

constexpr int32_t kCzech = 1;
constexpr int32_t kGerman = 2;
constexpr int32_t kJapanese = 6;

class LocalizeTest : public PanelTest {
 protected:
  const char* LabelText(const char* id) { return gtk_label_get_label(GTK_LABEL(Widget(id))); }
  // The key Alt works the button's label with, or GDK_KEY_VoidSymbol.
  guint ButtonKey(const char* id) {
    return gtk_label_get_mnemonic_keyval(GTK_LABEL(gtk_bin_get_child(GTK_BIN(Widget(id)))));
  }
};

}  // namespace

TEST_F(LocalizeTest, EnglishTextsAfterStartUp) {
  ASSERT_TRUE(Start());
  EXPECT_STREQ(LabelText("label12"), "<b>Local Storage Settings</b>");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Widget("site_storage_button"))),
               "Local _Storage Settings by Site…");
  EXPECT_EQ(ButtonKey("site_storage_button"), static_cast<guint>(GDK_KEY_s));
  EXPECT_STREQ(
      gtk_tree_view_column_get_title(GTK_TREE_VIEW_COLUMN(Object("site_storage_used_column"))),
      "Storage Used");
  // The choices of the drop-down say what the lists' column says.
  EXPECT_EQ(TextColumn("permission_settings", 0),
            (std::vector<std::string>{"Block", "Ask me", "Allow"}));
  const struct {
    int state;
    const char* label;
  } labels[] = {
      {1, "Block"}, {2, "Ask me"}, {3, "Allow"}, {0, "Could not be read"}, {4, "Unknown"}};
  for (const auto& c : labels) EXPECT_STREQ(permission_state_label(context_, c.state), c.label);
}

TEST_F(LocalizeTest, BoldHeadingsDropATrailingColon) {
  ASSERT_TRUE(Start());
  FixedLanguage czech(kCzech);
  LocalizedStringManager* own = context_->string_manager;
  context_->string_manager = &czech;
  const std::string heading = czech.GetString(31001);
  ASSERT_EQ(heading.back(), ':');
  const std::string without_colon = heading.substr(0, heading.size() - 1);

  set_label_text(context_, "label1", 31001, nullptr, "b");
  EXPECT_EQ(LabelText("label1"), "<b>" + without_colon + "</b>");
  // Another tag keeps the colon; no tag sets the text as it is.
  set_label_text(context_, "label1", 31001, nullptr, "i");
  EXPECT_EQ(LabelText("label1"), "<i>" + heading + "</i>");
  set_label_text(context_, "label1", 31001, nullptr, nullptr);
  EXPECT_EQ(LabelText("label1"), heading);
  // Every language's state words come from its own table.
  EXPECT_STREQ(permission_state_label(context_, 1), czech.GetString(11100));
  EXPECT_STREQ(permission_state_label(context_, 9), "Unknown");
  context_->string_manager = own;
}

TEST(MnemonicText, MarksTheKeyAndEscapesTheText) {
  const struct {
    const char* text;
    NCPStrings::AccessKey key;
    const char* marked;
  } cases[] = {
      {"Add…", {0, 0}, "_Add…"},
      {"Allow sites", {1, 0}, "A_llow sites"},
      {"Ordner hinzufügen", {7, 0}, "Ordner _hinzufügen"},
      {"Über Ärger", {6, 0}, "Über _Ärger"},  // byte offsets, not characters
      {"a_b c", {2, 0}, "a___b c"},           // "__" shows the text's own "_"
      {"閉じる", {-1, 'C'}, "閉じる(_C)"},
      {"追加…", {-1, 'A'}, "追加(_A)…"},  // the suffix goes before the ellipsis
      {"名前:", {-1, 'N'}, "名前(_N):"},  // and before a closing colon
      {"位置：", {-1, 'L'}, "位置(_L)："},
      {"x_y", {-1, 'Q'}, "x__y(_Q)"},
  };
  for (const auto& c : cases) EXPECT_EQ(mnemonic_text(c.text, c.key), c.marked) << c.text;
}

// The table's key marks the label of each kind of control, and the label
// works its control.
TEST_F(LocalizeTest, AccessKeysWorkTheirControls) {
  ASSERT_TRUE(Start());
  LocalizedStringManager* own = context_->string_manager;
  FixedLanguage japanese(kJapanese);
  context_->string_manager = &japanese;
  set_button_label(context_, "site_storage_button", 21007, nullptr);
  std::string text = japanese.GetString(21007);
  ASSERT_EQ(text.substr(text.size() - 3), "…");
  text.insert(text.size() - 3, "(_S)");
  EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(Widget("site_storage_button"))), text);
  EXPECT_EQ(ButtonKey("site_storage_button"), static_cast<guint>(GDK_KEY_s));

  FixedLanguage german(kGerman);
  context_->string_manager = &german;
  // The label of a radio button works the button; an entry's label keeps
  // the entry it names.
  const struct {
    const char* label;
    int32_t string_id;
    const char* control;
    guint key;
  } labels[] = {
      {"label6", 31002, "site_privacy_always_ask_rbutton", GDK_KEY_n},
      {"new_site_label1", 91000, "new_site_entry", GDK_KEY_w},
      {"new_site_permission_label", 31007, "new_site_permission", GDK_KEY_d},
  };
  for (const auto& c : labels) {
    set_label_text(context_, c.label, c.string_id, nullptr, nullptr);
    GtkLabel* label = GTK_LABEL(Widget(c.label));
    EXPECT_EQ(gtk_label_get_mnemonic_keyval(label), c.key) << c.label;
    EXPECT_EQ(gtk_label_get_mnemonic_widget(label), Widget(c.control)) << c.label;
    EXPECT_EQ(gtk_label_get_text(label), std::string(german.GetString(c.string_id))) << c.label;
  }
  // A text that labels no control gets no key.
  set_label_text(context_, "storage_explanatory_label", 21002, nullptr, nullptr);
  EXPECT_EQ(gtk_label_get_mnemonic_keyval(GTK_LABEL(Widget("storage_explanatory_label"))),
            static_cast<guint>(GDK_KEY_VoidSymbol));
  context_->string_manager = own;
}

TEST_F(LocalizeTest, MissingIdUsesTheFallbackOrLeavesTheWidget) {
  ASSERT_TRUE(Start());
  constexpr int32_t kNoSuchId = 11003;
  set_button_label(context_, "check_now_button", kNoSuchId, "Check Now…");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Widget("check_now_button"))), "Check Now…");
  // A fallback has no key: its "_" is shown as it is.
  set_button_label(context_, "check_now_button", kNoSuchId, "Check_Now");
  EXPECT_FALSE(gtk_button_get_use_underline(GTK_BUTTON(Widget("check_now_button"))));
  EXPECT_EQ(ButtonKey("check_now_button"), static_cast<guint>(GDK_KEY_VoidSymbol));
  set_window_title(context_, "compat_settings_dialog", kNoSuchId, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(Widget("compat_settings_dialog"))),
               "Trusted Location Settings");
  set_list_store_text(context_, "permission_settings", 0, 1, kNoSuchId);
  EXPECT_EQ(TextColumn("permission_settings", 0)[1], "Ask me");
}

// A fallback is a text to show, as the table's English would have it, not
// a description of one.
TEST(LocalizationTable, ExampleFallbackIsTheExampleText) {
  EXPECT_STREQ(localization_fallback("new_site_label2"), "Example: www.velmora.com, velmora.com");
  EXPECT_EQ(localization_fallback("no_such_object"), nullptr);
}
