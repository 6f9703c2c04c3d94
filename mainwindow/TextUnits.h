// The characters, words, sentences, lines and paragraphs of a text, as a
// screen reader asks for them: the unit at, before or after an offset.
// The toolkit's own answer never returns for some offsets (the word at the
// start of Japanese text, the word at the end of any text); these answers
// come from a list of boundaries that only ever grows forward.
#pragma once

#include <QAccessible>
#include <QList>
#include <QStringView>

namespace TextUnits {

enum class Side { Before, At, After };

// A range of UTF-16 offsets, start included, end excluded.
struct Range {
    int start = 0;
    int end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// The offsets where units of `type` begin, strictly rising, from 0 to the
// text's length; {0} for empty text. Lines break after each newline only;
// a box that wraps its lines passes its own to `UnitOf`.
QList<int> Boundaries(QStringView text, QAccessible::TextBoundaryType type);

// The unit on `side` of the one holding `offset`, among the units that
// `boundaries` divide `text` into. At the text's end the unit "at" is the
// last one, except that there is no character there and no text on the
// empty line behind a final newline. An offset outside the text, or a unit
// beyond the first or last, gives an empty range at the offset, clamped.
Range UnitOf(QStringView text, const QList<int>& boundaries, QAccessible::TextBoundaryType type, Side side, int offset);

// A screen reader counts offsets in characters, a surrogate pair as one;
// the text holds UTF-16 units. These convert between the two. An offset
// before the text or beyond its end stays as far outside it.
int CharacterOffset(QStringView text, int utf16Offset);
int Utf16Offset(QStringView text, int characterOffset);

}  // namespace TextUnits
