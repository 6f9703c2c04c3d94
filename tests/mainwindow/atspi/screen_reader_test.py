"""Sonabel as a screen reader meets it: the running program, read from
outside over AT-SPI while the keyboard drives it.

Run inside run-session, which provides the display, the window manager,
the session bus and the accessibility bus.
Usage: screen_reader_test.py SONABEL FIXTURES

Every wait is bounded and says what it waited for; a text query that does
not answer within a second fails the test.
"""
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import warnings

import gi

import reference_units
import text_queries
from atspi_client import (Abort, check, children, descendants, failures, has, key, pump, spoken_name, text_of,
                          type_text, wait_for)

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SONABEL, FIXTURES = sys.argv[1], os.path.realpath(sys.argv[2])  # as the file dialog reports paths
ANSWER_SECONDS = 1.0
CONTROL_ROLES = (Atspi.Role.TEXT, Atspi.Role.COMBO_BOX, Atspi.Role.RADIO_BUTTON, Atspi.Role.CHECK_BOX)


def controls(panel):
    return [n for n in descendants(panel) if n.get_role() in CONTROL_ROLES]


def role(node):
    return node.get_role_name()


# Focus and text events, as a screen reader receives them.
events = []


def on_event(event):
    try:
        source = event.source
        parent = source.get_parent()
        events.append((event.type, event.detail1, source.get_role_name(), source.get_name(),
                       parent.get_name() if parent else "", parent.get_role_name() if parent else ""))
    except GLib.Error:
        pass


LISTENED = ("object:state-changed:focused", "object:text-caret-moved", "object:text-selection-changed")


def focused_since(mark, role_name=None):
    return [e for e in events[mark:]
            if e[0] == "object:state-changed:focused" and e[1] == 1 and (role_name is None or e[2] == role_name)]


class Program:
    def __init__(self):
        self.process = subprocess.Popen([SONABEL], env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.app = wait_for(self._find, "Sonabel on the accessibility bus", 30)
        # Every name and state read fresh from the program.
        self.app.set_cache_mask(Atspi.Cache.NONE)
        self.frame = wait_for(lambda: self._window(Atspi.Role.FRAME, "Sonabel"), "the window", 20)
        wait_for(lambda: has(self.frame, Atspi.StateType.ACTIVE), "the window to be active")

    def _find(self):
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.process.pid:
                    return app
            except GLib.Error:
                pass
        return None

    def _window(self, role_wanted, name=None):
        for window in children(self.app):
            if window.get_role() == role_wanted and (name is None or window.get_name() == name):
                return window
        return None

    def dialogs(self):
        return [w for w in children(self.app) if w.get_role() in (Atspi.Role.DIALOG, Atspi.Role.ALERT)
                and has(w, Atspi.StateType.SHOWING)]

    def panels(self):
        client = next(c for c in children(self.frame) if c.get_role() == Atspi.Role.FILLER)
        return client, [p for p in children(client) if p.get_role() == Atspi.Role.PANEL]

    def named(self, name, role_wanted, panel=None):
        nodes = [n for n in descendants(panel or self.frame) if n.get_role() == role_wanted and spoken_name(n) == name]
        if len(nodes) != 1:
            raise Abort("%d controls %s (%s)" % (len(nodes), name, role_wanted.value_nick))
        return nodes[0]

    def focused(self):
        for node in descendants(self.frame):
            if has(node, Atspi.StateType.FOCUSED):
                return node
        return None

    def open_typed(self, path):
        """Open through the dialog, typing the path, as a keyboard user does."""
        key("ctrl+o")
        dialog = wait_for(lambda: next(iter(self.dialogs()), None), "the file dialog")
        wait_for(lambda: has(dialog, Atspi.StateType.ACTIVE), "the file dialog to be active")
        type_text(path)
        key("Return")
        wait_for(lambda: not any(d.get_name() == dialog.get_name() and d.get_role() == Atspi.Role.DIALOG
                                 for d in self.dialogs()), "the file dialog to close")

    def quit(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# The window's controls by panel, in their order in the tree: role and
# the name spoken for them.
TOP = [("combo box", "バージョン")]
ID3V1 = [("text", "タイトル"), ("text", "アーティスト"), ("text", "アルバム"), ("text", "トラック"), ("text", "年"),
         ("text", "コメント"), ("combo box", "ジャンル")]
ID3V2 = [("text", "シリーズ"), ("text", "タイトル"), ("text", "サブタイトル"), ("text", "主なアーティストソリスト"),
         ("text", "バンド オーケストラ"), ("text", "指揮者"), ("text", "リミックス"), ("text", "アルバム"),
         ("text", "トラック"), ("text", "トラック数"), ("text", "年"), ("text", "ジャンル"), ("text", "コメントの説明"),
         ("text", "コメント"), ("radio button", "Latin1(ISO8859-1)"), ("radio button", "Unicode(ISO10646-1)"),
         ("check box", "フレームの圧縮"), ("check box", "非同期化")]
# The values shown for the two files, by panel and name.
V1_VALUES = {"タイトル": "夜明けのうた", "アーティスト": "山田太郎", "アルバム": "Tokyo", "トラック": "7", "年": "1999",
             "コメント": "", "ジャンル": "ロック"}
V2_VALUES = {"シリーズ": "シリーズ", "タイトル": "ロック・ソング", "サブタイトル": "", "主なアーティストソリスト": "山田太郎",
             "バンド オーケストラ": "Band", "指揮者": "", "リミックス": "", "アルバム": "東京", "トラック": "5",
             "トラック数": "", "年": "1998", "ジャンル": "(17)", "コメントの説明": "説明", "コメント": "コメントです"}


def check_names(program):
    client, panels = program.panels()
    top = [n for n in children(client) if n.get_role() in CONTROL_ROLES]
    found = [[(role(n), spoken_name(n)) for n in top]] + [[(role(n), spoken_name(n)) for n in controls(p)]
                                                          for p in panels[:2]]
    for wanted, got, panel in zip((TOP, ID3V1, ID3V2), found, ("window", "ID3v1 panel", "ID3v2 panel")):
        check(got == wanted, "the %s's controls, roles and names: %s" % (panel, got))
        names = [name for _, name in got]
        check(len(set(names)) == len(names), "no two controls of the %s share a name" % panel)
    check(len(panels) == 2, "two panels on the window")


def check_empty(program):
    _, panels = program.panels()
    filled = [(spoken_name(n), text_of(n)) for panel in panels[:2] for n in controls(panel)
              if n.get_role() == Atspi.Role.TEXT and text_of(n) != ""]
    check(not filled, "every text box reads nothing at start-up: %s" % filled)


def check_values(program, panel, values):
    for node in controls(panel):
        name = spoken_name(node)
        if name in values:
            check(text_of(node) == values[name], "%s reads %r: %r" % (name, values[name], text_of(node)))


def file_label(program):
    """The path's label, the window's status bar: Orca's status-bar command reads it."""
    bars = [n for n in descendants(program.frame) if n.get_role() == Atspi.Role.STATUS_BAR]
    if len(bars) != 1:
        raise Abort("%d status bars, not the file label alone" % len(bars))
    return bars[0]


VERSIONS = ["ID3v1", "ID3v1.1", "ID3v2.2", "ID3v2.3", "タグなし"]


def check_list_position(program, node, position, size):
    """Where Am I tells a list's place among its items ("4 of 5"): Orca 48 reads it from the list's attributes,
    which the toolkit passes on from 6.8."""
    toolkit = tuple(int(part) for part in program.app.get_toolkit_version().split(".")[:2])
    if toolkit < (6, 8):
        print("note the toolkit %s passes on no attributes of a list" % program.app.get_toolkit_version(), flush=True)
        return
    attributes = node.get_attributes() or {}
    check(attributes.get("posinset") == str(position) and attributes.get("setsize") == str(size),
          "the list %s tells its place, %d of %d: %s" % (spoken_name(node), position, size, attributes))


def check_opened(program, mark, path, version, panel_index, values):
    """After an Open from events[mark:]; the program sets the lists, and no list item takes the focus."""
    _, panels = program.panels()
    version_list = program.named("バージョン", Atspi.Role.COMBO_BOX)
    wait_for(lambda: text_of(version_list) == version, "the version list to read %s after the Open" % version)
    check(True, "the version list reads %s after the Open" % version)
    check_list_position(program, version_list, VERSIONS.index(version) + 1, len(VERSIONS))
    check(file_label(program).get_name() == path, "the file label speaks the path %s: %r"
          % (path, file_label(program).get_name()))
    check(program.frame.get_description() == path, "the window describes itself by the path, spoken with it: %r"
          % program.frame.get_description())
    check_values(program, panels[panel_index], values)
    focus = wait_for(program.focused, "a control of the window to have the focus after the Open")
    check(has(program.frame, Atspi.StateType.ACTIVE), "the window is active again after the Open, %s focused"
          % spoken_name(focus))
    pump(1.0)
    items = [e for e in focused_since(mark, "list item") if e[5] == "combo box"]
    check(not items, "no list's item takes the focus when the Open sets the lists: %s" % items)


def pick(program, list_name, panel, key_name, item):
    """Picks the next item of a list with the keyboard."""
    combo = program.named(list_name, Atspi.Role.COMBO_BOX, panel)
    for _ in range(30):
        if has(combo, Atspi.StateType.FOCUSED):
            break
        key("Tab")
        pump(0.2)
    check(has(combo, Atspi.StateType.FOCUSED), "Tab reaches the list %s" % list_name)
    mark = len(events)
    key(key_name)
    try:
        wait_for(lambda: text_of(combo) == item, "the list %s to read %s" % (list_name, item), 5)
        check(True, "the list %s reads %s after a pick" % (list_name, item))
    except Abort as failure:
        check(False, str(failure))
    try:
        wait_for(lambda: any(e[2] == "list item" and e[3] == item for e in focused_since(mark)),
                 "the focus event for the picked item %s" % item, 5)
        check(True, "the picked item %s takes the focus" % item)
    except Abort as failure:
        check(False, str(failure))


def check_first_tab_into(program, name, panel):
    """Tab by Tab to the box `name`. The first Tab into a box: its focus reaches a reader before its caret moves
    and before its text is selected. Orca takes a caret moving in a box as the focus arriving there, silently,
    and then says nothing of the focus; it speaks a selection it is told of before the focus as text of its own,
    before the box's name. And the box left tells nothing of its text: Orca says "Text unselected" for it."""
    box = program.named(name, Atspi.Role.TEXT, panel)
    told_late, told_leaving, filled = [], [], []
    previous = program.focused()
    for _ in range(30):
        mark = len(events)
        key("Tab")
        pump(0.3)
        entered = program.focused()
        if entered is not None and entered.get_role() == Atspi.Role.TEXT and text_of(entered):
            pump(0.2)
            mine = [e[0] for e in events[mark:] if e[3] == entered.get_name() and e[0] != "object:text-caret-moved"
                    and (e[0] != "object:state-changed:focused" or e[1] == 1)]
            filled.append(entered.get_name())
            if not mine or mine[0] != "object:state-changed:focused" or "object:text-selection-changed" not in mine:
                told_late.append("%s: %s" % (entered.get_name(), mine))
        if previous is not None and previous.get_role() == Atspi.Role.TEXT and entered is not None:
            told_leaving += ["%s: %s" % (e[3], e[0]) for e in events[mark:]
                             if e[0] == "object:text-selection-changed" and e[3] == previous.get_name()
                             and e[3] != entered.get_name()]
        previous = entered
        if has(box, Atspi.StateType.FOCUSED):
            break
    wait_for(lambda: focused_since(mark, "text"), "the focus event of %s" % name, 5)
    pump(0.5)
    own = [e[0] for e in events[mark:] if e[3] == name and (e[0] == "object:text-caret-moved"
                                                            or e[0] == "object:state-changed:focused" and e[1] == 1)]
    check(bool(own) and own[0] == "object:state-changed:focused",
          "Tab into %s: its focus comes before its caret moves: %s" % (name, own))
    check(len(filled) >= 3 and not told_late, "Tab into a filled box (%s): its focus comes before its text is "
          "selected: %s" % (", ".join(filled), told_late))
    check(not told_leaving, "a box left with Tab tells nothing of its text: %s" % told_leaving)


def check_menus(program):
    mark = len(events)
    key("F10")
    wait_for(lambda: any(e[2] == "menu item" and e[3] == "ファイル" for e in focused_since(mark)), "F10's menu")
    mark = len(events)
    key("Right")
    wait_for(lambda: any(e[2] == "menu item" and e[3] == "切り取り" for e in focused_since(mark)),
             "the Edit menu's first item to take the focus")
    pump(1.0)
    window_focus = [e for e in focused_since(mark) if e[2] not in ("menu item", "menu", "menu bar", "popup menu")]
    check(not window_focus, "moving to the Edit menu speaks its items, and no control of the window: %s"
          % window_focus)
    mark = len(events)
    key("Escape")
    wait_for(lambda: focused_since(mark, "text") or focused_since(mark, "combo box"),
             "the focus back in the window after the menu")
    check(True, "Escape from the menu gives the keyboard back to the window")


def check_error_box(program, path):
    key("ctrl+o")
    dialog = wait_for(lambda: next(iter(program.dialogs()), None), "the file dialog")
    wait_for(lambda: has(dialog, Atspi.StateType.ACTIVE), "the file dialog to be active")
    type_text(path)
    mark = len(events)
    key("Return")
    alert = wait_for(lambda: next((d for d in program.dialogs() if d.get_role() == Atspi.Role.ALERT), None),
                     "the error box")
    texts = [n.get_name() for n in descendants(alert) if n.get_role() == Atspi.Role.LABEL]
    check(any(path in t and "範囲外" in t for t in texts), "the error box says the file and the problem: %s" % texts)
    # Orca 48 presents the box before the toolkit shows its message, and reads the message only as the box's own.
    check(alert.get_name().startswith("Sonabel") and any(t in alert.get_name() for t in texts),
          "the error box is named by its caption and its message: %r" % alert.get_name())
    buttons = [n.get_name() for n in descendants(alert) if n.get_role() == Atspi.Role.PUSH_BUTTON]
    check(buttons == ["OK"], "the error box has one button, OK: %s" % buttons)
    # The role's name as this libatspi gives it: "push button" in 2.46, "button" in 2.56.
    button = Atspi.role_get_name(Atspi.Role.PUSH_BUTTON)
    wait_for(lambda: any(e[2] == button for e in focused_since(mark)), "the error box's button to take the focus")
    check(True, "the error box's button takes the focus")
    mark = len(events)
    key("Return")
    wait_for(lambda: not program.dialogs(), "the error box to close")
    focus = wait_for(program.focused, "a control of the window to have the focus after the error box")
    wait_for(lambda: has(program.frame, Atspi.StateType.ACTIVE), "the window to be active after the error box")
    check(bool(focused_since(mark)), "the focus is back in the window after the error box, on %s" % spoken_name(focus))


def caret_moves(text, arrow, start, end):
    """Where Ctrl+arrow takes the caret from `start` until `end`, read back over the bus."""
    stops = [start]
    while stops[-1] != end and len(stops) < 100:
        subprocess.run(["xdotool", "key", "--delay", "0", "ctrl+" + arrow], check=True, timeout=10)
        deadline = time.monotonic() + 2
        while text.get_caret_offset() == stops[-1]:
            if time.monotonic() > deadline:
                return stops + ["no move"]
            time.sleep(0.01)
        stops.append(text.get_caret_offset())
    return stops


def choose_version(program, version):
    version_list = program.named("バージョン", Atspi.Role.COMBO_BOX)
    version_list.get_component_iface().grab_focus()
    wait_for(lambda: has(version_list, Atspi.StateType.FOCUSED), "the version list to take the focus")
    for _ in range(5):
        if text_of(version_list) == version:
            return
        key("Up")
        pump(0.3)
    raise Abort("the version list does not reach %s with Up" % version)


def check_caret_words(program):
    """Where each box's own caret stops on Ctrl+Right from the text's start and on Ctrl+Left from its end,
    for each text the queries will ask of it: the words a reader must be given there. Keyed by the box's
    place among the boxes and the text it holds."""
    stops = {}
    differ = []
    for version in ("ID3v2.3", "ID3v1.1"):
        choose_version(program, version)
        boxes = list(text_queries.boxes(program.frame))  # a panel shown is given anew
        for number, box in enumerate(boxes):
            if any(n == number for n, _ in stops) or not has(box, Atspi.StateType.SHOWING):
                continue
            box.get_component_iface().grab_focus()
            wait_for(lambda: has(box, Atspi.StateType.FOCUSED), "box %d to take the focus" % number)
            multi_line = has(box, Atspi.StateType.MULTI_LINE)
            text = box.get_text_iface()
            for wanted in text_queries.TEXTS + (text_queries.LINES if multi_line else []):
                box.get_editable_text_iface().set_text_contents(wanted)
                held, length = text_of(box), text.get_character_count()
                text.set_caret_offset(0)
                wait_for(lambda: text.get_caret_offset() == 0, "the caret at the start of box %d" % number)
                forward = caret_moves(text, "Right", 0, length)
                backward = caret_moves(text, "Left", length, 0)[::-1]
                if forward != backward or "no move" in forward:
                    differ.append("%s %r: Ctrl+Right %s, Ctrl+Left %s" % (box.get_name(), held, forward, backward))
                stops[(number, held)] = forward
    check(len({number for number, _ in stops}) == len(boxes) == 20,
          "Ctrl+Left and Ctrl+Right moved the caret in all 20 boxes: %d" % len({n for n, _ in stops}))
    check(not differ, "Ctrl+Left from the end stops where Ctrl+Right from the start does: %d differ%s"
          % (len(differ), "".join("\n     " + d for d in differ[:8])))
    print("note the caret's stops in %r: %s" % (text_queries.TEXTS[4], stops.get((0, text_queries.TEXTS[4]))),
          flush=True)
    return stops


def check_text_queries(program, caret_stops):
    """Every text query of every box, each answered within a second, and as
    a correct boundary finder would answer it: the words as the box's caret
    passes them."""
    query = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "text_queries.py"), str(program.process.pid)],
                             stdout=subprocess.PIPE, text=True, encoding="utf-8")
    waiting = "the box list"
    deadline = time.monotonic() + 10
    answers = boxes = 0
    slowest = 0.0
    wrong = []
    done = False
    try:
        while not done:
            ready, _, _ = select.select([query.stdout], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                check(False, "no answer within %g seconds to %s" % (ANSWER_SECONDS, waiting))
                return
            line = query.stdout.readline()
            if not line:
                check(False, "the text queries ended early, after %s" % waiting)
                return
            item = json.loads(line)
            deadline = time.monotonic() + ANSWER_SECONDS
            if item["kind"] == "boxes":
                boxes = item["count"]
            elif item["kind"] == "query":
                waiting = "the %s %s offset %d of %r in %s" % (item["boundary"], item["side"], item["offset"],
                                                               item["text"], item["box"])
            elif item["kind"] == "answer":
                answers += 1
                slowest = max(slowest, item["seconds"])
                problem = answer_problem(item, caret_stops)
                if problem:
                    wrong.append(problem)
            elif item["kind"] == "no granularities":
                print("note the toolkit's bridge has no string-at-offset call: " + item["error"], flush=True)
            done = item["kind"] == "done"
    finally:
        query.kill()
        query.wait()
    check(boxes == 20, "text queries asked of all 20 boxes: %d" % boxes)
    check(answers > 0, "%d text queries answered, each within %g seconds, the slowest in %.3f"
          % (answers, ANSWER_SECONDS, slowest))
    check(not wrong, "every text unit as a correct boundary finder gives it: %d differ%s"
          % (len(wrong), "".join("\n     " + problem for problem in wrong[:8])))


KIND = {"char": "char", "word start": "word", "word end": "word", "word": "word", "sentence start": "sentence",
        "sentence end": "sentence", "sentence": "sentence", "line start": "line", "line end": "line", "line": "line",
        "paragraph": "paragraph"}


def answer_problem(item, caret_stops):
    """What is wrong with one answer, or None."""
    text, offset, side = item["text"], item["offset"], item["side"]
    got = (item["content"], item["start"], item["end"])
    kind = KIND[item["boundary"]]
    starts = None
    if kind == "word":
        starts = caret_stops.get((item["number"], text))
        if starts is None:
            return "no caret stops found for %r in %s" % (text, item["box"])
    start, end = reference_units.unit(text, kind, side, offset, item["multi_line"], starts)
    wanted = (text[start:end], start, end)
    if got == wanted:
        return None
    return "%s %s offset %d of %r in %s: %r, not %r" % (item["boundary"], side, offset, text, item["box"], got,
                                                      wanted)


# A folder as old Japanese collections are: a plain name, a UTF-8 name, and
# a name in Shift-JIS bytes, which the dialog shows through code page 932.
MUSIC = {b"plain.mp3": "mutagen-v23.mp3", "日本語の歌.mp3".encode(): "mutagen-v1.mp3",
         "テスト".encode("cp932") + b".mp3": "mutagen-v23.mp3"}
HEARD = {"plain.mp3", "日本語の歌.mp3", "テスト.mp3"}
FILE_LIST = "ファイルの一覧"


def check_file_dialog(program, folder):
    """The Open dialog as a reader hears it: its columns, places and name field, and every MP3 of the
    folder as the keys walk its list; the Shift-JIS one, picked there, opens."""
    music = os.path.join(folder, "music")
    os.mkdir(music)
    for name, fixture in MUSIC.items():
        shutil.copy(os.path.join(FIXTURES, fixture), os.path.join(os.fsencode(music), name))
    key("ctrl+o")
    dialog = wait_for(lambda: next(iter(program.dialogs()), None), "the file dialog")
    wait_for(lambda: has(dialog, Atspi.StateType.ACTIVE), "the file dialog to be active")
    check(dialog.get_name() == "開く", "the Open dialog is named 開く: %r" % dialog.get_name())
    type_text(music)
    mark = len(events)
    key("Return")
    files = wait_for(lambda: next((n for n in descendants(dialog, ()) if n.get_name() == FILE_LIST), None),
                     "the dialog's list of files")
    wait_for(lambda: files.get_description() == music, "the list to be of %s" % music)
    pump(0.5)
    moved = [e for e in focused_since(mark) if e[4] == FILE_LIST]
    check(not moved, "the folder typed in the name field moves no reader's focus into the list: %s" % moved)
    table = files.get_table_iface()
    headers = [Atspi.Table.get_column_header(table, c).get_name() for c in range(Atspi.Table.get_n_columns(table))]
    check(headers == ["名前", "サイズ", "種類", "更新日時"], "the list's columns: %s" % headers)
    places = next((n for n in descendants(dialog, ()) if n.get_name() == "場所"), None)
    place_names = [c.get_name() for c in children(places)] if places else []
    check("ホーム" in place_names, "the places list holds ホーム: %s" % place_names)
    fields = [spoken_name(n) for n in descendants(dialog, ()) if n.get_role() == Atspi.Role.TEXT]
    check(any("ファイル名" in f for f in fields), "the name field is spoken as ファイル名: %s" % fields)

    # Into the list with the keys, and down it to its end.
    mark = len(events)
    key("shift+Tab")
    # The list's own focus, or its entry's (Qt 6.4 sends only the entry's).
    wait_for(lambda: [e for e in focused_since(mark) if FILE_LIST in (e[3], e[4])], "the list's focus event")
    heard = [e[3] for e in focused_since(mark) if e[4] == FILE_LIST]
    for _ in range(len(MUSIC) + 2):
        mark = len(events)
        key("Down")
        pump(0.3)
        heard += [e[3] for e in focused_since(mark) if e[4] == FILE_LIST]
    mp3s = {name for name in heard if name.endswith(".mp3")}
    check(mp3s == HEARD, "walking the list speaks every MP3 of the folder: %s" % sorted(set(heard)))

    # The Shift-JIS one, picked and opened with Return.
    key("Home")
    for _ in range(len(MUSIC) + 1):
        pump(0.3)
        current = [e[3] for e in events if e[0] == "object:state-changed:focused" and e[1] == 1 and e[4] == FILE_LIST]
        if current and current[-1] == "テスト.mp3":
            break
        key("Down")
    mark = len(events)
    key("Return")
    wait_for(lambda: not program.dialogs(), "the file dialog to close on Return")
    check_opened(program, mark, os.path.join(music, "テスト.mp3"), "ID3v2.3", 1, V2_VALUES)


class KeepingReader:
    """A reader of its own process that keeps the states it read, as Orca does."""

    def __init__(self, program):
        self.process = subprocess.Popen([sys.executable, os.path.join(HERE, "keeping_reader.py"),
                                         str(program.process.pid)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)

    def states(self):
        self.process.stdin.write("read\n")
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], 20)
        if not ready:
            raise Abort("the keeping reader did not answer within 20 s")
        return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def check_panel_visible(program, kept, panel_index):
    """A panel shown is visible and showing with each of its boxes and lists, to a reader that read it while
    hidden and to one that meets it now: Orca's flat review passes over what is not both."""
    fresh = KeepingReader(program)
    try:
        for reader, states in (("a reader that read it hidden", kept.states()), ("a new reader", fresh.states())):
            panel = {name: state for name, state in states.items() if name.startswith("%d " % panel_index)}
            hidden = [name for name, state in panel.items() if state != [True, True]]
            check(len(panel) > 1 and not hidden, "panel %d and its %d controls are visible and showing to %s: "
                  "not %s" % (panel_index, len(panel) - 1, reader, hidden))
    finally:
        fresh.close()


def write_overflow_file(folder):
    """An ID3v2.3 tag whose track number overflows."""
    body = b"\x0070000"
    frame = b"TRCK" + len(body).to_bytes(4, "big") + b"\x00\x00" + body
    size = len(frame)
    synchsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    path = os.path.join(folder, "overflow.mp3")
    with open(path, "wb") as file:
        file.write(b"ID3\x03\x00\x00" + synchsafe + frame + b"\xff\xfb" + bytes(400))
    return path


def main():
    warnings.simplefilter("ignore", DeprecationWarning)  # the calls Orca 43 makes
    listener = Atspi.EventListener.new(on_event)
    for name in LISTENED:
        listener.register(name)
    program = Program()
    folder = tempfile.mkdtemp()
    kept = None
    try:
        client, panels = program.panels()
        check_names(program)
        check_empty(program)
        version_list = program.named("バージョン", Atspi.Role.COMBO_BOX)
        genre_list = program.named("ジャンル", Atspi.Role.COMBO_BOX, panels[0])
        check(text_of(version_list) == "タグなし", "the version list reads タグなし at start-up")
        check(text_of(genre_list) == "", "the genre list reads nothing at start-up")
        check(file_label(program).get_name() == "", "the file label is empty at start-up")
        kept = KeepingReader(program)
        at_start = kept.states()
        check(len(at_start) > 2 and all(state == [False, False] for state in at_start.values()),
              "a reader that keeps what it read reads both panels hidden at start-up: %s" % at_start)

        v1 = os.path.join(FIXTURES, "mutagen-v1.mp3")
        mark = len(events)
        program.open_typed(v1)
        check_opened(program, mark, v1, "ID3v1.1", 0, V1_VALUES)
        check_panel_visible(program, kept, 0)
        pick(program, "バージョン", None, "Up", "ID3v1")
        # A panel shown is given anew: its controls are read again.
        pick(program, "ジャンル", program.panels()[1][0], "Down", "テクノ")

        v2 = os.path.join(FIXTURES, "mutagen-v23.mp3")
        mark = len(events)
        program.open_typed(v2)
        check_opened(program, mark, v2, "ID3v2.3", 1, V2_VALUES)
        check_panel_visible(program, kept, 1)
        check_first_tab_into(program, "トラック数", program.panels()[1][1])
        check_menus(program)
        check_error_box(program, write_overflow_file(folder))
        check_text_queries(program, check_caret_words(program))
        check_file_dialog(program, folder)
    except Abort as failure:
        check(False, str(failure))
    finally:
        if kept is not None:
            kept.close()
        program.quit()
        shutil.rmtree(folder)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
