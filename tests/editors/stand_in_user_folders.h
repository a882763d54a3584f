// The user's data and configuration folders of the editor tests: fresh
// temporary ones, set before main because the toolkit reads them once, with
// a stand-in web browser registered for http and https addresses that only
// writes down each address it is given (or, on request, no browser).
#ifndef ZINTAR_TESTS_EDITORS_STAND_IN_USER_FOLDERS_H_
#define ZINTAR_TESTS_EDITORS_STAND_IN_USER_FOLDERS_H_

#include <string>

namespace test_support {

// The stand-in browser's log: one address a line, in the order opened.
std::string StandInBrowserLog();

// With this variable in the environment the folders register no browser
// at all, and hide the system's: the toolkit then has no handler for web
// addresses.
constexpr char kNoBrowserVariable[] = "ZINTAR_TEST_NO_BROWSER";
bool NoBrowser();

}  // namespace test_support

#endif  // ZINTAR_TESTS_EDITORS_STAND_IN_USER_FOLDERS_H_
