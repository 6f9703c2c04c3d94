#include "FormStyle.h"

#include "FileNameLabel.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

// Enough to see where a box is; high-contrast themes ask for more.
constexpr double visibleEdge = 1.5;
constexpr double highContrastEdge = 3.0;
// Fainter pixels of a drawing are not seen against any panel.
constexpr int visibleAlpha = 64;

bool IsIndicatorMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_ExclusiveIndicatorWidth:
    case QStyle::PM_ExclusiveIndicatorHeight:
    case QStyle::PM_IndicatorWidth:
    case QStyle::PM_IndicatorHeight:
        return true;
    default:
        return false;
    }
}

// The weakest of the four sides: each side's strongest pixel, within its
// outer two pixels, against the panel.
double EdgeContrast(const QImage& image, const QColor& panel)
{
    const int w = image.width(), h = image.height();
    const auto strongest = [&](QPoint from, QPoint inwards) {
        double best = 1;
        for (int step = 0; step < 2; ++step) {
            const QPoint at = from + step * inwards;
            best = std::max(best, ContrastRatio(image.pixelColor(at), panel));
        }
        return best;
    };
    return std::min({strongest({w / 2, 0}, {0, 1}), strongest({w / 2, h - 1}, {0, -1}), strongest({0, h / 2}, {1, 0}),
                     strongest({w - 1, h / 2}, {-1, 0})});
}

// A cache key made of numbers.
template <class... Numbers>
QString Key(Numbers... numbers)
{
    return QStringList{QString::number(qint64(numbers))...}.join(QLatin1Char(' '));
}

}  // namespace

FormStyle::FormStyle(const QString& key)
    : QProxyStyle(QStyleFactory::create(key)),
      highContrast_(key.contains(QLatin1String("highcontrast"), Qt::CaseInsensitive))
{
}

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int natural = QProxyStyle::pixelMetric(metric, option, widget);
    // Room for an edge, which the box's contents would cover otherwise.
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractScrollArea*>(widget)) return std::max(natural, 1);
    if (!IsIndicatorMetric(metric) || !widget || drawingNaturalSize_) return natural;
    // A pixel clear above and below, so that controls placed closer than
    // their height apart never touch.
    return std::min(natural, std::max(widget->height() - 2, 1));
}

void FormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element == PE_IndicatorRadioButton || element == PE_IndicatorCheckBox) {
        DrawIndicator(element, option, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_PanelLineEdit && frame && frame->lineWidth > 0) {
        DrawEdgeIfFaint(option, painter,
                        [&](QPainter* probe) { QProxyStyle::drawPrimitive(element, option, probe, widget); });
    }
}

void FormStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    if (element == CE_RadioButtonLabel || element == CE_CheckBoxLabel) {
        DrawCaption(element, option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget)) {
        DrawEdgeIfFaint(option, painter,
                        [&](QPainter* probe) { QProxyStyle::drawControl(element, option, probe, widget); });
    }
}

// Drawn where the style fits its indicator to a smaller rectangle, keeping
// its lines' widths; where it draws at one size whatever the rectangle, the
// indicator is drawn at the style's size and scaled into its place.
void FormStyle::DrawIndicator(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const bool radio = element == PE_IndicatorRadioButton;
    const PixelMetric width = radio ? PM_ExclusiveIndicatorWidth : PM_IndicatorWidth;
    const PixelMetric height = radio ? PM_ExclusiveIndicatorHeight : PM_IndicatorHeight;
    const QSize natural(QProxyStyle::pixelMetric(width, option, widget),
                        QProxyStyle::pixelMetric(height, option, widget));
    const QRect place = option->rect;
    if ((place.width() >= natural.width() && place.height() >= natural.height())
        || FitsItsPlace(element, option, widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOptionButton button;
    if (const auto* given = qstyleoption_cast<const QStyleOptionButton*>(option))
        button = *given;
    else
        button.QStyleOption::operator=(*option);
    button.rect = QRect(QPoint(0, 0), natural);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(place.topLeft());
    painter->scale(double(place.width()) / natural.width(), double(place.height()) / natural.height());
    drawingNaturalSize_ = true;
    QProxyStyle::drawPrimitive(element, &button, painter, widget);
    drawingNaturalSize_ = false;
    painter->restore();
}

bool FormStyle::FitsItsPlace(PrimitiveElement element, const QStyleOption* option, const QWidget* widget) const
{
    const QString key =
        Key(element, option->rect.width(), option->rect.height(), int(option->state & (State_On | State_NoChange)));
    if (const auto found = indicatorFits_.constFind(key); found != indicatorFits_.cend()) return *found;
    const int margin = 2 * std::max(option->rect.width(), option->rect.height());
    QImage image(option->rect.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter probe(&image);
        probe.translate(QPoint(margin, margin) - option->rect.topLeft());
        QProxyStyle::drawPrimitive(element, option, &probe, widget);
    }
    // It fits when drawn inside the rectangle and filling its height, not
    // shrunk by margins meant for a larger one.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= visibleAlpha) ink |= QRect(x, y, 1, 1);
    const QRect inside(QPoint(margin, margin), option->rect.size());
    return indicatorFits_[key] = inside.contains(ink) && ink.height() >= inside.height() - 2;
}

// A caption taller than its control is centred by its font's line, which
// can cut its ink at the top or bottom; where it would, the ink itself is
// centred in the control instead.
void FormStyle::DrawCaption(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button || !widget || button->text.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionButton moved = *button;
    moved.rect.translate(0, CaptionShift(element, *button, painter->font(), widget));
    QProxyStyle::drawControl(element, &moved, painter, widget);
}

// Draws the caption alone where the style puts it and finds its ink.
int FormStyle::CaptionShift(ControlElement element, const QStyleOptionButton& button, const QFont& font,
                            const QWidget* widget) const
{
    const QRect room = widget->rect();
    const QRect& place = button.rect;
    const QString key =
        button.text + font.key() + Key(place.x(), place.y(), place.width(), place.height(), room.height());
    if (const auto found = captionShifts_.constFind(key); found != captionShifts_.cend()) return *found;
    const int margin = room.height();
    QImage image(std::max(room.width(), button.rect.right() + 1), room.height() + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter probe(&image);
        probe.setFont(font);
        probe.translate(0, margin);
        QProxyStyle::drawControl(element, &button, &probe, widget);
    }
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= visibleAlpha) {
                top = std::min(top, y - margin);
                bottom = std::max(bottom, y - margin);
                break;
            }
    const bool fits = bottom < 0 || (top >= room.top() && bottom <= room.bottom());
    return captionShifts_[key] = fits ? 0 : (room.top() + room.bottom() - top - bottom) / 2;
}

void FormStyle::DrawEdgeIfFaint(const QStyleOption* option, QPainter* painter, const DrawFrame& drawFrame) const
{
    const QPalette& palette = option->palette;
    const double needed = highContrast_ ? highContrastEdge : visibleEdge;
    if (StyleEdgeContrast(option, drawFrame) >= needed) return;
    // The window's text colour mixed into the panel's, just far enough.
    const QColor panel = palette.color(QPalette::Window), text = palette.color(QPalette::WindowText);
    QColor edge = text;
    for (int part = 1; part <= 16; ++part) {
        const double t = part / 16.0;
        const QColor mixed = QColor::fromRgbF(float(panel.redF() + t * (text.redF() - panel.redF())),
                                              float(panel.greenF() + t * (text.greenF() - panel.greenF())),
                                              float(panel.blueF() + t * (text.blueF() - panel.blueF())));
        if (ContrastRatio(mixed, panel) >= needed + 0.5) {
            edge = mixed;
            break;
        }
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(edge, 0));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

// The style's own frame, drawn alone on the panel: some styles leave it out
// of boxes they find too small for it, and a focused box may show a ring
// that the others lack. Measured once per palette, size and state.
double FormStyle::StyleEdgeContrast(const QStyleOption* option, const DrawFrame& drawFrame) const
{
    const QString key =
        Key(option->palette.cacheKey(), option->rect.width(), option->rect.height(), int(option->state));
    if (const auto found = edgeContrasts_.constFind(key); found != edgeContrasts_.cend()) return *found;
    const QColor panel = option->palette.color(QPalette::Window);
    QImage image(option->rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(panel);
    {
        QPainter probe(&image);
        probe.translate(-option->rect.topLeft());
        drawFrame(&probe);
    }
    return edgeContrasts_[key] = EdgeContrast(image, panel);
}
