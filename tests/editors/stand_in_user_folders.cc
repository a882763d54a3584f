#include "tests/editors/stand_in_user_folders.h"

#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace test_support {

namespace {

class StandInUserFolders {
 public:
  StandInUserFolders() {
    MakeDirs(mDir.Path("data/applications"));
    // Present from the start: the file chooser leaks the folder's name the
    // first time it has to create it for its own settings.
    MakeDirs(mDir.Path("config/gtk-2.0"));
    setenv("XDG_DATA_HOME", mDir.Path("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", mDir.Path("config").c_str(), 1);
    if (NoBrowser()) {
      // Nor any the system registers: the desktop of a minimal install.
      MakeDirs(mDir.Path("system-data"));
      MakeDirs(mDir.Path("system-config"));
      setenv("XDG_DATA_DIRS", mDir.Path("system-data").c_str(), 1);
      setenv("XDG_CONFIG_DIRS", mDir.Path("system-config").c_str(), 1);
      return;
    }
    const std::string script = mDir.Path("record-url");
    WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Log() + "'\n");
    chmod(script.c_str(), 0755);
    WriteFile(mDir.Path("data/applications/stand-in-browser.desktop"),
              "[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=" + script +
                  " %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    WriteFile(mDir.Path("config/mimeapps.list"),
              "[Default Applications]\n"
              "x-scheme-handler/https=stand-in-browser.desktop\n"
              "x-scheme-handler/http=stand-in-browser.desktop\n");
  }

  std::string Log() const { return mDir.Path("urls.log"); }

 private:
  TempDir mDir;
};

// Constructed before main, and so before the toolkit starts.
const StandInUserFolders folders;

}  // namespace

std::string StandInBrowserLog() { return folders.Log(); }

bool NoBrowser() { return getenv(kNoBrowserVariable) != nullptr; }

}  // namespace test_support
