// The characters, words, sentences, lines and paragraphs of a text, as a
// screen reader asks for them: the unit at, before or after an offset.
// Characters and words are the stretches the caret passes on Left/Right and
// Ctrl+Left/Right, so that a reader speaks what the caret just passed. Each
// answer is found around its offset, so that reading a long text unit by
// unit costs each unit, not the whole text each time. The toolkit's own
// answer never returns for some offsets; these come from lists of
// boundaries that only ever grow forward.
#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

namespace TextUnits {

enum class Side { Before, At, After };

// A range of UTF-16 offsets, start included, end excluded.
struct Range {
    int start = 0;
    int end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// Where a caret goes from an offset, forward or back, to the next stop of
// its kind; it stays at the text's start and end.
using CaretMove = std::function<int(int offset, bool forward)>;

// The stops of `move` around `offset` (0 to `length`), strictly rising:
// from the start of the unit before the one holding the offset to the end of
// the unit after it, or to the text's start and end where those are nearer.
QList<int> StopsAround(int length, int offset, const CaretMove& move);

// Where units of `type` begin around `offset`, in text shown on one line:
// characters and words where a line edit's caret stops, lines after each
// newline only. {0} for empty text. A box that wraps its lines, or moves its
// caret otherwise, gives its own.
QList<int> BoundariesAround(const QString& text, QAccessible::TextBoundaryType type, int offset);

// The same for paragraphs, and the sentences within them, in any box.
QList<int> ParagraphsAround(QStringView text, int offset);
QList<int> SentencesAround(const QString& text, int offset);

// The unit on `side` of the one holding `offset`, among the units that
// `boundaries` (as given around the offset) divide `text` into. At the
// text's end the unit "at" is the last one, except that there is no
// character there and no text on the empty line behind a final newline. An
// offset outside the text, or a unit beyond the first or last, gives an
// empty range at the offset, clamped.
Range UnitOf(QStringView text, const QList<int>& boundaries, QAccessible::TextBoundaryType type, Side side, int offset);

// A screen reader counts offsets in characters, a surrogate pair as one;
// the text holds UTF-16 units. This converts between the two, found once for
// a text. An offset before the text or beyond its end stays as far outside it.
class Characters {
public:
    explicit Characters(QStringView text);
    int FromUtf16(int utf16Offset) const;
    int ToUtf16(int characterOffset) const;

private:
    QList<int> pairStarts_;  // the character offset of each surrogate pair
    QList<int> pairEnds_;    // the UTF-16 offset of its second half
};

}  // namespace TextUnits
