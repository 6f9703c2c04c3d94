/*
 * Describes line edits and text edits to a screen reader. Calls come in with character offsets;
 * the base class turns them into UTF-16 offsets and passes them to virtual calls, which a subclass
 * answers from its widget, and positions going back are converted the other way. The widget holds
 * the state: its text is fetched anew for each call, so no offset is kept from one call to the
 * next. Units of text come from a list of boundaries, which the document boxes supply themselves
 * for lines. The factory at the end picks the subclass for a widget.
 */
#include "SpokenTextBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

using TextUnits::Range;
using TextUnits::Side;

SpokenTextBox::SpokenTextBox(QWidget* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

QString SpokenTextBox::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) return WholeText();
    return QAccessibleWidget::text(t);
}

// A new value replaces the text from the first character to the last, by way of replaceText().
void SpokenTextBox::setText(QAccessible::Text t, const QString& text)
{
    if (t == QAccessible::Value && !IsReadOnly())
        replaceText(0, characterCount(), text);
    else
        QAccessibleWidget::setText(t, text);
}

QAccessible::State SpokenTextBox::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = IsReadOnly();
    state.editable = !state.readOnly;
    state.selectableText = true;
    state.multiLine = IsMultiLine();
    return state;
}

// The casts matter: each interface is a separate base class, and the caller gets a bare void
// pointer, so the right base has to be chosen here.
void* SpokenTextBox::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString SpokenTextBox::text(int startOffset, int endOffset) const
{
    const QString whole = WholeText();
    const auto length = static_cast<int>(whole.size());
    // Offsets past either end are still out of range after conversion, so they are clamped here.
    // The end is also kept from falling before the start, since mid() takes a length of -1 as the
    // rest of the text.
    const int start = std::clamp(TextUnits::Utf16Offset(whole, startOffset), 0, length);
    // An end of -1 asks for the rest of the text.
    const int end = endOffset < 0 ? length : std::clamp(TextUnits::Utf16Offset(whole, endOffset), start, length);
    return whole.mid(start, end - start);
}

// The text's own length as a character offset: each surrogate pair makes the count one less than
// the UTF-16 size.
int SpokenTextBox::characterCount() const
{
    const QString whole = WholeText();
    return TextUnits::CharacterOffset(whole, static_cast<int>(whole.size()));
}

int SpokenTextBox::cursorPosition() const
{
    return ToCharacters(Caret());
}

// A position past the end puts the caret at the end, and a negative one at the start.
void SpokenTextBox::setCursorPosition(int position)
{
    SetCaret(std::clamp(ToUtf16(position), 0, static_cast<int>(WholeText().size())));
}

int SpokenTextBox::offsetAtPoint(const QPoint& point) const
{
    const int offset = OffsetAt(point);
    return offset < 0 ? offset : ToCharacters(offset);
}

// Only the start is used. Both kinds of box scroll by moving the caret there, so the user's caret
// moves too.
void SpokenTextBox::scrollToSubstring(int startIndex, int)
{
    ScrollTo(std::clamp(ToUtf16(startIndex), 0, static_cast<int>(WholeText().size())));
}

QRect SpokenTextBox::characterRect(int offset) const
{
    return RectOf(ToUtf16(offset));
}

// Serves the three calls below, which differ only in the side. The search runs in UTF-16 units and
// the result is converted back: in a text of one surrogate pair, a space and "hi", character
// offset 2 is UTF-16 offset 3, the word found is 3 to 5, and the caller is told 2 to 4.
QString SpokenTextBox::Unit(Side side, int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const
{
    const QString whole = WholeText();
    // Lines go through the virtual call because a box that wraps its text has line starts that the
    // text alone does not show.
    const QList<int> boundaries =
        type == QAccessible::LineBoundary ? LineBoundaries(whole) : TextUnits::Boundaries(whole, type);
    const Range unit = TextUnits::UnitOf(whole, boundaries, type, side, TextUnits::Utf16Offset(whole, offset));
    *startOffset = TextUnits::CharacterOffset(whole, unit.start);
    *endOffset = TextUnits::CharacterOffset(whole, unit.end);
    return whole.mid(unit.start, unit.end - unit.start);
}

QString SpokenTextBox::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    return Unit(Side::Before, offset, boundaryType, startOffset, endOffset);
}

QString SpokenTextBox::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                    int* endOffset) const
{
    return Unit(Side::At, offset, boundaryType, startOffset, endOffset);
}

QString SpokenTextBox::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                       int* endOffset) const
{
    return Unit(Side::After, offset, boundaryType, startOffset, endOffset);
}

QString SpokenTextBox::attributes(int, int* startOffset, int* endOffset) const
{
    // One run without attributes of its own: the boxes hold plain text.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

int SpokenTextBox::selectionCount() const
{
    const Range selected = SelectionRange();
    return selected.start == selected.end ? 0 : 1;
}

// The boxes have at most one selection, so only index 0 can exist; another index, or an empty
// selection, reports 0 to 0.
void SpokenTextBox::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    const Range selected = SelectionRange();
    const bool exists = selectionIndex == 0 && selected.start != selected.end;
    *startOffset = exists ? ToCharacters(selected.start) : 0;
    *endOffset = exists ? ToCharacters(selected.end) : 0;
}

// With a single selection to offer, adding one replaces the current one.
void SpokenTextBox::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

// Selecting from the caret to the caret drops the selection and leaves the caret where it is.
void SpokenTextBox::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0) return;
    const int caret = Caret();
    Select(caret, caret);
}

void SpokenTextBox::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0) return;
    const auto length = static_cast<int>(WholeText().size());
    // Both ends are clamped, as the boxes expect positions within their text. They are not put in
    // order: a start after the end selects backwards, with the caret at the lower offset.
    Select(std::clamp(ToUtf16(startOffset), 0, length), std::clamp(ToUtf16(endOffset), 0, length));
}

void SpokenTextBox::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, {});
}

void SpokenTextBox::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

// The one path for edits: deleting is a replacement by nothing, and inserting is a replacement of
// an empty range, so the read-only check here covers them all. An end before the start is raised
// to it, which makes the call a plain insertion.
void SpokenTextBox::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (IsReadOnly()) return;
    QString whole = WholeText();
    const auto length = static_cast<int>(whole.size());
    const int start = std::clamp(TextUnits::Utf16Offset(whole, startOffset), 0, length);
    const int end = std::clamp(TextUnits::Utf16Offset(whole, endOffset), start, length);
    SetWholeText(whole.replace(start, end - start, text));
}

// Breaks only at the line ends in the text, which is enough for a single-line box; the document
// boxes override it.
QList<int> SpokenTextBox::LineBoundaries(const QString& text) const
{
    return TextUnits::Boundaries(text, QAccessible::LineBoundary);
}

namespace {

// The boxes measure in their own coordinates, but a screen reader needs a place on the screen.
QRect ToScreen(const QWidget* widget, const QRect& local)
{
    return {widget->mapToGlobal(local.topLeft()), local.size()};
}

// Answers for a QLineEdit, whose cursor positions are already UTF-16 offsets.
class SpokenLineEdit final : public SpokenTextBox {
public:
    explicit SpokenLineEdit(QLineEdit* box) : SpokenTextBox(box) {}

protected:
    int Caret() const override { return Box()->cursorPosition(); }
    void SetCaret(int position) override { Box()->setCursorPosition(position); }
    int OffsetAt(const QPoint& point) const override { return Box()->cursorPositionAt(Box()->mapFromGlobal(point)); }
    void ScrollTo(int offset) override { Box()->setCursorPosition(offset); }

    QRect RectOf(int offset) const override
    {
        // Measured from the caret, the one place the box tells.
        const QString shown = Box()->displayText();
        if (offset < 0 || offset >= shown.size()) return {};
        const QRect caret = Box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QFontMetrics metrics = Box()->fontMetrics();
        const int caretOffset = Box()->cursorPosition();
        // The left edge of a character is the caret's, plus the width of the text between them, or
        // minus it when the character comes first. With the caret at 5 and the character at 3, the
        // width of characters 3 and 4 is taken off.
        const auto xOf = [&](int at) {
            return at >= caretOffset
                       ? caret.left() + metrics.horizontalAdvance(shown.mid(caretOffset, at - caretOffset))
                       : caret.left() - metrics.horizontalAdvance(shown.mid(at, caretOffset - at));
        };
        // A surrogate pair is measured as a whole, since half of one has no width of its own to
        // ask for.
        const int end = offset + (shown[offset].isHighSurrogate() && offset + 1 < shown.size() ? 2 : 1);
        const int left = xOf(offset);
        // At least one pixel wide, so that a character without any advance still has a place.
        return ToScreen(Box(), QRect(left, caret.top(), std::max(1, xOf(end) - left), caret.height()));
    }

    QString WholeText() const override
    {
        // A box that masks its input is read as it appears on the screen, not by what was typed.
        return Box()->echoMode() == QLineEdit::Normal ? Box()->text() : Box()->displayText();
    }
    void SetWholeText(const QString& text) override { Box()->setText(text); }
    bool IsReadOnly() const override { return Box()->isReadOnly(); }
    bool IsMultiLine() const override { return false; }
    Range SelectionRange() const override
    {
        // Without a selection selectionStart() is -1, so the caret stands for both ends.
        if (!Box()->hasSelectedText()) return {Caret(), Caret()};
        return {Box()->selectionStart(), Box()->selectionStart() + static_cast<int>(Box()->selectedText().size())};
    }
    // QLineEdit takes a start and a length. A negative length selects backwards: anchor 5 and
    // position 2 give -3, with the caret at 2.
    void Select(int anchor, int position) override { Box()->setSelection(anchor, position - anchor); }

private:
    QLineEdit* Box() const { return static_cast<QLineEdit*>(widget()); }
};

// QPlainTextEdit and QTextEdit: the same calls over a text document.
template <class Box>
class SpokenDocumentBox final : public SpokenTextBox {
public:
    explicit SpokenDocumentBox(Box* box) : SpokenTextBox(box) {}

protected:
    int Caret() const override { return Edit()->textCursor().position(); }
    void SetCaret(int position) override { Select(position, position); }
    int OffsetAt(const QPoint& point) const override
    {
        return Edit()->cursorForPosition(Edit()->viewport()->mapFromGlobal(point)).position();
    }
    void ScrollTo(int offset) override
    {
        SetCaret(offset);
        Edit()->ensureCursorVisible();
    }

    QRect RectOf(int offset) const override
    {
        if (offset < 0 || offset >= WholeText().size()) return {};
        // A cursor of its own on the document, so that measuring does not move the user's caret.
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(offset);
        QRect rect = Edit()->cursorRect(cursor);
        cursor.movePosition(QTextCursor::NextCharacter);
        // The width is the distance to the next character, if that is on the same line. At a
        // line's end the next one is elsewhere, and the cursor's own width stays.
        if (const QRect next = Edit()->cursorRect(cursor); next.top() == rect.top() && next.left() > rect.left())
            rect.setWidth(next.left() - rect.left());
        return ToScreen(Edit()->viewport(), rect);
    }

    QString WholeText() const override { return Edit()->toPlainText(); }
    void SetWholeText(const QString& text) override { Edit()->setPlainText(text); }
    bool IsReadOnly() const override { return Edit()->isReadOnly(); }
    bool IsMultiLine() const override { return true; }
    Range SelectionRange() const override
    {
        const QTextCursor cursor = Edit()->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }
    void Select(int anchor, int position) override
    {
        QTextCursor cursor(Edit()->document());
        // The first call sets both anchor and position; the second moves only the position, and
        // the text between them is selected.
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        Edit()->setTextCursor(cursor);
    }

    // The lines as laid out, where the box wraps them; a block not laid
    // out yet is one line.
    QList<int> LineBoundaries(const QString& text) const override
    {
        const auto length = static_cast<int>(text.size());
        QList<int> boundaries{0};
        // Keeps the list strictly rising and within the text, as UnitOf() needs for its search.
        // The first block's 0 is dropped here as a duplicate.
        const auto add = [&](int boundary) {
            if (boundary > boundaries.back() && boundary <= length) boundaries.push_back(boundary);
        };
        // For "abc def", a line break and "x", wrapped before "def", the blocks start at 0 and 8
        // and the second laid-out line at 4, so the boundaries are 0, 4, 8 and 9.
        for (QTextBlock block = Edit()->document()->begin(); block.isValid(); block = block.next()) {
            add(block.position());
            if (const QTextLayout* layout = block.layout())
                for (int line = 1; line < layout->lineCount(); ++line)
                    add(block.position() + layout->lineAt(line).textStart());
        }
        add(length);
        return boundaries;
    }

private:
    Box* Edit() const { return static_cast<Box*>(widget()); }
};

// Makes the description for a widget, by class name. A null answer leaves the object to the
// toolkit's other factories.
QAccessibleInterface* SpokenBoxFor(const QString& className, QObject* object)
{
    // As the toolkit does: a spin box speaks for its own line edit.
    if (className == QLatin1String("QLineEdit") && object->objectName() != QLatin1String("qt_spinbox_lineedit"))
        if (auto* box = qobject_cast<QLineEdit*>(object)) return new SpokenLineEdit(box);
    if (className == QLatin1String("QPlainTextEdit"))
        if (auto* box = qobject_cast<QPlainTextEdit*>(object)) return new SpokenDocumentBox<QPlainTextEdit>(box);
    if (className == QLatin1String("QTextEdit"))
        if (auto* box = qobject_cast<QTextEdit*>(object)) return new SpokenDocumentBox<QTextEdit>(box);
    return nullptr;
}

}  // namespace

// To be called before a screen reader first asks about a box, since the toolkit keeps the
// description it made for an object.
void SpokenTextBox::InstallForAllBoxes()
{
    QAccessible::installFactory(SpokenBoxFor);  // the toolkit installs each factory once
}
