#!/usr/bin/env python3
"""What a screen reader finds on every page of the hub, read over AT-SPI.

Run inside the private desktop (tests/support/session.sh) with the program
path and a language ("en_US" or "zh_CN"): the script writes that language
into a fresh settings file, starts the program with accessibility on, opens
each page of the hub in turn ("tessary --hub PAGE" to the running instance)
and walks the tree the program offers to assistive technology. Every control
that can take the keyboard focus must have a name, and its name and its
description, when it has one, must be words for a person, not an id meant
for code ("hub-capture-region", "rec.scope.window", "settings-apply"). The
settings page is walked on each of its tabs. A view is walked once, as soon
as the program says it showed the page ("hub page shown · PAGE" on its
standard error, with the debug lines of tessary.ui on): by the time it answers
over D-Bus the page is whole, since its accessibility objects are served by
the same thread that showed it. Exits 1 listing what is wrong.
"""

import os
import re
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi import app_node, walk_visible  # noqa: E402

PROGRAM, LANGUAGE = sys.argv[1], sys.argv[2]
PAGES = ["start", "history", "record", "pins", "ai", "workflow", "sandbox", "mcp", "settings"]
# Then every tab of the settings page ("tessary --settings N"); the chat
# window is the "ai" page's.
SETTINGS_TABS = 7
# An id: lower-case ASCII words joined by ".", "-" or "_", and nothing else.
ID = re.compile(r"^[a-z0-9]+(?:[._-][a-z0-9]+)+$")
# What can take the focus and is worked by a person.
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_LINK,
}
DEADLINE = float(os.environ.get("TESSARY_A11Y_WAIT", "60"))


def data_dir():
    base = os.environ.get("XDG_DATA_HOME") or os.path.join(os.environ["HOME"], ".local", "share")
    return os.path.join(base, "Morvane", "Tessary")


def hub_window(app):
    # The hub is the frame that holds the navigation's "MCP" item.
    for i in range(app.childCount):
        try:
            w = app.getChildAtIndex(i)
        except Exception:
            continue
        for n, _ in walk_visible(w):
            try:
                if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name and "MCP" in n.name:
                    return w
            except Exception:
                continue
    return None


def controls(window):
    # Only a focusable node can be a control: its role is asked for then alone.
    out = []
    for n, states in walk_visible(window):
        if not (states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING)):
            continue
        try:
            if n.getRole() in CONTROLS:
                out.append(n)
        except Exception:
            continue
    return out


class Log:
    """The program's standard error, read for the lines it writes as it goes."""

    def __init__(self, path):
        self.path = path

    def end(self):
        return os.path.getsize(self.path)

    def wait_for(self, line, since):
        """True once `line` stands whole in the log after offset `since`."""
        start = time.time()
        while time.time() - start < DEADLINE:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                f.seek(since)
                if line + "\n" in f.read():
                    return True
            time.sleep(0.1)
        return False


def hub_now():
    """The hub's window over AT-SPI, once the program is on the bus with it."""
    start = time.time()
    while time.time() - start < DEADLINE:
        app = app_node()
        window = hub_window(app) if app is not None else None
        if window is not None:
            return window
        time.sleep(0.2)
    return None


def where(n):
    path = []
    node = n
    while node is not None and len(path) < 4:
        try:
            path.append("%s '%s'" % (node.getRoleName(), (node.name or "")[:30]))
            node = node.parent
        except Exception:
            break
    return " < ".join(path)


def main():
    os.makedirs(data_dir(), exist_ok=True)
    with open(os.path.join(data_dir(), "config.ini"), "w") as f:
        f.write("[ui]\nlanguage=%s\n[startup]\ncheckUpdate=false\n" % LANGUAGE)
    # The debug lines of the interface say which page the hub showed.
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
               QT_LOGGING_RULES="tessary.ui.debug=true")
    log_path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "hub-a11y-%s.log" % LANGUAGE)
    log = open(log_path, "w")
    shown = Log(log_path)
    proc = subprocess.Popen([PROGRAM, "--hub", "start"], env=env, stdout=log, stderr=log)
    problems = []
    counted = 0
    views = [(page, ["--hub", page]) for page in PAGES]
    views += [("settings:%d" % tab, ["--settings", str(tab)]) for tab in range(SETTINGS_TABS)]
    try:
        for page, command in views:
            since = 0
            if page != "start":
                since = shown.end()
                subprocess.run([PROGRAM] + command, env=env, stdout=log, stderr=log, timeout=60)
            if not shown.wait_for("hub page shown · " + page.split(":")[0], since):
                problems.append("%s: the hub never said it showed the page" % page)
                continue
            window = hub_now()
            found = controls(window) if window is not None else []
            if not found:
                problems.append("%s: the page showed no control over AT-SPI" % page)
                continue
            for n in found:
                counted += 1
                name = (n.name or "").strip()
                description = (n.description or "").strip()
                if not name:
                    problems.append("%s: no name: %s" % (page, where(n)))
                # (A combo box's name is its current value here, as Qt gives
                # it on Linux: a model's own name may look like an id.)
                elif ID.match(name) and n.getRole() != pyatspi.ROLE_COMBO_BOX:
                    problems.append("%s: name is an id (%s): %s" % (page, name, where(n)))
                if description and ID.match(description):
                    problems.append("%s: description is an id (%s): %s" % (page, description, where(n)))
            print("%-9s %3d controls" % (page, len(found)), flush=True)
    finally:
        subprocess.run([PROGRAM, "--quit"], env=env, stdout=log, stderr=log, timeout=60)
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
    print("%d controls on %d views (%s), %d problems" % (counted, len(views), LANGUAGE, len(problems)))
    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
