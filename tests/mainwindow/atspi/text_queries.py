"""Asks every text box of a running Sonabel for its text units over AT-SPI,
the way a screen reader does, and prints one JSON line per answer.

Run as its own process by screen_reader_test.py: a box whose query never
returns holds this process, not the test, and the test sees no line.
Usage: text_queries.py PID
"""
import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Japanese, ASCII, mixed, emoji (a thumb with a skin tone; a family joined
# by zero-width joiners) and empty text; lines only where a box has them.
TEXTS = ["夜明けの歌", "Dawn song", "2001", "Dawn 夜明け song. 次の文。", "東京の夜明け 第2番", "a\U0001F44D\U0001F3FDb c",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467 家族", ""]
LINES = ["一行目\n二行目\n", "Dawn song.\n夜明けの歌。古いコメント"]
# The toolkit's bridge answers these; it has no string-at-offset call.
BOUNDARIES = {
    "char": Atspi.TextBoundaryType.CHAR,
    "word start": Atspi.TextBoundaryType.WORD_START,
    "word end": Atspi.TextBoundaryType.WORD_END,
    "sentence start": Atspi.TextBoundaryType.SENTENCE_START,
    "sentence end": Atspi.TextBoundaryType.SENTENCE_END,
    "line start": Atspi.TextBoundaryType.LINE_START,
    "line end": Atspi.TextBoundaryType.LINE_END,
}
# Asked where the toolkit's bridge has the string-at-offset call.
GRANULARITIES = {
    "char": Atspi.TextGranularity.CHAR,
    "word": Atspi.TextGranularity.WORD,
    "sentence": Atspi.TextGranularity.SENTENCE,
    "line": Atspi.TextGranularity.LINE,
    "paragraph": Atspi.TextGranularity.PARAGRAPH,
}


def say(**fields):
    print(json.dumps(fields, ensure_ascii=False), flush=True)


def find_app(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    raise SystemExit("no application with process %d" % pid)


def boxes(node):
    """The window's text boxes, in the tree's order."""
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is None:
            continue
        if child.get_role() == Atspi.Role.TEXT:
            yield child
        elif child.get_role() not in (Atspi.Role.MENU_BAR, Atspi.Role.COMBO_BOX):
            yield from boxes(child)


def main():
    warnings.simplefilter("ignore", DeprecationWarning)  # the calls Orca 43 makes
    app = find_app(int(sys.argv[1]))
    app.set_cache_mask(Atspi.Cache.NONE)
    frame = next(app.get_child_at_index(i) for i in range(app.get_child_count())
                 if app.get_child_at_index(i).get_role() == Atspi.Role.FRAME)
    found = list(boxes(frame))
    say(kind="boxes", count=len(found))
    granularities = True
    for number, box in enumerate(found):
        name = box.get_name()
        multi_line = box.get_state_set().contains(Atspi.StateType.MULTI_LINE)
        # Every offset of the first box and of the multi-line one; the start
        # and the end of the others.
        every_offset = number == 0 or multi_line
        editable = box.get_editable_text_iface()
        text = box.get_text_iface()
        for wanted in TEXTS + (LINES if multi_line else []):
            editable.set_text_contents(wanted)
            # A box may take fewer characters than offered: ask of what it holds.
            # Named through the interface, as newer bindings find the
            # accessible's deprecated get_text() first.
            held = Atspi.Text.get_text(text, 0, -1)
            length = text.get_character_count()
            say(kind="text", box=name, text=held, length=length, multi_line=multi_line)
            for offset in range(length + 1) if every_offset else sorted({0, length}):
                asks = [(boundary, side, lambda o, ask=ask, code=code: ask(o, code))
                        for boundary, code in BOUNDARIES.items()
                        for side, ask in (("before", text.get_text_before_offset), ("at", text.get_text_at_offset),
                                          ("after", text.get_text_after_offset))]
                if granularities:
                    asks += [(boundary, "string at", lambda o, code=code: text.get_string_at_offset(o, code))
                             for boundary, code in GRANULARITIES.items()]
                for boundary, side, ask in asks:
                    say(kind="query", box=name, text=held, offset=offset, boundary=boundary, side=side)
                    began = time.monotonic()
                    try:
                        answer = ask(offset)
                    except GLib.Error as error:
                        # Qt 6.4's bridge has no string-at-offset call.
                        if side != "string at":
                            raise
                        say(kind="no granularities", error=str(error))
                        granularities = False
                        break
                    say(kind="answer", box=name, number=number, text=held, offset=offset, boundary=boundary,
                        side=side, multi_line=multi_line, content=answer.content, start=answer.start_offset,
                        end=answer.end_offset, seconds=time.monotonic() - began)
    say(kind="done")


if __name__ == "__main__":
    main()
