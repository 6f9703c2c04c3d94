// What a screen reader reads of a pick-only list: its current item, as the
// text it shows, and each new item as it is picked. The toolkit offers the
// item only as the list's name; Orca reads a list's value from its selected
// child or from its text, and speaks an item that takes the focus. The
// toolkit's own description of a list has none of these.
#pragma once

#include <QAccessibleWidget>

#include <vector>

class QComboBox;

// A reader finds the current item's place among the items (Where Am I's
// "3 of 5") in the list's attributes, which the toolkit passes on from 6.8.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#define SONABEL_LIST_ATTRIBUTES 1
using ListAttributes = QAccessibleAttributesInterface;
#else
struct ListAttributes {};
#endif

class SpokenComboBox final : public QAccessibleWidget, public QAccessibleTextInterface, public ListAttributes {
public:
    explicit SpokenComboBox(QComboBox* list);
    ~SpokenComboBox() override;

    // Speaks every QComboBox of the program this way; installed once.
    static void InstallForAllLists();

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void* interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // The current item, read only: no selection, the cursor at its start.
    void selection(int, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

#ifdef SONABEL_LIST_ATTRIBUTES
    QList<QAccessible::Attribute> attributeKeys() const override;
    QVariant attributeValue(QAccessible::Attribute key) const override;
#endif

private:
    QComboBox* List() const;

    // One interface for each item, made when first asked for; the toolkit
    // keeps them by these ids until they are deleted.
    mutable std::vector<QAccessible::Id> items_;
    // Ends with this description: the toolkit may drop one while its list lives.
    QMetaObject::Connection picked_;
};
