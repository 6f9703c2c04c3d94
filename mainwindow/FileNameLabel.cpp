#include "FileNameLabel.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// WCAG's least contrast for body text.
constexpr double readableContrast = 4.5;

double RelativeLuminance(const QColor& colour)
{
    const auto linear = [](float channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The window's status line, to a screen reader: Orca's status-bar command
// reads it, and it is spoken by its name, the path, in flat review too.
class SpokenStatusLine final : public QAccessibleWidget {
public:
    explicit SpokenStatusLine(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* SpokenStatusLineFor(const QString& className, QObject* object)
{
    // The class has no meta-object of its own, so the toolkit asks as a QLabel.
    auto* label = dynamic_cast<FileNameLabel*>(object);
    return label != nullptr && className == QLatin1String("QLabel") ? new SpokenStatusLine(label) : nullptr;
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double first = RelativeLuminance(a), second = RelativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

FileNameLabel::FileNameLabel(QWidget* parent) : QLabel(parent)
{
    // A path is never markup, whatever characters its names hold.
    setTextFormat(Qt::PlainText);
    static const bool spoken = (QAccessible::installFactory(SpokenStatusLineFor), true);
    static_cast<void>(spoken);
}

void FileNameLabel::ShowPath(const QString& path)
{
    setText(path);
    setToolTip(path);
    setAccessibleDescription(path);
}

QColor FileNameLabel::BackgroundColour() const
{
    // What the toolkit draws text on a highlight in: its title-bar text.
    // As in an active window always: some desktops change it in an
    // inactive one, which would read as a change of the label's state.
    return palette().color(QPalette::Active, QPalette::HighlightedText);
}

QColor FileNameLabel::TextColour() const
{
    // The theme's own text colours where one is readable there; dark
    // themes make this background light and their text light as well.
    const QColor background = BackgroundColour();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Highlight})
        if (const QColor text = palette().color(QPalette::Active, role);
            ContrastRatio(text, background) >= readableContrast)
            return text;
    // Black or white: on any background one of them reaches 4.58.
    const QColor black(Qt::black), white(Qt::white);
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

void FileNameLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BackgroundColour());
    const QRect room = contentsRect();
    painter.setPen(TextColour());
    painter.drawText(room, static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideLeft, room.width()));
}
