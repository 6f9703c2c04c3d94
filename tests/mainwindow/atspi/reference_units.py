"""The text units a correct boundary finder gives, for checking what the
program answers a screen reader: graphemes by Unicode's default rules
(UAX #29, from the regex module), sentences from ICU, lines at each newline
of a multi-line box. Words are where the box's own caret stops, which the
test finds with the keys. Offsets count characters, as AT-SPI does.
"""
import bisect

import icu
import regex


def _sentence_starts(text):
    finder = icu.BreakIterator.createSentenceInstance(icu.Locale.getRoot())
    finder.setText(text)
    # ICU counts UTF-16 units.
    utf16 = [0]
    for character in text:
        utf16.append(utf16[-1] + (2 if ord(character) > 0xFFFF else 1))
    return [utf16.index(boundary) for boundary in finder]


def boundaries(text, kind, multi_line):
    """Where units of `kind` (char, sentence, line, paragraph) begin, from 0
    to the text's end."""
    if not text:
        return [0]
    if kind == "char":
        found = [match.start() for match in regex.finditer(r"\X", text)]
    elif kind == "sentence":
        found = _sentence_starts(text)
    else:
        found = [index + 1 for index, c in enumerate(text) if c == "\n"] if multi_line else []
    return sorted({0, len(text), *found})


def unit(text, kind, side, offset, multi_line, starts=None):
    """The (start, end) of the unit on `side` (before, at, after) of the one
    holding `offset`, among the units beginning at `starts` (by default,
    those of `kind`). At the end of the text the unit at it is the last one,
    except that no character is there, nor any text on the empty line behind
    a final newline; a unit beyond the first or the last is empty."""
    length = len(text)
    if not 0 <= offset <= length:
        clamped = min(max(offset, 0), length)
        return clamped, clamped
    if starts is None:
        starts = boundaries(text, kind, multi_line)
    units = len(starts) - 1
    index = bisect.bisect_right(starts, offset) - 1
    if offset == length:
        empty_at_end = units == 0 or kind == "char" or (kind in ("line", "paragraph") and text.endswith("\n"))
        index = units if empty_at_end else units - 1
    index += {"before": -1, "after": 1}.get(side, 0)
    if index == units:
        return length, length
    if not 0 <= index < units:
        return offset, offset
    return starts[index], starts[index + 1]
