#ifndef ZINTAR_TESTS_APP_UI_TEST_SUPPORT_H_
#define ZINTAR_TESTS_APP_UI_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "app/ui_definition.h"

namespace test_support {

// True once main has opened a display; tests that need one skip without it.
bool HaveDisplay();

// The id the builder gave an object, for messages and comparisons; cell
// renderers and columns are not buildable and keep it as object data.
inline std::string ObjectId(GObject* object) {
  const char* name = GTK_IS_BUILDABLE(object)
                         ? gtk_buildable_get_name(GTK_BUILDABLE(object))
                         : static_cast<const char*>(g_object_get_data(object, "gtk-builder-name"));
  return name ? name : "";
}

// A builder holding the embedded interface definition, loaded from memory
// the way the program loads it.
class EmbeddedDefinition : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run";
    builder_ = gtk_builder_new();
    GError* error = nullptr;
    const guint loaded =
        gtk_builder_add_from_string(builder_, gnome_velmora_zintar_properties_ui,
                                    gnome_velmora_zintar_properties_ui_len, &error);
    ASSERT_NE(loaded, 0u) << (error ? error->message : "");
  }

  void TearDown() override {
    if (!builder_) return;
    // Toplevel windows belong to the toolkit, not to the builder. The
    // builder still holds a reference to each, so destroying a dialog that
    // its parent already took along is harmless.
    GSList* all = gtk_builder_get_objects(builder_);
    for (GSList* it = all; it; it = it->next) {
      if (GTK_IS_WINDOW(it->data)) gtk_widget_destroy(GTK_WIDGET(it->data));
    }
    g_slist_free(all);
    g_object_unref(builder_);
  }

  GObject* Object(const char* id) { return gtk_builder_get_object(builder_, id); }
  GtkWidget* Widget(const char* id) { return GTK_WIDGET(Object(id)); }

  GtkBuilder* builder_ = nullptr;
};

}  // namespace test_support

#endif  // ZINTAR_TESTS_APP_UI_TEST_SUPPORT_H_
