// Every window in every language fits a 1024 x 600 screen, shows all its
// text, and can be used from the keyboard and by a screen reader.
//
// The language is fixed once per process, and the stock buttons and the
// wrapped labels' widths follow it, so each language runs the real panel
// in a child process of this program under its own locale. The child
// prints one "problem" line per fault and one "size" line per window.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "startup/startup.h"
#include "strings/string_manager.h"
#include "strings/string_table.h"
#include "tests/app/layout_checks.h"
#include "tests/app/screens.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--one-language";

bool display_opened = false;
// This program, for the children.
const char* const kProgram = "/proc/self/exe";

// Accessible names without the bus bridge.
void UseAccessibilityWithoutBus() {
  setenv("GTK_MODULES", "gail", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
}

// The child: the panel in the locale of the environment, which must select
// language `language` of the string table, on a fresh home with sample
// sites; every screen shown and checked in turn.
int CheckOneLanguage(int language) {
  test_support::TempDir home;
  _GnomeVZCapplet* context = test_support::StartSamplePanel(home.path(), language);
  if (context == nullptr) return 1;
  for (size_t i = 0; i < test_support::kScreenCount; ++i) {
    const test_support::Screen& screen = test_support::kScreens[i];
    GtkWindow* window = test_support::ShowScreen(context, screen);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    std::printf("size %s %dx%d\n", screen.name, width, height);
    for (const std::string& problem : test_support::CheckWindow(window)) {
      std::printf("problem %s: %s\n", screen.name, problem.c_str());
    }
    test_support::HideScreen(context, screen);
  }
  gtk_widget_destroy(context->main_dialog);
  context->main_dialog = nullptr;
  test_support::RunPendingEvents();
  return 0;
}

struct Child {
  const char* locale;
  int language;  // its index in the string table
  pid_t pid;
  std::string output;  // the child's standard output and error
};

// Starts this program as a child in `locale`, its output into a file.
void Spawn(Child* child) {
  std::vector<std::string> variables;
  for (char** it = environ; *it != nullptr; ++it) {
    // LANGUAGE would choose the language before the locale does.
    if (std::strncmp(*it, "LC_ALL=", 7) != 0 && std::strncmp(*it, "LANGUAGE=", 9) != 0) {
      variables.push_back(*it);
    }
  }
  variables.push_back(std::string("LC_ALL=") + child->locale);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(&variable[0]);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, child->output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::string language = std::to_string(child->language);
  char* argv[] = {const_cast<char*>(kProgram), const_cast<char*>(kChildFlag), &language[0],
                  nullptr};
  if (posix_spawn(&child->pid, kProgram, &actions, nullptr, argv, envp.data()) != 0)
    child->pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Layout, EveryWindowInEveryLanguage) {
  if (!display_opened) GTEST_SKIP() << "no display: run under xvfb-run -a";
  test_support::TempDir outputs;
  std::vector<Child> children;
  const std::vector<std::string> locales = test_support::LanguageLocales();
  ASSERT_EQ(locales.size(), static_cast<size_t>(NCPStrings::kNumberOfLanguages));
  for (const std::string& locale : locales) {
    children.push_back(
        {locale.c_str(), static_cast<int>(children.size()), -1, outputs.Path(locale)});
  }
  // A few at a time: each child is a whole panel, under the sanitizers too.
  constexpr size_t kAtOnce = 8;
  for (size_t first = 0; first < children.size(); first += kAtOnce) {
    const size_t end = std::min(children.size(), first + kAtOnce);
    for (size_t i = first; i < end; ++i) Spawn(&children[i]);
    for (size_t i = first; i < end; ++i) {
      Child& child = children[i];
      ASSERT_GT(child.pid, 0) << child.locale;
      int status = 0;
      waitpid(child.pid, &status, 0);
      const std::string output = ReadText(child.output);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << child.locale << " ended badly:\n"
          << output;
      std::istringstream lines(output);
      std::string line;
      int sizes = 0;
      while (std::getline(lines, line)) {
        if (line.rfind("problem", 0) == 0) ADD_FAILURE() << child.locale << ": " << line;
        if (line.rfind("size ", 0) == 0) ++sizes;
      }
      EXPECT_EQ(sizes, static_cast<int>(test_support::kScreenCount)) << child.locale;
    }
  }
}

// The checks find each kind of fault, so that a clean run means something.
TEST(Layout, ChecksFindCutOffTextUnreachableOrNamelessControlsAndAccessKeys) {
  if (!display_opened) GTEST_SKIP() << "no display: run under xvfb-run -a";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Faults");
  GtkWidget* box = gtk_vbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkWidget* squeezed = gtk_label_new("A text far too long for the room it is given");
  gtk_buildable_set_name(GTK_BUILDABLE(squeezed), "squeezed");
  gtk_label_set_line_wrap(GTK_LABEL(squeezed), TRUE);
  gtk_widget_set_size_request(squeezed, 60, 18);
  GtkWidget* unfocusable = gtk_button_new_with_label("Unreachable");
  gtk_buildable_set_name(GTK_BUILDABLE(unfocusable), "unfocusable");
  gtk_widget_set_can_focus(unfocusable, FALSE);
  GtkWidget* nameless = gtk_entry_new();
  gtk_buildable_set_name(GTK_BUILDABLE(nameless), "nameless");
  GtkWidget* wide = gtk_label_new(nullptr);
  gtk_widget_set_size_request(wide, test_support::kScreenWidth + 1, -1);
  // Access keys: one shared by two buttons, one taken from a stock button,
  // and a button and an entry label shown on a page that is not shown.
  GtkWidget* first = gtk_button_new_with_mnemonic("_Same");
  gtk_buildable_set_name(GTK_BUILDABLE(first), "first");
  GtkWidget* second = gtk_button_new_with_mnemonic("_second");
  gtk_buildable_set_name(GTK_BUILDABLE(second), "second");
  GtkWidget* stock = gtk_button_new_from_stock(GTK_STOCK_CLOSE);
  GtkWidget* like_stock = gtk_button_new_with_mnemonic("_Close it");
  gtk_buildable_set_name(GTK_BUILDABLE(like_stock), "like_stock");
  // Tabs: two sharing a key, one without a key.
  GtkWidget* pages = gtk_notebook_new();
  GtkWidget* hidden = gtk_button_new_with_mnemonic("_Same again");
  gtk_notebook_append_page(GTK_NOTEBOOK(pages), gtk_label_new("Shown"),
                           gtk_label_new_with_mnemonic("_Tab one"));
  gtk_notebook_append_page(GTK_NOTEBOOK(pages), hidden, gtk_label_new_with_mnemonic("_Tab two"));
  gtk_notebook_append_page(GTK_NOTEBOOK(pages), gtk_label_new("Third"), gtk_label_new("No key"));
  // A list whose first column cuts its rows' names, shortened with an
  // ellipsis.
  GtkListStore* names = gtk_list_store_new(1, G_TYPE_STRING);
  gtk_list_store_insert_with_values(names, nullptr, -1, 0, "a-name-that-is-cut.example.com", -1);
  GtkWidget* cut_list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(names));
  g_object_unref(names);
  gtk_buildable_set_name(GTK_BUILDABLE(cut_list), "cut_list");
  GtkCellRenderer* name_cell = gtk_cell_renderer_text_new();
  g_object_set(name_cell, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
  GtkTreeViewColumn* name_column =
      gtk_tree_view_column_new_with_attributes("Site", name_cell, "text", 0, nullptr);
  gtk_tree_view_column_set_sizing(name_column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(name_column, 40);
  gtk_tree_view_append_column(GTK_TREE_VIEW(cut_list), name_column);
  // The last column takes the room left over.
  gtk_tree_view_append_column(GTK_TREE_VIEW(cut_list), gtk_tree_view_column_new());
  for (GtkWidget* child :
       {squeezed, unfocusable, nameless, wide, first, second, stock, like_stock, pages, cut_list}) {
    gtk_box_pack_start(GTK_BOX(box), child, FALSE, FALSE, 0);
  }
  gtk_widget_show_all(window);
  test_support::RunPendingEvents();

  const std::vector<std::string> problems = test_support::CheckWindow(GTK_WINDOW(window));
  std::string all;
  for (const std::string& problem : problems) all += problem + "\n";
  for (const char* expected :
       {"window is 1025x", "squeezed \"A text far too long",
        "unfocusable \"Unreachable\" is not reached by Tab", "nameless has no accessible name",
        "unfocusable \"Unreachable\" has no access key", "nameless has no access key",
        "first \"_Same\" and second \"_second\" share the access key s",
        "\"gtk-close\" and like_stock \"_Close it\" share the access key c",
        "share the access key t", "tab GtkLabel \"No key\" has no access key",
        "cut_list first column is 40 wide, \"a-name-that-is-cut.example.com\" needs"}) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " missing from:\n" << all;
  }
  for (const char* unexpected : {"nameless is not reached", "Same again", "first \"_Same\" has"}) {
    EXPECT_EQ(all.find(unexpected), std::string::npos) << unexpected << " in:\n" << all;
  }
  gtk_widget_destroy(window);
  test_support::RunPendingEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return CheckOneLanguage(atoi(argv[2]));
  testing::InitGoogleTest(&argc, argv);
  UseAccessibilityWithoutBus();
  setenv("LC_ALL", "C", 1);
  display_opened = gtk_init_check(&argc, &argv);
  if (!display_opened) {
    std::fprintf(stderr, "No display: the layout tests are skipped (run under xvfb-run -a).\n");
  }
  return RUN_ALL_TESTS();
}
