#include "app/message_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/panel_test_support.h"

namespace {

class MessageWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::PanelHasDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
    NewParent();
  }
  void TearDown() override {
    if (parent_ != nullptr) gtk_widget_destroy(parent_);
    test_support::RunPendingEvents();
  }

  // Cleared when the window goes.
  void NewParent() {
    parent_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
  }

  // The one message shown now; fails the test when there is not exactly one.
  GtkMessageDialog* TheMessage() {
    const std::vector<GtkMessageDialog*> messages = test_support::VisibleMessages();
    EXPECT_EQ(messages.size(), 1u);
    return messages.empty() ? nullptr : messages.front();
  }

  std::string Property(GtkMessageDialog* message, const char* name) {
    gchar* value = nullptr;
    g_object_get(message, name, &value, nullptr);
    const std::string text = value != nullptr ? value : "(null)";
    g_free(value);
    return text;
  }

  GtkWidget* parent_ = nullptr;
};

// A translation or an address may hold "%": every text is shown as it is.
TEST_F(MessageWindowTest, ShowsItsTextsAsTheyAre) {
  show_message_window(GTK_WINDOW(parent_),
                      {GTK_MESSAGE_ERROR, "100% %s", "%s %d %n%%", "%x%s", false});
  GtkMessageDialog* message = TheMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(message)), "100% %s");
  EXPECT_EQ(Property(message, "text"), "%s %d %n%%");
  EXPECT_EQ(Property(message, "secondary-text"), "%x%s");
  gint kind = -1;
  g_object_get(message, "message-type", &kind, nullptr);
  EXPECT_EQ(kind, GTK_MESSAGE_ERROR);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(message)), GTK_WINDOW(parent_));
  EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(message)));
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(message)));
}

TEST_F(MessageWindowTest, AnyAnswerOrItsParentClosesIt) {
  const struct {
    const char* what;
    gint response;  // 0: the parent is destroyed instead
  } cases[] = {
      {"Close", GTK_RESPONSE_CLOSE},
      {"window closed", GTK_RESPONSE_DELETE_EVENT},
      {"parent destroyed", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (parent_ == nullptr) NewParent();
    show_message_window(GTK_WINDOW(parent_), {GTK_MESSAGE_INFO, nullptr, "text", nullptr, false});
    GtkMessageDialog* message = TheMessage();
    ASSERT_NE(message, nullptr);
    if (c.response != 0) {
      gtk_dialog_response(GTK_DIALOG(message), c.response);
    } else {
      gtk_widget_destroy(parent_);
    }
    test_support::RunPendingEvents();
    EXPECT_TRUE(test_support::VisibleMessages().empty());
  }
}

// The address of a page that could not be opened must be selectable for
// the user to copy it, whatever the toolkit's own default.
TEST_F(MessageWindowTest, SelectableTextsCanBeCopied) {
  show_message_window(GTK_WINDOW(parent_), {GTK_MESSAGE_INFO, "title", "text", "detail", true});
  GtkMessageDialog* message = TheMessage();
  ASSERT_NE(message, nullptr);
  std::vector<std::string> selectable;
  GList* children =
      gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(message)));
  for (GList* it = children; it != nullptr; it = it->next) {
    if (GTK_IS_LABEL(it->data) && gtk_label_get_selectable(GTK_LABEL(it->data))) {
      selectable.push_back(gtk_label_get_text(GTK_LABEL(it->data)));
    }
  }
  g_list_free(children);
  EXPECT_EQ(selectable, (std::vector<std::string>{"text", "detail"}));
}

}  // namespace
