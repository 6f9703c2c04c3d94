#include "TextUnits.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace TextUnits {

namespace {

// Boundaries found in a window around `offset` of a text of `length`, where a boundary depends on little text around
// it. The window's edges are no boundaries, and the one found next to each may depend on text outside it: the window
// widens until the units before, at and after the offset lie clear of those. `find(from, to)` gives the boundaries of
// the text's [from, to), in the text's offsets, rising, `from` and `to` among them.
QList<int> FoundInWindow(int length, int offset, const std::function<QList<int>(int, int)>& find)
{
    for (int reach = 512;; reach *= 2) {
        const int from = std::max(0, offset - reach);
        const int to = std::min(length, offset + reach);
        QList<int> found = find(from, to);
        if (from > 0) found.pop_front();
        if (to < length) found.pop_back();
        const auto before = std::upper_bound(found.begin(), found.end(), offset) - found.begin();
        if ((from == 0 || before >= 4) && (to == length || found.size() - before >= 3)) return found;
    }
}

// The finder is only ever moved forward, and each boundary taken must lie
// beyond the last: the list ends at the window's end whatever it answers.
QList<int> FinderBoundaries(QStringView text, int from, int to, QTextBoundaryFinder::BoundaryType kind)
{
    QList<int> boundaries{from};
    QTextBoundaryFinder finder(kind, text.mid(from, to - from));
    for (qsizetype next = finder.toNextBoundary(); next > boundaries.back() - from && from + next <= to;
         next = finder.toNextBoundary())
        boundaries.push_back(from + static_cast<int>(next));
    if (boundaries.back() != to) boundaries.push_back(to);
    return boundaries;
}

bool EndsLine(QStringView text, qsizetype index)
{
    const QChar c = text[index];
    if (c == u'\r') return index + 1 == text.size() || text[index + 1] != u'\n';
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

}  // namespace

QList<int> StopsAround(int length, int offset, const CaretMove& move)
{
    if (length <= 0) return {0};
    offset = std::clamp(offset, 0, length);
    QList<int> stops{std::clamp(move(move(offset, false), false), 0, offset)};
    // Two stops beyond the offset end the unit holding it and the one after.
    for (int beyond = 0; stops.back() < length && beyond < 2;) {
        const int next = move(stops.back(), true);
        // A caret that stays short of the end ends the text there.
        stops.push_back(next > stops.back() ? std::min(next, length) : length);
        if (stops.back() > offset) ++beyond;
    }
    return stops;
}

QList<int> ParagraphsAround(QStringView text, int offset)
{
    const auto length = static_cast<int>(text.size());
    return StopsAround(length, offset, [text, length](int at, bool forward) {
        if (forward) {
            for (int index = at; index < length; ++index)
                if (EndsLine(text, index)) return index + 1;
            return length;
        }
        for (int index = at - 2; index >= 0; --index)
            if (EndsLine(text, index)) return index + 1;
        return 0;
    });
}

QList<int> SentencesAround(const QString& text, int offset)
{
    return FoundInWindow(static_cast<int>(text.size()), offset, [&text](int from, int to) {
        return FinderBoundaries(text, from, to, QTextBoundaryFinder::Sentence);
    });
}

QList<int> BoundariesAround(const QString& text, QAccessible::TextBoundaryType type, int offset)
{
    const auto length = static_cast<int>(text.size());
    if (length == 0) return {0};
    switch (type) {
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary: {
        // The moves of a line edit's caret: Left/Right, Ctrl+Left/Right.
        const auto mode = type == QAccessible::CharBoundary ? QTextLayout::SkipCharacters : QTextLayout::SkipWords;
        return FoundInWindow(length, offset, [&text, mode](int from, int to) {
            const QTextLayout layout(text.mid(from, to - from));
            QList<int> stops{from};
            for (int at = 0; at < to - from;) {
                const int next = layout.nextCursorPosition(at, mode);
                at = next > at ? next : to - from;  // a caret that stays short of the end ends the text there
                stops.push_back(from + at);
            }
            return stops;
        });
    }
    case QAccessible::SentenceBoundary:
        return SentencesAround(text, offset);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return ParagraphsAround(text, offset);
    case QAccessible::NoBoundary:
        break;
    }
    return {0, length};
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

Characters::Characters(QStringView text)
{
    for (qsizetype index = 1; index < text.size(); ++index)
        if (text[index].isLowSurrogate() && text[index - 1].isHighSurrogate()) {
            pairStarts_.push_back(static_cast<int>(index - 1) - static_cast<int>(pairStarts_.size()));
            pairEnds_.push_back(static_cast<int>(index));
            ++index;
        }
}

int Characters::FromUtf16(int utf16Offset) const
{
    // Each pair's second half before the offset is no character of its own.
    const auto halves = std::lower_bound(pairEnds_.begin(), pairEnds_.end(), utf16Offset) - pairEnds_.begin();
    return utf16Offset - static_cast<int>(halves);
}

int Characters::ToUtf16(int characterOffset) const
{
    const auto pairs = std::lower_bound(pairStarts_.begin(), pairStarts_.end(), characterOffset) - pairStarts_.begin();
    return characterOffset + static_cast<int>(pairs);
}

}  // namespace TextUnits
