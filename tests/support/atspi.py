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


def children(node):
    """The children of `node`; those that vanish as they are read are skipped."""
    try:
        n = node.childCount
    except Exception:
        return
    for i in range(n):
        try:
            yield node.getChildAtIndex(i)
        except Exception:
            continue


def walk(node, depth=0, deepest=80):
    """Every node under `node`, itself first; nodes that vanish are skipped."""
    if node is None or depth > deepest:
        return
    yield node
    for child in children(node):
        yield from walk(child, depth + 1, deepest)


def walk_visible(node, depth=0, deepest=80):
    """(node, states) for every visible node under `node`, itself first.

    A node that is not visible is not entered: nothing under a hidden widget
    is visible either, and the pages of a stack that are not shown hold most
    of a window's nodes, so this reads a fraction of the tree, with one
    round trip for the states of each node it does read."""
    if node is None or depth > deepest:
        return
    try:
        states = node.getState()
    except Exception:
        return
    if not states.contains(pyatspi.STATE_VISIBLE):
        return
    yield node, states
    for child in children(node):
        yield from walk_visible(child, depth + 1, deepest)
