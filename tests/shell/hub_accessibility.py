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
settings page is walked on each of its tabs. Exits 1 listing what is wrong.
"""

import os
import re
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi import app_node, walk  # noqa: E402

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
            states = w.getState()
        except Exception:
            continue
        if not states.contains(pyatspi.STATE_VISIBLE):
            continue
        for n in walk(w):
            try:
                if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name and "MCP" in n.name:
                    return w
            except Exception:
                continue
    return None


def controls(window):
    out = []
    for n in walk(window):
        try:
            role = n.getRole()
            states = n.getState()
        except Exception:
            continue
        if role not in CONTROLS:
            continue
        if not (states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_VISIBLE)
                and states.contains(pyatspi.STATE_SHOWING)):
            continue
        out.append(n)
    return out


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
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    log = open(os.path.join(os.environ.get("TMPDIR", "/tmp"), "hub-a11y-%s.log" % LANGUAGE), "w")
    proc = subprocess.Popen([PROGRAM, "--hub", "start"], env=env, stdout=log, stderr=log)
    problems = []
    counted = 0
    views = [(page, ["--hub", page]) for page in PAGES]
    views += [("settings:%d" % tab, ["--settings", str(tab)]) for tab in range(SETTINGS_TABS)]
    try:
        for page, command in views:
            if page != "start":
                subprocess.run([PROGRAM] + command, env=env, stdout=log, stderr=log, timeout=60)
            # The page is there once its controls stop changing.
            found, last, steady, start = [], -1, 0, time.time()
            while time.time() - start < DEADLINE:
                app = app_node()
                window = hub_window(app) if app is not None else None
                found = controls(window) if window is not None else []
                steady = steady + 1 if found and len(found) == last else 0
                last = len(found)
                if steady >= 3:
                    break
                time.sleep(0.5)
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
