// The embedded definition's windows fit a small screen and every control
// can be reached from the keyboard and named by a screen reader.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "tests/app/ui_test_support.h"

namespace {

using test_support::EmbeddedDefinition;
using test_support::ObjectId;

// Checks window sizes, keyboard focus and screen reader names on the widgets built from the
// embedded definition. The first test shows the windows of kWindows one after another and measures
// them. The second walks the builder's objects, keeps those IsControl accepts and asks ATK for a
// name or a label relation. The last looks at the notebook's tabs.
const char* const kWindows[] = {
    "velmora_zintar_dialog",  "storage_by_site_dialog", "cam_and_mic_by_site_dialog",
    "p2p_by_site_dialog",     "new_site_dialog",        "deny_all_storage_prompt_dialog",
    "clear_site_data_dialog", "compat_settings_dialog",
};

// Widgets a user acts on, which must take the keyboard focus.
bool IsControl(GObject* object) {
  // Derived types pass too, so radio, check and link buttons count as buttons. A combo box is none
  // of the three, hence its separate check after the loop below.
  return GTK_IS_BUTTON(object) || GTK_IS_ENTRY(object) || GTK_IS_TREE_VIEW(object);
}

bool HasLabelledByRelation(AtkObject* accessible) {
  AtkRelationSet* relations = atk_object_ref_relation_set(accessible);
  const bool labelled = relations && atk_relation_set_contains(relations, ATK_RELATION_LABELLED_BY);
  if (relations) g_object_unref(relations);
  return labelled;
}

TEST_F(EmbeddedDefinition, EveryWindowFitsA1024By600Screen) {
  for (const char* id : kWindows) {
    GtkWindow* window = GTK_WINDOW(Object(id));
    gtk_widget_show(GTK_WIDGET(window));
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    int width = 0;
    int height = 0;
    // Read only after the pending events have run, since layout and resizing happen there.
    gtk_window_get_size(window, &width, &height);
    EXPECT_LE(width, 1024) << id;
    EXPECT_LE(height, 600) << id;
    gtk_widget_hide(GTK_WIDGET(window));
  }
}

TEST_F(EmbeddedDefinition, EveryControlTakesFocusAndHasAnAccessibleName) {
  int controls = 0;
  GSList* all = gtk_builder_get_objects(builder_);
  for (GSList* it = all; it; it = it->next) {
    GObject* object = G_OBJECT(it->data);
    if (!IsControl(object)) continue;
    ++controls;
    const std::string id = ObjectId(object);
    GtkWidget* widget = GTK_WIDGET(object);
    EXPECT_TRUE(gtk_widget_get_can_focus(widget)) << id;
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    const char* name = atk_object_get_name(accessible);
    EXPECT_TRUE((name && *name) || HasLabelledByRelation(accessible)) << id << " has no name";
  }
  g_slist_free(all);
  // Guards against an empty pass: if IsControl matched nothing, the loop would succeed without
  // checking a single widget.
  EXPECT_GT(controls, 40);

  // The combo box is reached through its button and named by its label.
  EXPECT_TRUE(HasLabelledByRelation(gtk_widget_get_accessible(Widget("new_site_permission"))));
  // Stricter than the loop, where a name alone would do.
  EXPECT_TRUE(HasLabelledByRelation(gtk_widget_get_accessible(Widget("new_site_entry"))));
}

TEST_F(EmbeddedDefinition, NotebookTabsAreNamed) {
  AtkObject* notebook = gtk_widget_get_accessible(Widget("velmora_zintar_notebook"));
  // Stops on any other count, as the loop would then ask for tabs that do not exist or leave some
  // out.
  ASSERT_EQ(atk_object_get_n_accessible_children(notebook), 4);
  for (int page = 0; page < 4; ++page) {
    AtkObject* tab = atk_object_ref_accessible_child(notebook, page);
    const char* name = atk_object_get_name(tab);
    EXPECT_TRUE(name && *name) << "page " << page;
    g_object_unref(tab);
  }
}

}  // namespace
