// What a user of a small screen, of the keyboard or of a screen reader needs
// from one shown window, checked on the laid-out widgets.
#ifndef ZINTAR_TESTS_APP_LAYOUT_CHECKS_H_
#define ZINTAR_TESTS_APP_LAYOUT_CHECKS_H_

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace test_support {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 600;

// One line per fault, naming the widget: the window is larger than the
// screen; a widget got less room than it asked for; a label's text runs
// past its allocation; a control cannot be reached with Tab; a control has
// no accessible name; a list's accessible name is not the window's title
// (its name in the user's language); a list's editable cell cannot be
// opened from the keyboard; a button, check box, radio button, entry or
// drop-down, or a notebook's tab, has no access key, or two controls share
// one (the stock buttons' keys included; a tab's key works its page, and
// the tabs are shown with every page). Only what is shown counts, and for
// all but the access keys only what is sensitive.
std::vector<std::string> CheckWindow(GtkWindow* window);

// A locale that selects each language of the string table, in table order,
// from the one language list (the build's ZINTAR_LANGUAGES_FILE).
std::vector<std::string> LanguageLocales();

}  // namespace test_support

#endif  // ZINTAR_TESTS_APP_LAYOUT_CHECKS_H_
