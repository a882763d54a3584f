// Helpers for tests that drive the real panel in this process.
#ifndef ZINTAR_TESTS_APP_PANEL_TEST_SUPPORT_H_
#define ZINTAR_TESTS_APP_PANEL_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/context.h"
#include "app/site_lists/model.h"
#include "app/site_lists/store_columns.h"
#include "startup/startup.h"
#include "store/manager/settings_manager.h"
#include "tests/support/temp_dir.h"

namespace test_support {

bool PanelHasDisplay();
// The temporary home directory that holds the store.
const std::string& PanelHome();
// The local storage root of that store.
std::string PanelLocalStorageRoot();

// Lets the toolkit handle what is pending.
inline void RunPendingEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The message windows (failures, the address of a page that could not be
// opened) shown now, in the order the toolkit lists its windows.
inline std::vector<GtkMessageDialog*> VisibleMessages() {
  std::vector<GtkMessageDialog*> messages;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
    if (GTK_IS_MESSAGE_DIALOG(entry->data) && gtk_widget_get_visible(GTK_WIDGET(entry->data))) {
      messages.push_back(GTK_MESSAGE_DIALOG(entry->data));
    }
  }
  g_list_free(toplevels);
  return messages;
}

// A panel started as the program starts, with `arguments` after the
// program name; its main dialog is destroyed with the fixture.
class PanelTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!PanelHasDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  }

  void TearDown() override {
    if (context_ != nullptr && context_->main_dialog != nullptr) {
      gtk_widget_destroy(context_->main_dialog);
    }
    RunPendingEvents();
  }

  // Returns false when start-up stopped; `exit_status_` says how.
  bool Start(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), "zintar-player-properties");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    char** argv_pointer = argv.data();
    context_ = start_panel(&argc, &argv_pointer, &exit_status_);
    RunPendingEvents();
    return context_ != nullptr;
  }

  // Leaves the store without sites or local storage, keeping the global
  // settings, with an empty local storage root for the next sites.
  void ClearSites();

  GtkWidget* Widget(const char* id) { return get_widget(context_->builder, id); }
  GObject* Object(const char* id) { return gtk_builder_get_object(context_->builder, id); }

  int CurrentPage() {
    return gtk_notebook_get_current_page(GTK_NOTEBOOK(Widget("velmora_zintar_notebook")));
  }

  // Column `column` of every row of list store `id`, as text; for a site
  // list, the names of every row its model holds (in the list's order,
  // whatever the search shows).
  std::vector<std::string> TextColumn(const char* id, int column) {
    std::vector<std::string> texts;
    SiteListModel* rows = site_list_model_kept_on(Object(id));
    if (rows != nullptr && column == kSiteDomain) {
      for (int site : site_list_model_order(rows))
        texts.push_back(site_list_model_name(rows, site));
      return texts;
    }
    GtkTreeModel* model = GTK_TREE_MODEL(Object(id));
    GtkTreeIter row;
    for (gboolean valid = gtk_tree_model_get_iter_first(model, &row); valid;
         valid = gtk_tree_model_iter_next(model, &row)) {
      gchar* text = nullptr;
      gtk_tree_model_get(model, &row, column, &text, -1);
      texts.push_back(text != nullptr ? text : "");
      g_free(text);
    }
    return texts;
  }

  // The text the cell of tree view column `column_id` shows for every row
  // of list store `id`, as the view draws it.
  std::vector<std::string> ShownTexts(const char* id, const char* column_id) {
    std::vector<std::string> texts;
    // A site list's rows are those of the model kept on its store.
    SiteListModel* rows = site_list_model_kept_on(Object(id));
    GtkTreeModel* model = rows != nullptr ? GTK_TREE_MODEL(rows) : GTK_TREE_MODEL(Object(id));
    GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(Object(column_id));
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    GObject* cell = cells != nullptr ? G_OBJECT(cells->data) : nullptr;
    g_list_free(cells);
    GtkTreeIter row;
    for (gboolean valid = gtk_tree_model_get_iter_first(model, &row); cell != nullptr && valid;
         valid = gtk_tree_model_iter_next(model, &row)) {
      gtk_tree_view_column_cell_set_cell_data(column, model, &row, FALSE, FALSE);
      gchar* text = nullptr;
      g_object_get(cell, "text", &text, nullptr);
      texts.push_back(text != nullptr ? text : "");
      g_free(text);
    }
    return texts;
  }

  std::vector<long long> NumberColumn(const char* id, int column) {
    std::vector<long long> numbers;
    // A site list: every row its model holds, as TextColumn reads them.
    SiteListModel* rows = site_list_model_kept_on(Object(id));
    if (rows != nullptr) {
      const bool bytes =
          gtk_tree_model_get_column_type(GTK_TREE_MODEL(rows), column) == G_TYPE_UINT64;
      for (int site : site_list_model_order(rows)) {
        numbers.push_back(bytes ? static_cast<long long>(site_list_model_bytes(rows, site))
                                : site_list_model_state(rows, site));
      }
      return numbers;
    }
    GtkTreeModel* model = GTK_TREE_MODEL(Object(id));
    GtkTreeIter row;
    for (gboolean valid = gtk_tree_model_get_iter_first(model, &row); valid;
         valid = gtk_tree_model_iter_next(model, &row)) {
      GValue value = G_VALUE_INIT;
      gtk_tree_model_get_value(model, &row, column, &value);
      if (G_VALUE_HOLDS_UINT64(&value)) {
        numbers.push_back(static_cast<long long>(g_value_get_uint64(&value)));
      } else {
        numbers.push_back(G_VALUE_HOLDS_UINT(&value) ? g_value_get_uint(&value)
                                                     : g_value_get_int(&value));
      }
      g_value_unset(&value);
    }
    return numbers;
  }

  bool Active(const char* id) {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget(id)));
  }

  _GnomeVZCapplet* context_ = nullptr;
  int exit_status_ = -1;
};

inline void PanelTest::ClearSites() {
  context_->settings_manager->RemoveAllSettingsAndOrLocalStorage(true, true);
  MakeDirs(PanelLocalStorageRoot());
}

// A panel started without arguments on a store without sites (see
// ClearSites). A fixture that adds to this set-up returns from its own
// when IsSkipped() or HasFatalFailure().
class EmptyStorePanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(Start());
    ClearSites();
  }
};

}  // namespace test_support

#endif  // ZINTAR_TESTS_APP_PANEL_TEST_SUPPORT_H_
