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

  // The message's labels' texts, in order.
  static std::vector<std::string> Labels(GtkMessageDialog* message) {
    std::vector<std::string> texts;
    for (int i = 0; GtkLabel* label = LabelAt(message, i); ++i) {
      texts.push_back(gtk_label_get_text(label));
    }
    return texts;
  }

  // The visible label `index` of the message's text area, or null.
  static GtkLabel* LabelAt(GtkMessageDialog* message, int index) {
    GtkLabel* found = nullptr;
    GList* children =
        gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(message)));
    for (GList* it = children; it != nullptr && found == nullptr; it = it->next) {
      if (GTK_IS_LABEL(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)) && index-- == 0) {
        found = GTK_LABEL(it->data);
      }
    }
    g_list_free(children);
    return found;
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
  // Neither is a text ever read as markup.
  show_message_window(GTK_WINDOW(parent_), {GTK_MESSAGE_ERROR, "t", "<b>a</b> & b", "<i>", false});
  const std::vector<GtkMessageDialog*> messages = test_support::VisibleMessages();
  ASSERT_EQ(messages.size(), 2u);
  GtkMessageDialog* second = messages.front() == message ? messages.back() : messages.front();
  EXPECT_EQ(Labels(second), (std::vector<std::string>{"<b>a</b> & b", "<i>"}));
}

// The alert layout: the primary text in bold and larger, the explanation
// below it, and the title as the window's accessible name, also for a
// window without a secondary text (the toolkit itself bolds the primary
// text only when there is one).
TEST_F(MessageWindowTest, ShowsTheAlertLayoutNamedByItsTitle) {
  const struct {
    GtkMessageType kind;
    const char* detail;
  } cases[] = {{GTK_MESSAGE_ERROR, "Why it failed."}, {GTK_MESSAGE_WARNING, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail != nullptr ? "with a secondary text" : "without one");
    show_message_window(GTK_WINDOW(parent_),
                        {c.kind, "Unable to Do It", "It was not done.", c.detail, false});
    GtkMessageDialog* message = TheMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(message))),
                 "Unable to Do It");
    GtkLabel* primary = LabelAt(message, 0);
    ASSERT_NE(primary, nullptr);
    EXPECT_STREQ(gtk_label_get_text(primary), "It was not done.");
    gtk_widget_realize(GTK_WIDGET(primary));
    PangoLayout* layout = gtk_label_get_layout(primary);
    PangoAttrIterator* it = pango_attr_list_get_iterator(pango_layout_get_attributes(layout));
    const PangoAttribute* weight = pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT);
    const PangoAttribute* scale = pango_attr_iterator_get(it, PANGO_ATTR_SCALE);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(reinterpret_cast<const PangoAttrInt*>(weight)->value, PANGO_WEIGHT_BOLD);
    ASSERT_NE(scale, nullptr);
    EXPECT_GT(reinterpret_cast<const PangoAttrFloat*>(scale)->value, 1.0);
    pango_attr_iterator_destroy(it);
    gtk_widget_destroy(GTK_WIDGET(message));
  }
}

// A line that must stay whole (an address) is one selectable line that
// never wraps, whatever its length.
TEST_F(MessageWindowTest, ALineStaysOneSelectableLine) {
  const std::string address = "https://www.velmora.com/go/" + std::string(200, 'x');
  MessageWindow shown = {GTK_MESSAGE_ERROR, "title", "text", "detail", false};
  shown.line = address.c_str();
  show_message_window(GTK_WINDOW(parent_), shown);
  GtkMessageDialog* message = TheMessage();
  ASSERT_NE(message, nullptr);
  GtkEntry* line = nullptr;
  GList* children =
      gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(message)));
  for (GList* it = children; it != nullptr; it = it->next) {
    if (GTK_IS_ENTRY(it->data)) line = GTK_ENTRY(it->data);
  }
  g_list_free(children);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(gtk_entry_get_text(line), address);
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(line)));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(line)));
  // Not stretched to the address: the window stays on the screen.
  GtkRequisition size;
  gtk_widget_size_request(GTK_WIDGET(message), &size);
  EXPECT_LT(size.width, 1000);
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
