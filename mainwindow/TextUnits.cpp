/*
 * Splits text into units and converts between character and UTF-16 offsets. Boundaries() gives a
 * rising list from 0 to the text's length, in which each neighbouring pair encloses one unit;
 * UnitOf() finds an offset in such a list and steps one unit back or forward if asked. Both count
 * in UTF-16 units, so a caller with character offsets converts with Utf16Offset() before and
 * CharacterOffset() after.
 */
#include "TextUnits.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace TextUnits {

namespace {

// The finder is only ever moved forward, and each boundary taken must lie
// beyond the last: the list ends at the text's end whatever it answers.
QList<int> FinderBoundaries(QStringView text, QTextBoundaryFinder::BoundaryType kind)
{
    const int length = static_cast<int>(text.size());
    QList<int> boundaries{0};
    QTextBoundaryFinder finder(kind, text);
    for (qsizetype next = finder.toNextBoundary(); next > boundaries.back() && next <= length;
         next = finder.toNextBoundary())
        boundaries.push_back(static_cast<int>(next));
    if (boundaries.back() != length) boundaries.push_back(length);
    return boundaries;
}

// Whether a line ends right after this character. In a carriage return and line feed pair only the
// second counts, so "a", the pair and "b" give 0, 3 and 4.
bool EndsLine(QStringView text, int index)
{
    const QChar c = text[index];
    if (c == u'\r') return index + 1 == text.size() || text[index + 1] != u'\n';
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

QList<int> LineBoundaries(QStringView text)
{
    const int length = static_cast<int>(text.size());
    QList<int> boundaries{0};
    for (int index = 0; index < length; ++index)
        if (EndsLine(text, index)) boundaries.push_back(index + 1);
    if (boundaries.back() != length) boundaries.push_back(length);
    return boundaries;
}

}  // namespace

QList<int> Boundaries(QStringView text, QAccessible::TextBoundaryType type)
{
    if (text.isEmpty()) return {0};
    switch (type) {
    case QAccessible::CharBoundary:
        return FinderBoundaries(text, QTextBoundaryFinder::Grapheme);
    case QAccessible::WordBoundary:
        return FinderBoundaries(text, QTextBoundaryFinder::Word);
    case QAccessible::SentenceBoundary:
        return FinderBoundaries(text, QTextBoundaryFinder::Sentence);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return LineBoundaries(text);
    case QAccessible::NoBoundary:
        break;
    }
    // Without a boundary type the whole text is one unit.
    return {0, static_cast<int>(text.size())};
}

Range UnitOf(QStringView text, const QList<int>& boundaries, QAccessible::TextBoundaryType type, Side side, int offset)
{
    const int length = static_cast<int>(text.size());
    if (offset < 0 || offset > length) {
        const int clamped = std::clamp(offset, 0, length);
        return {clamped, clamped};
    }
    const auto units = static_cast<int>(boundaries.size()) - 1;
    // The unit holding the offset; `units` stands for the empty one at the end.
    int index =
        static_cast<int>(std::upper_bound(boundaries.begin(), boundaries.end(), offset) - boundaries.begin()) - 1;
    // No unit holds the end offset. In "ab cd", with word boundaries 0, 2, 3 and 5, offset 5 takes
    // the last word, 3 to 5.
    if (offset == length) {
        const bool lines = type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary;
        // After a closing line break the end is an empty line of its own. An empty text must be
        // caught first, as EndsLine() would read index -1.
        const bool emptyAtEnd =
            units == 0 || type == QAccessible::CharBoundary || (lines && EndsLine(text, length - 1));
        index = emptyAtEnd ? units : units - 1;
    }
    index += side == Side::Before ? -1 : side == Side::After ? 1 : 0;
    if (index == units) return {length, length};
    if (index < 0 || index > units) return {offset, offset};
    return {boundaries[index], boundaries[index + 1]};
}

// Counts UTF-16 units, less one for each whole surrogate pair before the offset.
int CharacterOffset(QStringView text, int utf16Offset)
{
    const auto length = static_cast<int>(text.size());
    if (utf16Offset <= 0) return utf16Offset;
    const int inside = std::min(utf16Offset, length);
    int characters = inside;
    for (int index = 1; index < inside; ++index)
        if (text[index].isLowSurrogate() && text[index - 1].isHighSurrogate()) --characters;
    return characters + (utf16Offset - inside);
}

int Utf16Offset(QStringView text, int characterOffset)
{
    const auto length = static_cast<int>(text.size());
    int index = 0, characters = 0;
    for (; characters < characterOffset && index < length; ++characters)
        index += text[index].isHighSurrogate() && index + 1 < length && text[index + 1].isLowSurrogate() ? 2 : 1;
    // What lies past the end is carried over: with 3 characters in 4 units, 5 becomes 6, so
    // UnitOf() still sees it as outside.
    return index + (characterOffset - characters);
}

}  // namespace TextUnits
