"""Sonabel started as users start it: with a file named on its command line,
from a shell or through its desktop entry as a file manager's Open With
runs it (by GLib, as GNOME's does), read back from outside over AT-SPI;
and its options, given no display at all.

Run inside run-session. Usage: command_line_test.py SONABEL FIXTURES DESKTOP_ENTRY VERSION

Every wait is bounded and says what it waited for.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

from atspi_client import (Abort, check, children, descendants, failures, has, key, spoken_name, text_of,  # noqa: E402
                          type_text, wait_for)

SONABEL, FIXTURES, DESKTOP_ENTRY, VERSION = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), *sys.argv[3:5]
V1, V23 = os.path.join(FIXTURES, "mutagen-v1.mp3"), os.path.join(FIXTURES, "mutagen-v23.mp3")


class Program:
    """One start of the program; `pid` for one that another program started."""

    def __init__(self, arguments=(), cwd=None, pid=None):
        self.process = None if pid else subprocess.Popen([SONABEL, *arguments], cwd=cwd)
        self.pid = pid or self.process.pid
        self.app = wait_for(self._find, "Sonabel on the accessibility bus")
        self.app.set_cache_mask(Atspi.Cache.NONE)
        self.frame = wait_for(lambda: self.window(Atspi.Role.FRAME), "the window")

    def _find(self):
        for app in children(Atspi.get_desktop(0)):
            try:
                if app.get_process_id() == self.pid:
                    return app
            except GLib.Error:
                pass
        return None

    def window(self, role):
        return next((w for w in children(self.app) if w.get_role() == role and has(w, Atspi.StateType.SHOWING)),
                    None)

    def focused(self):
        node = next((n for n in descendants(self.frame) if has(n, Atspi.StateType.FOCUSED)), None)
        return node and (node.get_role_name(), spoken_name(node))

    def settled(self):
        """What a user sees once the window is active and has a focused control."""
        wait_for(lambda: has(self.frame, Atspi.StateType.ACTIVE) and self.focused(), "the window active, focused")
        nodes = list(descendants(self.frame))
        version = next(n for n in nodes if n.get_role() == Atspi.Role.COMBO_BOX and spoken_name(n) == "バージョン")
        label = next(n for n in nodes if n.get_role() == Atspi.Role.STATUS_BAR)
        boxes = [(spoken_name(n), text_of(n)) for n in nodes
                 if n.get_role() == Atspi.Role.TEXT and has(n, Atspi.StateType.SHOWING)]
        return {"version": text_of(version), "file label": label.get_name(), "focus": self.focused(),
                "shown boxes": boxes}

    def open_typed(self, path):
        key("ctrl+o")
        wait_for(lambda: self.window(Atspi.Role.DIALOG) and has(self.window(Atspi.Role.DIALOG),
                                                                Atspi.StateType.ACTIVE), "the file dialog")
        type_text(path)
        key("Return")
        wait_for(lambda: not self.window(Atspi.Role.DIALOG), "the file dialog to close")

    def quit(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        if self.process:
            self.process.wait(10)
        else:
            wait_for(lambda: not os.path.exists("/proc/%d" % self.pid), "the launched program to end", 10)


def modal_over_its_window(pid):
    """Whether one of the program's X windows is a modal box, transient for another that is on the
    screen, and placed over it: a box shown before its window is placed lands in a corner of the screen."""
    def x(*command):
        return subprocess.run(command, capture_output=True, text=True, timeout=10).stdout

    def field(text, name):
        return int(text.split(name + ":")[1].split()[0])
    windows = {int(w): x("xprop", "-id", w, "WM_TRANSIENT_FOR", "_NET_WM_STATE") + x("xwininfo", "-id", w)
               for w in x("xdotool", "search", "--all", "--pid", str(pid), "--name", "^Sonabel$").split()}
    for box in windows.values():
        if "_NET_WM_STATE_MODAL" not in box or "window id # " not in box:
            continue
        parent = windows.get(int(box.split("window id # ")[1].split()[0], 16), "")
        if "IsViewable" not in parent:
            continue
        centre = [field(box, "Absolute upper-left " + a) + field(box, d) // 2 for a, d in (("X", "Width"),
                                                                                          ("Y", "Height"))]
        left, top = field(parent, "Absolute upper-left X"), field(parent, "Absolute upper-left Y")
        if left <= centre[0] < left + field(parent, "Width") and top <= centre[1] < top + field(parent, "Height"):
            return True
    return False


def case(what, run):
    program = None
    try:
        program = run()
    except Abort as failure:
        check(False, "%s: %s" % (what, failure))
    finally:
        if isinstance(program, Program):
            program.quit()
    return program


def check_options():
    """Each option, with no display to open a window on: a start that tried would end with status 1."""
    bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    usage = "Usage: sonabel [options] [FILE]\n"
    mistake = "sonabel: %s; see sonabel --help\n"
    # Arguments, status, stdout (the start of it for the usage text), stderr.
    cases = [
        (["--help"], 0, usage, ""),
        (["-h"], 0, usage, ""),
        (["--version"], 0, "sonabel %s\n" % VERSION, ""),
        (["--no-such-option"], 2, "", mistake % "unknown option 'no-such-option'"),
        (["-x", V1], 2, "", mistake % "unknown option 'x'"),
        ([V1, V23], 2, "", mistake % "2 files were given, and it opens one at a time"),
    ]
    for arguments, status, out, err in cases:
        done = subprocess.run([SONABEL, *arguments], env=bare, capture_output=True, text=True, timeout=20)
        whole = out != usage
        check(done.returncode == status and done.stderr == err
              and (done.stdout == out if whole else done.stdout.startswith(out)),
              "sonabel %s: status %d, stdout %r, stderr %r" % (" ".join(arguments), done.returncode,
                                                                done.stdout[:60], done.stderr))
    help_text = subprocess.run([SONABEL, "--help"], env=bare, capture_output=True, text=True, timeout=20).stdout
    check("--version" in help_text and "FILE" in help_text and "session" not in help_text,
          "the help names the options and the argument, and no option kept for session managers: %r" % help_text)


def main():
    check_options()
    folder = tempfile.mkdtemp()
    try:
        # The state a typed Open leaves, which a file on the command line must leave too.
        typed = {}

        def typed_open():
            program = Program()
            program.settled()
            program.open_typed(V1)
            wait_for(lambda: program.settled()["file label"] == V1, "the typed Open to show the file")
            typed.update(program.settled())
            return program
        case("a typed Open", typed_open)
        check(typed.get("version") == "ID3v1.1", "a typed Open shows ID3v1.1: %s" % typed)

        def named(what, arguments, shown, cwd=None):
            def run():
                program = Program(arguments, cwd)
                state = program.settled()
                wanted = dict(typed, **{"file label": shown})
                check(state == wanted, "%s: as a typed Open leaves it, the label %s: %s" % (what, shown, state))
                return program
            case(what, run)

        named("sonabel FILE", [V1], V1)
        named("a session manager's restart", ["-session", "1234abcd", V1], V1)
        relative = os.path.join(folder, "a.mp3")
        shutil.copy(V1, relative)
        named("a path from the working folder", ["./a.mp3"], relative, cwd=folder)
        # テスト.mp3 in Shift-JIS bytes, which UTF-8 decoding would lose.
        shift_jis = os.path.join(os.fsencode(folder), b"\x83\x65\x83\x58\x83\x67.mp3")
        shutil.copy(V1, shift_jis)
        named("a name in Shift-JIS bytes", [shift_jis], os.path.join(folder, "テスト.mp3"))

        def missing():
            path = os.path.join(folder, "missing.mp3")
            program = Program([path])
            box = wait_for(lambda: program.window(Atspi.Role.ALERT) or program.window(Atspi.Role.DIALOG),
                           "the message box")
            texts = [n.get_name() for n in descendants(box) if n.get_role() == Atspi.Role.LABEL]
            check(any(path in t and "ファイルを開けないか" in t for t in texts),
                  "a missing file: the box names the file and the problem: %s" % texts)
            try:
                placed = wait_for(lambda: modal_over_its_window(program.pid), "the box placed", 5)
            except Abort:
                placed = False
            check(placed, "the box stands modal over the window, which is up")
            wait_for(lambda: has(box, Atspi.StateType.ACTIVE), "the box to be active")
            key("Return")
            wait_for(lambda: not program.window(Atspi.Role.ALERT) and not program.window(Atspi.Role.DIALOG),
                     "the box to close")
            state = program.settled()
            check(state["version"] == "タグなし" and state["file label"] == "" and state["focus"] == typed["focus"],
                  "after the box, the window as it started, focused as a typed Open leaves it: %s" % state)
            return program
        case("a missing file", missing)

        def launched():
            # As a file manager's Open With: the entry installed, the menu of
            # the applications that GLib registers for the file's type, and the
            # entry launched with the file, its Exec finding sonabel on the PATH.
            applications = os.path.join(folder, "share", "applications")
            os.makedirs(applications)
            shutil.copy(DESKTOP_ENTRY, applications)
            subprocess.run(["update-desktop-database", applications], check=True, timeout=20)
            os.environ["XDG_DATA_DIRS"] = os.path.join(folder, "share") + ":/usr/local/share:/usr/share"
            os.environ["PATH"] = os.path.dirname(SONABEL) + os.pathsep + os.environ["PATH"]
            file = Gio.File.new_for_path(V23)
            content_type = file.query_info("standard::content-type", Gio.FileQueryInfoFlags.NONE).get_content_type()
            entry = next((a for a in Gio.AppInfo.get_all_for_type(content_type)
                          if a.get_id() == os.path.basename(DESKTOP_ENTRY)), None)
            if not check(entry is not None, "Open With offers Sonabel for an MP3 file, of type %s" % content_type):
                return None
            before = {a.get_process_id() for a in children(Atspi.get_desktop(0))}
            entry.launch([file], None)
            pid = wait_for(lambda: next((a.get_process_id() for a in children(Atspi.get_desktop(0))
                                         if a.get_name() == "sonabel" and a.get_process_id() not in before), None),
                           "the launched program on the accessibility bus")
            program = Program(pid=pid)
            state = program.settled()
            check(state["version"] == "ID3v2.3" and state["file label"] == V23,
                  "the desktop entry opens the file it is given: %s" % state)
            return program
        case("the desktop entry", launched)
    finally:
        shutil.rmtree(folder)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
