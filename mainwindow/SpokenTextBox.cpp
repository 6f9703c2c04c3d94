/*
 * Gives a screen reader the text, caret, selection and character places of the program's text
 * boxes. The public calls take and return offsets in characters, while the calls each kind of box
 * answers for itself work in UTF-16 units; SpokenTextBox converts and clamps between the two.
 * Queries share one copy of the text, kept by Current() until the box reports a change. A factory
 * picks the subclass for a line edit or a document box, and an application-wide event filter puts
 * focus and selection in an order a reader speaks well.
 */
#include "SpokenTextBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

using TextUnits::Range;
using TextUnits::Side;

SpokenTextBox::SpokenTextBox(QWidget* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

SpokenTextBox::~SpokenTextBox()
{
    // The box or its document can outlive this description, and its change signal must not reach
    // it afterwards.
    QObject::disconnect(forgetText_);
}

const SpokenTextBox::Shown& SpokenTextBox::Current() const
{
    // Rebuilt when emptied by a change, or when the box's length no longer matches. The length
    // alone cannot show an edit such as "cat" to "car"; that rests on the change signal. The
    // reference returned holds only until the next rebuild, so a caller that changes the box
    // copies the text first.
    if (!shown_ || shown_->text.size() != TextLength()) {
        QString text = WholeText();
        // Made before the text is moved away on the next line.
        TextUnits::Characters characters(text);
        shown_.emplace(Shown{std::move(text), std::move(characters)});
    }
    return *shown_;
}

QString SpokenTextBox::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) return Current().text;
    return QAccessibleWidget::text(t);
}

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

void* SpokenTextBox::interface_cast(QAccessible::InterfaceType type)
{
    // Each interface is a base at its own address in this object, so the cast must come before the
    // pointer turns into void*.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString SpokenTextBox::text(int startOffset, int endOffset) const
{
    const int length = Length();
    // The end is clamped to no less than the start, so a reversed range such as 5 to 2 gives an
    // empty string and not a negative length.
    const int start = std::clamp(ToUtf16(startOffset), 0, length);
    // An end of -1 asks for the rest of the text.
    const int end = endOffset < 0 ? length : std::clamp(ToUtf16(endOffset), start, length);
    return Current().text.mid(start, end - start);
}

int SpokenTextBox::characterCount() const
{
    return ToCharacters(Length());
}

int SpokenTextBox::cursorPosition() const
{
    return ToCharacters(Caret());
}

void SpokenTextBox::setCursorPosition(int position)
{
    SetCaret(std::clamp(ToUtf16(position), 0, Length()));
}

int SpokenTextBox::offsetAtPoint(const QPoint& point) const
{
    const int offset = OffsetAt(point);
    // A negative offset means that no place was found, and is passed on unconverted.
    return offset < 0 ? offset : ToCharacters(offset);
}

void SpokenTextBox::scrollToSubstring(int startIndex, int)
{
    ScrollTo(std::clamp(ToUtf16(startIndex), 0, Length()));
}

QRect SpokenTextBox::characterRect(int offset) const
{
    // Not clamped, unlike the caret calls: RectOf answers an offset outside the text with an empty
    // rectangle.
    return RectOf(ToUtf16(offset));
}

// Shared by the three queries below, which differ only in the side asked for. The range and the
// string returned come from the same unit, so they agree.
QString SpokenTextBox::Unit(Side side, int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const
{
    const QString& whole = Current().text;
    const int at = ToUtf16(offset);
    // The boundaries are sought from a place inside the text, while UnitOf gets the offset
    // unclamped. The call is virtual, so a document box can answer with the stops of its own caret
    // and layout.
    const QList<int> boundaries = BoundariesAround(whole, type, std::clamp(at, 0, Length()));
    const Range unit = TextUnits::UnitOf(whole, boundaries, type, side, at);
    *startOffset = ToCharacters(unit.start);
    *endOffset = ToCharacters(unit.end);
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

void SpokenTextBox::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    const Range selected = SelectionRange();
    // With nothing selected, or an index other than 0, both offsets are 0.
    const bool exists = selectionIndex == 0 && selected.start != selected.end;
    *startOffset = exists ? ToCharacters(selected.start) : 0;
    *endOffset = exists ? ToCharacters(selected.end) : 0;
}

void SpokenTextBox::addSelection(int startOffset, int endOffset)
{
    // A box holds one selection at most, so adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void SpokenTextBox::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0) return;
    // Selecting from the caret to itself drops the selection and leaves the caret where it is.
    const int caret = Caret();
    Select(caret, caret);
}

void SpokenTextBox::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0) return;
    const int length = Length();
    // The ends are clamped apart and not sorted: the first is the anchor and the second the caret,
    // so 7 to 3 selects the same text as 3 to 7 but leaves the caret at 3.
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

void SpokenTextBox::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (IsReadOnly()) return;
    // A copy, so that the edit leaves the shared text alone. Replacing 2 to 4 of "abcdef" with "X"
    // sets "abXef"; an insertion comes here with equal offsets, a deletion with an empty text.
    QString whole = Current().text;
    const int length = Length();
    const int start = std::clamp(ToUtf16(startOffset), 0, length);
    const int end = std::clamp(ToUtf16(endOffset), start, length);
    SetWholeText(whole.replace(start, end - start, text));
}

QList<int> SpokenTextBox::BoundariesAround(const QString& text, QAccessible::TextBoundaryType type, int offset) const
{
    // Worked out from the text alone; document boxes override this where the layout matters.
    return TextUnits::BoundariesAround(text, type, offset);
}

namespace {

QRect ToScreen(const QWidget* widget, const QRect& local)
{
    return {widget->mapToGlobal(local.topLeft()), local.size()};
}

class SpokenLineEdit final : public SpokenTextBox {
public:
    // textChanged also comes when the program sets the text, which textEdited does not, so the
    // kept copy is dropped then too.
    explicit SpokenLineEdit(QLineEdit* box) : SpokenTextBox(box) { ForgetTextOn(box, &QLineEdit::textChanged); }

protected:
    int Caret() const override { return Box()->cursorPosition(); }
    void SetCaret(int position) override { Box()->setCursorPosition(position); }
    int OffsetAt(const QPoint& point) const override { return Box()->cursorPositionAt(Box()->mapFromGlobal(point)); }
    // A line edit scrolls to keep its caret in view, so moving the caret is how it is scrolled.
    void ScrollTo(int offset) override { Box()->setCursorPosition(offset); }

    QRect RectOf(int offset) const override
    {
        // What is drawn, which in a password box is the mask characters.
        const QString shown = Box()->displayText();
        if (offset < 0 || offset >= shown.size()) return {};
        // Laid out as the box lays out its text, in either direction, and
        // placed by the caret, the one place the box tells.
        QTextLayout layout(shown, Box()->font());
        QTextOption option;
        option.setTextDirection(Box()->layoutDirection());
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // The box widens its caret's rectangle evenly on both sides.
        const QRectF caret = Box()->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        // How far the box's drawing is shifted from this layout, scrolling included. With the
        // caret at 57 in the box and at 40 in the layout the shift is 17, and a character from 10
        // to 18 in the layout lies from 27 to 35 in the box.
        const qreal shift = caret.center().x() - line.cursorToX(Box()->cursorPosition());
        // A surrogate pair is one character in two units, so its end lies two units on.
        const int end = offset + (shown[offset].isHighSurrogate() && offset + 1 < shown.size() ? 2 : 1);
        // In right-to-left text the end lies left of the start; hence the smaller and the larger
        // of the two below.
        const qreal from = line.cursorToX(offset), to = line.cursorToX(end);
        const int left = qRound(shift + std::min(from, to));
        const int right = qRound(shift + std::max(from, to));
        // At least one pixel wide, so that a character without width still has a place.
        return ToScreen(Box(), QRect(left, qRound(caret.top()), std::max(1, right - left), qRound(caret.height())));
    }

    QString WholeText() const override
    {
        // In the other echo modes a reader gets only what the box displays: a password's mask
        // characters, or nothing under NoEcho.
        return Box()->echoMode() == QLineEdit::Normal ? Box()->text() : Box()->displayText();
    }
    int TextLength() const override { return static_cast<int>(WholeText().size()); }
    void SetWholeText(const QString& text) override { Box()->setText(text); }
    bool IsReadOnly() const override { return Box()->isReadOnly(); }
    bool IsMultiLine() const override { return false; }
    Range SelectionRange() const override
    {
        // Without a selection selectionStart() is -1, so the caret stands for an empty range.
        if (!Box()->hasSelectedText()) return {Caret(), Caret()};
        return {Box()->selectionStart(), Box()->selectionStart() + static_cast<int>(Box()->selectedText().size())};
    }
    // QLineEdit takes a length, which may be negative: anchor 7 and position 3 give -4, with the
    // caret at 3.
    void Select(int anchor, int position) override { Box()->setSelection(anchor, position - anchor); }

private:
    QLineEdit* Box() const { return static_cast<QLineEdit*>(widget()); }
};

// QPlainTextEdit and QTextEdit: the same calls over a text document.
template <class Box>
class SpokenDocumentBox final : public SpokenTextBox {
public:
    explicit SpokenDocumentBox(Box* box) : SpokenTextBox(box)
    {
        // The document tells of changes, for the user's edits and the program's alike.
        ForgetTextOn(box->document(), &QTextDocument::contentsChanged);
    }

protected:
    int Caret() const override { return Edit()->textCursor().position(); }
    void SetCaret(int position) override { Select(position, position); }
    int OffsetAt(const QPoint& point) const override
    {
        // The box counts these places from its viewport, not from its outer frame.
        return Edit()->cursorForPosition(Edit()->viewport()->mapFromGlobal(point)).position();
    }
    void ScrollTo(int offset) override
    {
        SetCaret(offset);
        Edit()->ensureCursorVisible();
    }

    QRect RectOf(int offset) const override
    {
        if (offset < 0 || offset >= TextLength()) return {};
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(offset);
        // A caret's rectangle is thin, so the character's width is taken from the next caret
        // place: lefts of 20 and 28 give a width of 8. At a line's end the next place is on
        // another line, and the thin rectangle stays.
        QRect rect = Edit()->cursorRect(cursor);
        cursor.movePosition(QTextCursor::NextCharacter);
        // Right to left, the next caret place lies left of the character.
        if (const QRect next = Edit()->cursorRect(cursor); next.top() == rect.top() && next.left() != rect.left()) {
            const int left = std::min(rect.left(), next.left());
            rect = QRect(left, rect.top(), std::max(rect.left(), next.left()) - left, rect.height());
        }
        return ToScreen(Edit()->viewport(), rect);
    }

    QString WholeText() const override { return Edit()->toPlainText(); }
    // The document counts a closing paragraph separator that toPlainText() leaves out: an empty
    // document has 1 character there and 0 here. This must equal the size of WholeText(), or
    // Current() would rebuild its copy at each call.
    int TextLength() const override { return Edit()->document()->characterCount() - 1; }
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
        // The anchor goes first, since a plain setPosition moves both ends; the second call then
        // moves only the caret. Equal positions leave no selection, as SetCaret needs.
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        Edit()->setTextCursor(cursor);
    }

    QList<int> BoundariesAround(const QString& text, QAccessible::TextBoundaryType type, int offset) const override
    {
        const auto length = static_cast<int>(text.size());
        if (type == QAccessible::CharBoundary || type == QAccessible::WordBoundary) {
            // Where the box's own caret stops on Left/Right and Ctrl+Left/Right,
            // a paragraph's end among them.
            const bool words = type == QAccessible::WordBoundary;
            QTextCursor cursor(Edit()->document());
            return TextUnits::StopsAround(length, offset, [&](int at, bool forward) {
                // One cursor serves all steps, so each sets its place anew. At either end of the
                // document it cannot move, and `at` itself is returned.
                cursor.setPosition(at);
                cursor.movePosition(forward ? (words ? QTextCursor::NextWord : QTextCursor::NextCharacter)
                                            : (words ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter));
                return cursor.position();
            });
        }
        if (type == QAccessible::LineBoundary)
            return TextUnits::StopsAround(length, offset, [this](int at, bool forward) {
                // Backwards, the character before `at` decides the line, so a step from a line's
                // start reaches the line before.
                return forward ? NextLineStart(at) : LineStartBefore(at);
            });
        // Other units do not depend on the layout.
        return SpokenTextBox::BoundariesAround(text, type, offset);
    }

private:
    // The lines as laid out, where the box wraps them; a block not laid out
    // yet is one line. The start of the line after the one holding `at`:
    int NextLineStart(int at) const
    {
        const QTextBlock block = Edit()->document()->findBlock(at);
        if (const QTextLayout* layout = block.layout(); layout != nullptr && layout->lineCount() > 0)
            if (const int next = LineHolding(*layout, at - block.position()) + 1; next < layout->lineCount())
                return block.position() + layout->lineAt(next).textStart();
        // From the block's last line the next block follows. The last block's length counts the
        // closing separator, so the result is held to the text's length.
        return std::min(block.position() + block.length(), TextLength());
    }
    // The start of the line holding the character before `at`.
    int LineStartBefore(int at) const
    {
        if (at <= 0) return 0;
        const QTextBlock block = Edit()->document()->findBlock(at - 1);
        const QTextLayout* layout = block.layout();
        if (layout == nullptr || layout->lineCount() == 0) return block.position();
        // With the same lines, 131 gives 130, the start of its own line, while 130 gives 100, as
        // character 129 is on the line above.
        return block.position() + layout->lineAt(LineHolding(*layout, at - 1 - block.position())).textStart();
    }
    // Found by halves: a long paragraph is laid out on many lines.
    static int LineHolding(const QTextLayout& layout, int relative)
    {
        // Line `low` starts at or before `relative`, and `high` is past it or past the last line.
        // For starts 0, 30, 55 and 40 sought, the middle is 1, which becomes `low`, then 2, which
        // becomes `high`, leaving 1. Callers make sure there is at least one line.
        int low = 0, high = layout.lineCount();
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            (layout.lineAt(middle).textStart() <= relative ? low : high) = middle;
        }
        return low;
    }

    Box* Edit() const { return static_cast<Box*>(widget()); }
};

// As the toolkit does: a spin box speaks for its own line edit.
bool IsSpokenLineEdit(QObject* object)
{
    // Asked by both the factory and the focus filter, so that they leave out the same boxes.
    return qobject_cast<QLineEdit*>(object) != nullptr && object->objectName() != QLatin1String("qt_spinbox_lineedit");
}

// The toolkit asks with the object's class name and then with those of its base classes, so a
// subclass is met here under its base's name. A null answer leaves the object to the other
// factories.
QAccessibleInterface* SpokenBoxFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("QLineEdit") && IsSpokenLineEdit(object))
        if (auto* box = qobject_cast<QLineEdit*>(object)) return new SpokenLineEdit(box);
    if (className == QLatin1String("QPlainTextEdit"))
        if (auto* box = qobject_cast<QPlainTextEdit*>(object)) return new SpokenDocumentBox<QPlainTextEdit>(box);
    if (className == QLatin1String("QTextEdit"))
        if (auto* box = qobject_cast<QTextEdit*>(object)) return new SpokenDocumentBox<QTextEdit>(box);
    return nullptr;
}

// A reader hears a box once as the keyboard enters it and nothing as it
// leaves. On Tab the toolkit selects the box's text before it tells of the
// focus, and a reader speaks the selected text before the box: the box is
// entered as by a click, and its text selected once the focus is told, in a
// dialog once the dialog is in front. And the toolkit unselects the text of
// the box left, which a reader speaks as "unselected" for a box no longer
// focused: that box loses its selection unheard.
class BoxFocusSpeech final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the events of the whole program, so the cheap test of the type comes
        // first. It also has to precede the cast to QFocusEvent below.
        if ((event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) || !QAccessible::isActive()
            || !IsSpokenLineEdit(watched))
            return false;
        auto* box = static_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        if (event->type() == QEvent::FocusOut) {
            // A box that has lost the focus must not have its text selected when its window comes
            // to the front later.
            if (waiting_ == box) waiting_ = nullptr;
            // The filter runs before the box handles the event, so the toolkit then finds nothing
            // left to unselect.
            if (keyboard) UnselectUnheard(box);
            return false;
        }
        if (reason == Qt::ActiveWindowFocusReason && waiting_ == box) {
            waiting_ = nullptr;
            SelectOnceTold(box);
            return false;
        }
        // Left to the toolkit are clicks and other reasons, a box whose text is already selected,
        // and one with an input mask.
        if (!(keyboard || reason == Qt::ShortcutFocusReason) || box->hasSelectedText() || !box->inputMask().isEmpty())
            return false;
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        // Sent at once, and through this filter again, where its reason matches none of the cases
        // and lets it pass to the box.
        QCoreApplication::sendEvent(box, &plain);
        if (box->window()->isActiveWindow())
            SelectOnceTold(box);
        else
            waiting_ = box;
        // The box has had the plain event in place of this one; letting both through would enter
        // it twice.
        return true;
    }

private:
    static void SelectOnceTold(QLineEdit* box)
    {
        // Queued, so that it runs after the present focus change has been handled. With the box as
        // context the call is dropped if the box is destroyed first.
        QMetaObject::invokeMethod(
            box,
            [box] {
                // The focus may have moved on before the queued call runs.
                if (box->hasFocus()) box->selectAll();
            },
            Qt::QueuedConnection);
    }
    // Through its text control, which tells a reader of every change.
    static void UnselectUnheard(QLineEdit* box)
    {
        // The control is an internal class of the toolkit, so it is found by name. If none is
        // found the selection stays, and the toolkit removes it in its usual way.
        for (QObject* part : box->children())
            if (qstrcmp(part->metaObject()->className(), "QWidgetLineControl") == 0) {
                // Blocks the control only until the end of this turn, so later changes are told
                // again.
                const QSignalBlocker unheard(part);
                box->deselect();
            }
        // The blocked signals would also have had the box repainted, so that is asked for here.
        box->update();
    }

    QPointer<QLineEdit> waiting_;  // for its window to come to the front
};

}  // namespace

void SpokenTextBox::InstallForAllBoxes()
{
    QAccessible::installFactory(SpokenBoxFor);  // the toolkit installs each factory once
    // Set up on the first call only; a second filter would handle each focus event twice. The
    // application object must exist by then, as it receives the filter and owns it.
    static const bool watched = [] {
        qApp->installEventFilter(new BoxFocusSpeech(qApp));
        return true;
    }();
    static_cast<void>(watched);
}
