// The path a renamed trusted location's text stands for, without the
// dialog: the home folders the panel's own tests cannot give it.
#include "editors/trusted_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TrustedPath, AbsoluteOrBelowTheHomeFolder) {
  const struct {
    const char* typed;
    const char* home;
    const char* path;  // "" for refused
  } cases[] = {
      {"/srv/a", "/home/u", "/srv/a"},
      {"/", "/home/u", "/"},
      {"/srv/a b/~c", "/home/u", "/srv/a b/~c"},  // as typed otherwise
      {"~", "/home/u", "/home/u"},
      {"~/", "/home/u", "/home/u/"},
      {"~/work/x", "/home/u", "/home/u/work/x"},
      {"~/work", "/home/u/", "/home/u/work"},
      {"~/work", "/", "/work"},
      {"~", "/", "/"},
      {"relative/path", "/home/u", ""},
      {"./x", "/home/u", ""},
      {"../x", "/home/u", ""},
      {" /srv/a", "/home/u", ""},  // no trimming: the leading space is part of the name
      {"~user/x", "/home/u", ""},
      {"~~", "/home/u", ""},
      {"~/x", "", ""},  // no home folder
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrustedPathOfTypedText(c.typed, c.home), c.path)
        << '"' << c.typed << "\" with home \"" << c.home << '"';
  }
}

}  // namespace
