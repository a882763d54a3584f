#include "app/localize.h"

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

class LocalizeTest : public PanelTest {
 protected:
  const char* LabelText(const char* id) { return gtk_label_get_label(GTK_LABEL(Widget(id))); }
};

}  // namespace

TEST_F(LocalizeTest, EnglishTextsAfterStartUp) {
  ASSERT_TRUE(Start());
  EXPECT_STREQ(LabelText("label12"), "<b>Local Storage Settings</b>");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Widget("site_storage_button"))),
               "Local Storage Settings by Site…");
  EXPECT_STREQ(
      gtk_tree_view_column_get_title(GTK_TREE_VIEW_COLUMN(Object("site_storage_used_column"))),
      "Storage Used");
  // The choices of the drop-down, while the lists show the shorter word.
  EXPECT_EQ(TextColumn("permission_settings", 0),
            (std::vector<std::string>{"Block", "Ask me for permission", "Allow"}));
  const struct {
    int state;
    const char* label;
  } labels[] = {{1, "Block"}, {2, "Ask me"}, {3, "Allow"}, {0, "Unknown"}, {4, "Unknown"}};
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

TEST_F(LocalizeTest, MissingIdUsesTheFallbackOrLeavesTheWidget) {
  ASSERT_TRUE(Start());
  constexpr int32_t kNoSuchId = 11003;
  set_button_label(context_, "check_now_button", kNoSuchId, "Check Now…");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Widget("check_now_button"))), "Check Now…");
  set_window_title(context_, "compat_settings_dialog", kNoSuchId, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(Widget("compat_settings_dialog"))),
               "Trusted Location Settings");
  set_list_store_text(context_, "permission_settings", 0, 1, kNoSuchId);
  EXPECT_EQ(TextColumn("permission_settings", 0)[1], "Ask me for permission");
}
