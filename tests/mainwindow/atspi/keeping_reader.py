"""The panels as a screen reader that keeps what it read sees them: Orca
runs AT-SPI's main loop, under which the client library keeps each
object's states and updates them only from the events the program sends.
Usage: keeping_reader.py PID. For each line on stdin, once the events sent
meanwhile came in, prints one JSON line: for each panel of the program of
process PID, and its boxes and lists, "PANEL ROLE NAME": [visible, showing].
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from atspi_client import children, descendants  # noqa: E402

PID = int(sys.argv[1])


def read():
    app = next(a for a in children(Atspi.get_desktop(0)) if a.get_process_id() == PID)
    frame = next(w for w in children(app) if w.get_role() == Atspi.Role.FRAME)
    client = next(c for c in children(frame) if c.get_role() == Atspi.Role.FILLER)
    states = {}
    for number, panel in enumerate(p for p in children(client) if p.get_role() == Atspi.Role.PANEL):
        for node in [panel] + list(descendants(panel)):
            if node.get_role() in (Atspi.Role.PANEL, Atspi.Role.TEXT, Atspi.Role.COMBO_BOX):
                state = node.get_state_set()
                states["%d %s %s" % (number, node.get_role_name(), node.get_name())] = [
                    state.contains(Atspi.StateType.VISIBLE), state.contains(Atspi.StateType.SHOWING)]
    return states


listener = Atspi.EventListener.new(lambda event: None)
for kind in ("object:state-changed", "object:children-changed", "object:property-change", "window"):
    listener.register(kind)


def on_line(source, condition):
    if not sys.stdin.readline():
        Atspi.event_quit()
        return False
    # Events that came meanwhile reach the client's cache first.
    GLib.timeout_add(500, answer)
    return True


def answer():
    print(json.dumps(read(), ensure_ascii=False), flush=True)
    return False


# Orca's main loop: the one under which the client keeps what it read.
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
Atspi.event_main()
