#include "SpokenComboBox.h"

#include <QComboBox>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

// One item of a list, spoken by its text.
class ListItem final : public QAccessibleInterface {
public:
    ListItem(QComboBox* list, int position) : list_(list), position_(position) {}

    bool isValid() const override { return list_ != nullptr && position_ < list_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Parent()->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return Parent(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? list_->itemText(position_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return Parent()->rect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = state.focusable = true;
        state.selected = isValid() && list_->currentIndex() == position_;
        state.focused = state.selected && list_->hasFocus();
        return state;
    }

private:
    QAccessibleInterface* Parent() const { return QAccessible::queryAccessibleInterface(list_); }

    QPointer<QComboBox> list_;
    int position_;
};

// The item the user just picked takes the reader's focus while the list has
// the keyboard's: Orca speaks a focused object, and says nothing of a focused
// list whose text changes. Only a user's pick: when the program sets the list,
// after an Open, the reader's focus stays on the list itself.
void FocusPickedItem(QComboBox* list, int position)
{
    if (position < 0 || !list->hasFocus()) return;
    if (QAccessibleInterface* item = QAccessible::queryAccessibleInterface(list)->child(position)) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace

SpokenComboBox::SpokenComboBox(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox)
{
    // Emitted for a pick with the keys, the wheel or the popup, and not when
    // the program sets the current item.
    picked_ =
        QObject::connect(list, &QComboBox::activated, list, [list](int position) { FocusPickedItem(list, position); });
}

SpokenComboBox::~SpokenComboBox()
{
    QObject::disconnect(picked_);
    for (const QAccessible::Id id : items_)
        if (id != 0) QAccessible::deleteAccessibleInterface(id);
}

int SpokenComboBox::childCount() const
{
    return List()->count();
}

QAccessibleInterface* SpokenComboBox::child(int index) const
{
    if (index < 0 || index >= List()->count()) return nullptr;
    if (items_.size() <= static_cast<std::size_t>(index)) items_.resize(static_cast<std::size_t>(index) + 1, 0);
    QAccessible::Id& id = items_[static_cast<std::size_t>(index)];
    if (id == 0) id = QAccessible::registerAccessibleInterface(new ListItem(List(), index));
    return QAccessible::accessibleInterface(id);
}

int SpokenComboBox::indexOfChild(const QAccessibleInterface* child) const
{
    for (std::size_t index = 0; index < items_.size(); ++index)
        if (items_[index] != 0 && QAccessible::accessibleInterface(items_[index]) == child)
            return static_cast<int>(index);
    return -1;
}

void SpokenComboBox::InstallForAllLists()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            auto* list = qobject_cast<QComboBox*>(object);
            if (list == nullptr || className != QLatin1String("QComboBox") || list->isEditable()) return nullptr;
            return new SpokenComboBox(list);
        });
        return true;
    }();
    static_cast<void>(installed);
}

QComboBox* SpokenComboBox::List() const
{
    return static_cast<QComboBox*>(widget());
}

QString SpokenComboBox::text(QAccessible::Text t) const
{
    // As the toolkit has it on Linux: the name is the current item, and the
    // list's label reaches the reader through the labelled-by relation.
    if (t == QAccessible::Name || t == QAccessible::Value) return List()->currentText();
    return QAccessibleWidget::text(t);
}

void* SpokenComboBox::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
#ifdef SONABEL_LIST_ATTRIBUTES
    if (type == QAccessible::AttributesInterface) return static_cast<QAccessibleAttributesInterface*>(this);
#endif
    return QAccessibleWidget::interface_cast(type);
}

QStringList SpokenComboBox::actionNames() const
{
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
}

void SpokenComboBox::doAction(const QString& actionName)
{
    if (actionName == showMenuAction())
        List()->showPopup();
    else
        QAccessibleWidget::doAction(actionName);
}

void SpokenComboBox::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
}

QString SpokenComboBox::text(int startOffset, int endOffset) const
{
    return List()->currentText().mid(startOffset, endOffset - startOffset);
}

int SpokenComboBox::characterCount() const
{
    return static_cast<int>(List()->currentText().size());
}

QString SpokenComboBox::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

QRect SpokenComboBox::characterRect(int offset) const
{
    // Where the list draws its item: in its field, from the left. A reader's
    // review of the window places the list's text on its line by these.
    const QString shown = List()->currentText();
    if (offset < 0 || offset >= shown.size()) return {};
    QStyleOptionComboBox option;
    option.initFrom(List());
    const QRect field =
        List()->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, List());
    const QFontMetrics metrics = List()->fontMetrics();
    const QRect glyph(field.left() + metrics.horizontalAdvance(shown.left(offset)),
                      field.center().y() - metrics.height() / 2,
                      std::max(1, metrics.horizontalAdvance(shown.mid(offset, 1))), metrics.height());
    return {List()->mapToGlobal(glyph.topLeft()), glyph.size()};
}

#ifdef SONABEL_LIST_ATTRIBUTES
QList<QAccessible::Attribute> SpokenComboBox::attributeKeys() const
{
    return {QAccessible::Attribute::Custom};
}

QVariant SpokenComboBox::attributeValue(QAccessible::Attribute key) const
{
    if (key != QAccessible::Attribute::Custom || List()->currentIndex() < 0) return {};
    // Counted from 1, as the attributes' readers count.
    return QVariant::fromValue(
        QHash<QString, QString>{{QStringLiteral("posinset"), QString::number(List()->currentIndex() + 1)},
                                {QStringLiteral("setsize"), QString::number(List()->count())}});
}
#endif
