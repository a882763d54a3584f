#!/usr/bin/python3
"""The storage dialog as a person uses it, from outside the process.

Starts the built program on a temporary home under the current X display
and drives it through the accessibility interface: opens the local storage
settings by site, adds a site in the add-site dialog, blocks it through its
permission cell (the cell's edit action, then its choice list), moves the
list's cursor to its row and removes it. After each step the settings
files on disk are read back here, by a reader of the file format of its own.

Usage: storage_dialog_scenario.py PROGRAM
Runs itself under a private session bus (dbus-run-session) so that only
this program is on the accessibility bus. Exit status 77: no display.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
TIMEOUT = 10.0  # seconds for any one thing to happen
TITLE = "Velmora Zintar Player Preferences"
SITE = "scenario.example"


# --- The settings file, read from the bytes ----------------------------------


class FormatError(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, count):
        if self.pos + count > len(self.data):
            raise FormatError("truncated at byte %d" % self.pos)
        chunk = self.data[self.pos:self.pos + count]
        self.pos += count
        return chunk

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def pstring(self):
        return self.take(self.u16()).decode("utf-8", "surrogateescape")

    def value(self, kind):
        if kind == 0:
            return struct.unpack(">d", self.take(8))[0]
        if kind == 1:
            return self.u8() != 0
        if kind == 2:
            return self.pstring()
        raise FormatError("type %d" % kind)


def read_settings(path):
    """The file's internal name and its entries, in file order."""
    with open(path, "rb") as f:
        reader = Reader(f.read())
    word = reader.u16()
    if word >> 6 != 2:
        raise FormatError("record code %d" % (word >> 6))
    length = word & 0x3F
    if length == 63:
        length = reader.u32()
    if length != len(reader.data) - reader.pos:
        raise FormatError("body length %d" % length)
    if reader.take(4) != b"TCSO" or reader.u16() != 4 or reader.u32() != 0:
        raise FormatError("preamble")
    name = reader.pstring()
    if reader.u32() != 0:
        raise FormatError("reserved word")
    entries = []
    while reader.pos < len(reader.data):
        key = reader.pstring()
        kind = reader.u8()
        if kind == 3:
            elements = []
            while True:
                element = reader.pstring()
                element_kind = reader.u8()
                if element == "":
                    if element_kind != 9:
                        raise FormatError("array end mark")
                    break
                elements.append((element, reader.value(element_kind)))
            entries.append((key, elements))
        else:
            entries.append((key, reader.value(kind)))
        if reader.u8() != 0:
            raise FormatError("entry terminator after %r" % key)
    return name, entries


class Store:
    def __init__(self, home):
        self.base = os.path.join(home, ".kaldevon", "Zintar_Player")
        self.system = os.path.join(self.base, "velmora.com", "support", "zintarplayer", "sys")
        self.storage_root = os.path.join(self.base, "#SharedObjects", "XY12AB34")

    def site_file(self, domain):
        return os.path.join(self.system, "#" + domain, "settings.sol")

    def domains(self):
        name, entries = read_settings(os.path.join(self.system, "settings.sol"))
        check(name == "settings", "master file name %r" % name)
        return [element for element, _ in dict(entries)["domains"]]

    def site(self, domain):
        name, entries = read_settings(self.site_file(domain))
        check(name == domain + "/settings", "site file name %r" % name)
        return entries


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_for(what, predicate):
    """Polls until `predicate` holds (exceptions count as not yet)."""
    deadline = time.monotonic() + TIMEOUT
    last = None
    while time.monotonic() < deadline:
        try:
            result = predicate()
            if result:
                return result
        except Exception as error:  # a file being replaced, a widget not there yet
            last = error
        time.sleep(0.05)
    raise AssertionError("timed out waiting for %s (%r)" % (what, last))


# --- The program through the accessibility interface -------------------------


def site_defaults(klimit):
    return [("p2pallow", False), ("always", False), ("p2palways", False),
            ("klimit", klimit), ("allow", False)]


def run(program):
    import pyatspi

    home = tempfile.mkdtemp(prefix="zintar-scenario-")
    store = Store(home)
    os.makedirs(store.storage_root)
    env = dict(os.environ, HOME=home, LC_ALL="C", GTK_MODULES="gail:atk-bridge")
    env.pop("NO_AT_BRIDGE", None)
    process = subprocess.Popen([program], env=env)
    try:
        def application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == process.pid:
                    return app
            check(process.poll() is None, "the program ended with %s" % process.returncode)
            return None

        app = wait_for("the program on the accessibility bus", application)

        def window(title):
            def shown():
                for candidate in app:
                    if (candidate is not None and candidate.name == title and
                            candidate.getState().contains(pyatspi.STATE_SHOWING)):
                        return candidate
                return None
            return wait_for("the window %r" % title, shown)

        def find(root, role, name=None):
            return wait_for("%s %r" % (pyatspi.Accessible.getRoleName(root), name),
                            lambda: pyatspi.findDescendant(
                                root, lambda n: n.getRole() == role and
                                (name is None or n.name == name)))

        def act(node, action):
            actions = node.queryAction()
            names = [actions.getName(i) for i in range(actions.nActions)]
            check(action in names, "%r has no %r action: %r" % (node.name, action, names))
            check(actions.doAction(names.index(action)), "%r refused %r" % (node.name, action))

        def click(node):
            act(node, "click")

        def rows(table):
            cells = table.queryTable()
            return [[cells.getAccessibleAt(r, c).name for c in range(cells.nColumns)]
                    for r in range(cells.nRows)]

        main = window(TITLE)
        click(find(main, pyatspi.ROLE_PUSH_BUTTON, "Local Storage Settings by Site\u2026"))
        by_site = window("Local Storage Settings by Site")
        table = find(by_site, pyatspi.ROLE_TABLE)
        check(rows(table) == [], "a fresh store lists no site")

        # Step 1: add the site; the global policy (Allow) is preselected.
        click(find(by_site, pyatspi.ROLE_PUSH_BUTTON, "Add\u2026"))
        new_site = window("Add Local Storage Setting by Site")
        add = find(new_site, pyatspi.ROLE_PUSH_BUTTON, "Add")
        check(not add.getState().contains(pyatspi.STATE_SENSITIVE), "Add is off without text")
        check(find(new_site, pyatspi.ROLE_COMBO_BOX).name == "Allow", "Allow preselected")
        find(new_site, pyatspi.ROLE_TEXT).queryEditableText().setTextContents(SITE)
        wait_for("Add to become sensitive",
                 lambda: add.getState().contains(pyatspi.STATE_SENSITIVE))
        click(add)
        wait_for("the site registered", lambda: store.domains() == [SITE])
        check(store.site(SITE) == site_defaults(100.0), "new site: %r" % store.site(SITE))
        wait_for("the site listed", lambda: rows(table) == [[SITE, "none", "Allow"]])
        check(not new_site.getState().contains(pyatspi.STATE_SHOWING), "add-site dialog hidden")

        # The player saves some local storage for the site meanwhile.
        local_storage = os.path.join(store.storage_root, SITE)
        os.makedirs(local_storage)
        with open(os.path.join(local_storage, "game.sol"), "wb") as f:
            f.write(b"0123456789")

        # Step 2: block it in its permission cell: the cell's edit action
        # opens its choice list, where Block is clicked.
        act(table.queryTable().getAccessibleAt(0, 2), "edit")

        def choice_list():
            for candidate in app:
                if (candidate is not None and candidate.getRole() == pyatspi.ROLE_WINDOW and
                        candidate.getState().contains(pyatspi.STATE_SHOWING)):
                    return candidate
            return None

        click(find(wait_for("the choice list", choice_list), pyatspi.ROLE_MENU_ITEM, "Block"))
        wait_for("the limit -1", lambda: store.site(SITE) == site_defaults(-1.0))
        wait_for("the local storage deleted", lambda: not os.path.exists(local_storage))
        check(store.domains() == [SITE], "blocked site stays registered")
        wait_for("the row showing Block", lambda: rows(table) == [[SITE, "none", "Block"]])

        # Step 3: move the list's cursor to the row (as the arrow keys or a
        # click would), then Remove. No pointer: windows of other programs
        # on the same display may cover ours.
        remove = find(by_site, pyatspi.ROLE_PUSH_BUTTON, "Remove")
        # The added row stayed selected through the change.
        check(remove.getState().contains(pyatspi.STATE_SENSITIVE), "Remove is on")
        check(table.queryTable().getAccessibleAt(0, 0).queryComponent().grabFocus(),
              "the row takes the focus")
        wait_for("Remove to become sensitive",
                 lambda: remove.getState().contains(pyatspi.STATE_SENSITIVE))
        click(remove)
        wait_for("the site unregistered", lambda: store.domains() == [])
        check(not os.path.exists(os.path.dirname(store.site_file(SITE))), "settings removed")
        wait_for("the list emptied", lambda: rows(table) == [])

        # Closing the main window ends the program normally.
        click(find(main, pyatspi.ROLE_PUSH_BUTTON, "Close"))
        status = process.wait(timeout=TIMEOUT)
        check(status == 0, "exit status %d" % status)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not os.environ.get("DISPLAY"):
        print("no display: run under xvfb-run -a", file=sys.stderr)
        return SKIP
    if os.environ.get("ZINTAR_SCENARIO_BUS") != "1":
        # A session bus of our own, with its accessibility bus.
        env = dict(os.environ, ZINTAR_SCENARIO_BUS="1")
        return subprocess.call(["dbus-run-session", "--", sys.executable] + sys.argv, env=env)
    started = time.monotonic()
    run(sys.argv[1])
    print("storage dialog scenario passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
