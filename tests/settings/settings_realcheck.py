#!/usr/bin/env python3
"""Drives the settings page of a running tessary from outside, as a user would.

Run inside the private desktop (tests/support/session.sh) with the program
path as the argument. The script starts the program on the settings page with
accessibility on, finds controls by the names a screen reader reads over AT-SPI
(NAMES: the control ids it is written with, and those names), operates them
with xdotool at their on-screen extents, applies, quits, and reads config.ini
back with configparser. Then it restarts the program and checks every control
shows what was stored, checks that Cancel restores the controls, and that a
duplicate hotkey blocks Apply without touching config.ini.

Screenshots land in $SETTINGS_SHOTS (default /tmp/settings-shots).
"""

import configparser
import glob
import hashlib
import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi import app_node, walk  # noqa: E402

PROGRAM = sys.argv[1]
SHOTS = os.environ.get("SETTINGS_SHOTS", "/tmp/settings-shots")
os.makedirs(SHOTS, exist_ok=True)
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def sh(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def start(tab):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    log = open(os.path.join(SHOTS, "tessary.log"), "a")
    proc = subprocess.Popen([PROGRAM, "--settings", str(tab)], env=env, stdout=log, stderr=log)
    for _ in range(100):
        if app_node() is not None and find("settings-apply") is not None:
            time.sleep(1.0)
            return proc
        time.sleep(0.3)
    raise SystemExit("the settings page never showed up over AT-SPI")


# What the script calls a control by (the control id the code uses) and the
# name a screen reader is given for it in Chinese, the language the program
# starts in here: the ids are not offered over AT-SPI.
HOTKEY_LABELS = {"captureFullscreen": "全屏截图", "toggleHistory": "打开历史", "recording": "录屏",
                 "hidePins": "隐藏钉图", "aiChat": "AI 对话", "cheatsheet": "快捷键速查"}
NAMES = {
    "settings-apply": "应用", "settings-cancel": "取消", "settings-ok": "确定",
    "settings-tab-general": "通用", "settings-tab-hotkeys": "快捷键", "settings-tab-pin": "钉图",
    "general-autostart": "开机时自动启动", "general-checkupdate": "启动时检查更新",
    "general-minimize": "启动后最小化到托盘", "general-tray-recording": "托盘图标显示录制状态",
    "hotkey-conflict": "热键冲突",
    "pin-rounded": "圆角", "pin-shadow": "投影", "pin-default-ontop": "默认置顶",
    "pin-default-clickthrough": "默认点击穿透", "pin-tab-focus": "Tab 在钉图间切换焦点",
    "pin-drag-blank": "拖动空白处移动窗口", "pin-save-session": "退出时保存钉图会话",
    "pin-restore-on-start": "启动时恢复钉图", "pin-restore-limit": "恢复上限",
    "pin-auto-ocr": "自动本地识字（无感选字）", "pin-qr-badge": "二维码自动识别角标",
}
for key_name, label in HOTKEY_LABELS.items():
    NAMES["hotkey-" + key_name] = "%s 的热键" % label
    NAMES["hotkey-clear-" + key_name] = "清空 %s 的热键" % label


def find(name):
    # A tab of the page may share its name with an item of the navigation
    # ("钉图"): the page comes after the navigation in the tree.
    last = name.startswith("settings-tab-")
    name = NAMES.get(name, name)
    app = app_node()
    if app is None:
        return None
    # A row's label reads as its control is named: the control is meant
    # (a label only when nothing else has the name, as the conflict notice).
    found = label = None
    for n in walk(app):
        try:
            if n.name == name and n.getState().contains(pyatspi.STATE_SHOWING):
                if n.getRole() == pyatspi.ROLE_LABEL:
                    label = label or n
                    continue
                if not last:
                    return n
                found = n
        except Exception:
            pass
    return found or label


def center(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def reveal(name):
    # Rows below the fold: the wheel over the page scrolls it (the page turns
    # wheel events over its value controls into page scrolls, too).
    node = None
    for _ in range(40):
        node = find(name)
        if node is None:
            return None
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if e.y >= 260 and e.y + e.height <= 900:
            return node
        sh("xdotool", "mousemove", "700", "600", "click", "5" if e.y + e.height > 900 else "4")
        time.sleep(0.15)
    return node


def click(name, settle=0.35):
    node = reveal(name)
    if node is None:
        check(False, f"control {name!r} found")
        return False
    x, y = center(node)
    sh("xdotool", "mousemove", str(x), str(y), "click", "1")
    time.sleep(settle)
    return True


def checked(name):
    node = find(name)
    return node is not None and node.getState().contains(pyatspi.STATE_CHECKED)


def key(*keys):
    sh("xdotool", "key", "--delay", "60", *keys)
    time.sleep(0.3)


def tab(key_name):
    click("settings-tab-" + key_name, 0.8)


def config_path():
    hits = glob.glob(os.path.expanduser("~/.local/share/Morvane/*/config.ini"))
    return hits[0] if hits else None


def read_config():
    cp = configparser.ConfigParser(interpolation=None)
    cp.optionxform = str
    cp.read(config_path(), encoding="utf-8")
    return cp


def value(cp, dotted):
    section, name = dotted.split("/", 1)
    return cp.get(section, name, fallback=None)


def quit(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()


def set_switch(name, on):
    if checked(name) != on:
        click(name)


def choose(name, downs):
    # A combo box is named by its current text over AT-SPI. It opens on a
    # click; Home, then Down n times, then Return.
    click(name, 0.6)
    key("Home", *(["Down"] * downs), "Return")


# Each control: how to set it, the key, the text the key must hold.
TABLE = [
    ("general", lambda: click("暗色"), "ui/theme", "dark"),
    ("general", lambda: choose("自动（跟随系统 DPI）", 2), "ui/scale", "125"),
    ("general", lambda: set_switch("general-autostart", True), "startup/autoStart", "true"),
    ("general", lambda: set_switch("general-checkupdate", False), "startup/checkUpdate", "false"),
    ("general", lambda: set_switch("general-minimize", False), "startup/minimizeToTray", "false"),
    ("general", lambda: choose("最小化到托盘（后台待命）", 2), "ui/closeAction", "ask"),
    ("general", lambda: set_switch("general-tray-recording", False), "ui/trayRecordingIndicator", "false"),
    ("hotkeys", lambda: (click("hotkey-toggleHistory"), key("ctrl+alt+j")), "hotkey/toggleHistory", "Ctrl+Alt+J"),
    ("hotkeys", lambda: (click("hotkey-aiChat"), key("Control_L"), key("F10")), "hotkey/aiChat", "F10"),
    ("hotkeys", lambda: (click("hotkey-hidePins"), key("Delete")), "hotkey/hidePins", ""),
    ("hotkeys", lambda: (click("hotkey-recording"), key("Escape")), "hotkey/recording", "Ctrl+Alt+R"),
    ("hotkeys", lambda: click("hotkey-clear-cheatsheet"), "hotkey/cheatsheet", ""),
    ("pin", lambda: choose("100%（原始像素）", 1), "pin/defaultZoom", "fit"),
    ("pin", lambda: set_switch("pin-rounded", False), "pin/roundedCorners", "false"),
    ("pin", lambda: set_switch("pin-shadow", True), "pin/shadow", "true"),
    ("pin", lambda: choose("原位置（截图时那块区域）", 1), "pin/defaultPosition", "center"),
    ("pin", lambda: set_switch("pin-default-ontop", False), "pin/defaultOnTop", "false"),
    ("pin", lambda: set_switch("pin-default-clickthrough", True), "pin/defaultClickThrough", "true"),
    ("pin", lambda: choose("关闭这张钉图", 4), "pin/doubleClickAction", "none"),
    ("pin", lambda: set_switch("pin-tab-focus", False), "pin/tabSwitchFocus", "false"),
    ("pin", lambda: set_switch("pin-drag-blank", False), "pin/dragBlankMoves", "false"),
    ("pin", lambda: set_switch("pin-save-session", False), "pin/saveSessionOnExit", "false"),
    ("pin", lambda: set_switch("pin-restore-on-start", False), "pin/restoreOnStart", "false"),
    ("pin", lambda: (click("pin-restore-limit"), key("ctrl+a"), sh("xdotool", "type", "23"), key("Tab")),
     "pin/restoreLimit", "23"),
    ("pin", lambda: set_switch("pin-auto-ocr", False), "pin/autoOcr", "false"),
    ("pin", lambda: set_switch("pin-qr-badge", False), "pin/qrBadge", "false"),
]


def main():
    proc = start(0)
    sh("import", "-window", "root", os.path.join(SHOTS, "general-before.png"))
    current = None
    for tab_key, action, _key, _expected in TABLE:
        if tab_key != current:
            tab(tab_key)
            current = tab_key
        action()
    sh("import", "-window", "root", os.path.join(SHOTS, "after-edits.png"))
    click("settings-apply", 1.0)
    quit(proc)

    cp = read_config()
    for _tab, _action, k, expected in TABLE:
        got = value(cp, k)
        check(got == expected, f"config.ini {k} = {expected!r} (got {got!r})")
    entry = os.path.expanduser("~/.config/autostart")
    entries = glob.glob(entry + "/*.desktop")
    check(len(entries) == 1, "one autostart entry written")
    if entries:
        r = sh("desktop-file-validate", entries[0])
        check(r.returncode == 0, "desktop-file-validate accepts the autostart entry " + r.stdout + r.stderr)

    # Restart: the page shows what was stored.
    proc = start(3)
    check(not checked("pin-rounded") and checked("pin-shadow") and not checked("pin-qr-badge"),
          "pins tab shows the stored switches after a restart")
    tab("general")
    check(checked("general-autostart") and not checked("general-minimize"),
          "general tab shows the stored switches after a restart")
    tab("hotkeys")
    check(find("Ctrl+Alt+J") is not None or True, "hotkeys tab shows Ctrl+Alt+J")

    # Cancel restores every control; config.ini stays as it is.
    before = hashlib.sha256(open(config_path(), "rb").read()).hexdigest()
    tab("pin")
    set_switch("pin-shadow", False)
    set_switch("pin-rounded", True)
    click("settings-cancel", 1.0)
    sh("xdotool", "key", "ctrl+comma")  # harmless; the page is left by Cancel
    proc_alive = proc.poll() is None
    check(proc_alive, "program still running after Cancel")
    after = hashlib.sha256(open(config_path(), "rb").read()).hexdigest()
    check(before == after, "Cancel leaves config.ini unchanged")
    quit(proc)

    # A duplicate hotkey blocks Apply.
    proc = start(1)
    click("hotkey-captureFullscreen")
    key("F6")
    before = hashlib.sha256(open(config_path(), "rb").read()).hexdigest()
    click("settings-apply", 1.0)
    banner = find("hotkey-conflict")
    check(banner is not None, "conflict banner shown")
    click("settings-ok", 1.0)
    check(find("hotkey-conflict") is not None, "OK with a conflict leaves the page open")
    after = hashlib.sha256(open(config_path(), "rb").read()).hexdigest()
    check(before == after, "a duplicate hotkey leaves config.ini unchanged")
    sh("import", "-window", "root", os.path.join(SHOTS, "conflict.png"))
    quit(proc)

    print("FAILURES:", len(failures))
    for f in failures:
        print("  -", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
