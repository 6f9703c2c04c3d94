// What a screen reader reads of a text box: its name, its text, and its
// characters, words, sentences, lines and paragraphs at any offset. The
// toolkit's own description of a box asks its text breaker in a way that
// never returns for some offsets, and the program with it; this one takes
// the units from TextUnits, and is otherwise what the toolkit describes.
// Its offsets count characters as a screen reader does, a surrogate pair
// as one; the box's own, below, count UTF-16 units.
#pragma once

#include "TextUnits.h"

#include <QAccessibleWidget>

#include <optional>

class SpokenTextBox : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface {
public:
    // Speaks every single-line and multi-line text box of the program,
    // its dialogs' included, this way; installed once.
    static void InstallForAllBoxes();

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QRect characterRect(int offset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    ~SpokenTextBox() override;

protected:
    explicit SpokenTextBox(QWidget* box);

    // The text as shown; asked again only once the box calls ForgetText()
    // or its length differs.
    virtual QString WholeText() const = 0;
    virtual int TextLength() const = 0;
    void ForgetText() { shown_.reset(); }
    // The box's signal of a changed text, whose connection ends with this
    // description: the toolkit may drop a description while its box lives.
    template <class Sender, class Signal>
    void ForgetTextOn(const Sender* sender, Signal changed)
    {
        forgetText_ = QObject::connect(sender, changed, widget(), [this] { ForgetText(); });
    }
    virtual void SetWholeText(const QString& text) = 0;
    virtual bool IsReadOnly() const = 0;
    virtual bool IsMultiLine() const = 0;
    // The start and end of the selection, the same where there is none.
    virtual TextUnits::Range SelectionRange() const = 0;
    virtual void Select(int anchor, int position) = 0;
    virtual int Caret() const = 0;
    virtual void SetCaret(int position) = 0;
    virtual int OffsetAt(const QPoint& point) const = 0;
    virtual void ScrollTo(int offset) = 0;
    // On the screen; empty outside the text.
    virtual QRect RectOf(int offset) const = 0;
    // Where units begin around `offset` (see TextUnits), as the box moves
    // its caret and shows its lines.
    virtual QList<int> BoundariesAround(const QString& text, QAccessible::TextBoundaryType type, int offset) const;

private:
    struct Shown {
        QString text;
        TextUnits::Characters characters;
    };
    const Shown& Current() const;
    int ToCharacters(int utf16Offset) const { return Current().characters.FromUtf16(utf16Offset); }
    int ToUtf16(int characterOffset) const { return Current().characters.ToUtf16(characterOffset); }
    int Length() const { return static_cast<int>(Current().text.size()); }
    QString Unit(TextUnits::Side side, int offset, QAccessible::TextBoundaryType type, int* startOffset,
                 int* endOffset) const;

    mutable std::optional<Shown> shown_;
    QMetaObject::Connection forgetText_;
};
