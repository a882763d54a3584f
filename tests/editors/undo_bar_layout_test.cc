// The undo bar of a reset, shown on its page in every language, leaves the
// main window within a 1024 x 600 screen with all its text shown, and its
// Undo button's access key clashes with no other control's; so does the
// bar of a removal of several sites in the storage dialog, whose text runs
// longest.
//
// The language is fixed once per process, so each language runs the real
// panel in a child process of this program under its own locale; the
// child prints one "problem" line per fault and one "shown" line per bar.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/message_bar.h"
#include "editors/removal_undo.h"
#include "editors/undo_bar.h"
#include "startup/startup.h"
#include "strings/string_manager.h"
#include "strings/string_table.h"
#include "tests/app/layout_checks.h"
#include "tests/app/screens.h"
#include "tests/editors/modal_answer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--one-language";

bool display_opened = false;

// The storage dialog's screen, in test_support::kScreens.
constexpr size_t kStorageBySiteScreen = 4;

// Waits until the display has given `label` its room.
void WaitForRoom(GtkWidget* label) {
  GtkAllocation room = {0, 0, 0, 0};
  for (int tries = 0; tries < 200 && room.width <= 1; ++tries) {
    test_support::RunPendingEvents();
    gdk_window_process_all_updates();
    gtk_widget_get_allocation(label, &room);
    if (room.width <= 1) g_usleep(5000);
  }
}

// The first two sites removed from the storage dialog, and its bar checked.
void CheckRemovalBar(_GnomeVZCapplet* context) {
  const test_support::Screen& screen = test_support::kScreens[kStorageBySiteScreen];
  GtkWindow* window = test_support::ShowScreen(context, screen);
  GtkTreeView* view = GTK_TREE_VIEW(get_widget(context->builder, "site_storage_treeview"));
  GtkTreePath* first = gtk_tree_path_new_from_indices(0, -1);
  GtkTreePath* second = gtk_tree_path_new_from_indices(1, -1);
  gtk_tree_selection_select_range(gtk_tree_view_get_selection(view), first, second);
  gtk_tree_path_free(first);
  gtk_tree_path_free(second);
  {
    const test_support::ModalAnswer confirm(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK);
    gtk_button_clicked(
        GTK_BUTTON(get_widget(context->builder, "remove_site_storage_setting_button")));
    test_support::RunPendingEvents();
  }
  GtkWidget* bar = removal_undo_bar(GTK_WIDGET(window));
  if (bar == nullptr || !gtk_widget_get_visible(bar)) {
    std::printf("problem storage_by_site: no bar shown\n");
    return;
  }
  WaitForRoom(message_bar_label(bar));
  std::printf("shown storage_by_site\n");
  for (const std::string& problem : test_support::CheckWindow(window)) {
    std::printf("problem storage_by_site: %s\n", problem.c_str());
  }
  test_support::HideScreen(context, screen);
}

// The pages with a bar, and the radio buttons whose choice resets the
// sample sites there: the first one that is not on already is clicked.
const struct {
  size_t screen;  // in test_support::kScreens
  const char* page_id;
  const char* choices[2];
} kBarPages[] = {
    {0, "storage_vbox", {"storage_prompt_radiobutton", "storage_allow_radiobutton"}},
    {1, "privacy_vbox", {"site_privacy_always_deny_rbutton", "site_privacy_always_ask_rbutton"}},
};

int CheckOneLanguage(int language) {
  test_support::TempDir home;
  _GnomeVZCapplet* context = test_support::StartSamplePanel(home.path(), language);
  if (context == nullptr) return 1;
  for (const auto& page : kBarPages) {
    const test_support::Screen& screen = test_support::kScreens[page.screen];
    GtkWindow* window = test_support::ShowScreen(context, screen);
    for (const char* choice : page.choices) {
      GtkToggleButton* button = GTK_TOGGLE_BUTTON(get_widget(context->builder, choice));
      if (gtk_toggle_button_get_active(button)) continue;
      gtk_toggle_button_set_active(button, TRUE);
      break;
    }
    test_support::RunPendingEvents();
    GtkWidget* bar = reset_undo_bar(context, page.page_id);
    if (bar == nullptr || !gtk_widget_get_visible(bar)) {
      std::printf("problem %s: no bar shown\n", page.page_id);
      continue;
    }
    // The window grows for the bar once the display has answered.
    WaitForRoom(message_bar_label(bar));
    std::printf("shown %s\n", page.page_id);
    for (const std::string& problem : test_support::CheckWindow(window)) {
      std::printf("problem %s: %s\n", page.page_id, problem.c_str());
    }
    test_support::HideScreen(context, screen);
  }
  CheckRemovalBar(context);
  gtk_widget_destroy(context->main_dialog);
  context->main_dialog = nullptr;
  test_support::RunPendingEvents();
  return 0;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs this program in `locale` for `language`; its output.
std::string RunChild(const std::string& locale, int language, const std::string& output) {
  std::vector<std::string> variables;
  for (char** it = environ; *it != nullptr; ++it) {
    // LANGUAGE would choose the language before the locale does.
    if (std::strncmp(*it, "LC_ALL=", 7) != 0 && std::strncmp(*it, "LANGUAGE=", 9) != 0) {
      variables.push_back(*it);
    }
  }
  variables.push_back("LC_ALL=" + locale);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(&variable[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::string number = std::to_string(language);
  char program[] = "/proc/self/exe";
  char* argv[] = {program, const_cast<char*>(kChildFlag), &number[0], nullptr};
  pid_t pid = -1;
  const bool started = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return "problem: not started";
  int status = 0;
  waitpid(pid, &status, 0);
  std::string text = ReadText(output);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "\nproblem: ended badly";
  return text;
}

TEST(UndoBarLayout, FitsInEveryLanguage) {
  if (!display_opened) GTEST_SKIP() << "no display: run under xvfb-run -a";
  test_support::TempDir outputs;
  const std::vector<std::string> locales = test_support::LanguageLocales();
  ASSERT_EQ(locales.size(), static_cast<size_t>(NCPStrings::kNumberOfLanguages));
  for (size_t language = 0; language < locales.size(); ++language) {
    const std::string& locale = locales[language];
    const std::string output = RunChild(locale, static_cast<int>(language), outputs.Path(locale));
    std::istringstream lines(output);
    std::string line;
    int shown = 0;
    while (std::getline(lines, line)) {
      if (line.rfind("problem", 0) == 0) ADD_FAILURE() << locale << ": " << line;
      if (line.rfind("shown ", 0) == 0) ++shown;
    }
    EXPECT_EQ(shown, 3) << locale << ":\n" << output;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return CheckOneLanguage(atoi(argv[2]));
  testing::InitGoogleTest(&argc, argv);
  setenv("LC_ALL", "C", 1);
  display_opened = gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
