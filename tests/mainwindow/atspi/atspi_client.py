"""What the sessions' AT-SPI clients share: their checks, their waits and
keys, and reading the accessible tree as a screen reader reads it."""
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


class Abort(Exception):
    """A step the rest cannot do without."""


def pump(seconds=0.0):
    """Lets AT-SPI events in for `seconds`."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= deadline:
            return
        time.sleep(0.02)


def wait_for(condition, what, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Abort("not within %g seconds: %s" % (seconds, what))


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True, timeout=10)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True, timeout=60)


def children(node):
    return [c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c is not None]


def descendants(node, skip=(Atspi.Role.MENU_BAR, Atspi.Role.COMBO_BOX, Atspi.Role.SCROLL_BAR)):
    for child in children(node):
        yield child
        if child.get_role() not in skip:
            yield from descendants(child, skip)


def has(node, state):
    return node.get_state_set().contains(state)


def text_of(node):
    text = node.get_text_iface()
    # Named through the interface: newer bindings (PyGObject 3.50) find the
    # accessible's deprecated get_text() first, which takes no range.
    return Atspi.Text.get_text(text, 0, -1) if text is not None else None


def spoken_name(node):
    """What a reader says a box or list is: its label where one is tied to it."""
    if node.get_role() not in (Atspi.Role.TEXT, Atspi.Role.COMBO_BOX):
        return node.get_name()
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY and relation.get_n_targets():
            return relation.get_target(0).get_name()
    return node.get_name()
