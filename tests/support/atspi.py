"""The program's tree as assistive technology reads it, over AT-SPI."""

import pyatspi


def app_node():
    """The program's application node on the desktop, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        try:
            a = desktop.getChildAtIndex(i)
        except Exception:
            continue
        if a is not None and a.name and a.name.lower().startswith("tessary"):
            return a
    return None


def walk(node, depth=0, deepest=80):
    """Every node under `node`, itself first; nodes that vanish are skipped."""
    if node is None or depth > deepest:
        return
    yield node
    try:
        n = node.childCount
    except Exception:
        return
    for i in range(n):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, deepest)
