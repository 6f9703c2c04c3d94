#include "CrispDrawing.h"

#include "FileNameLabel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// WCAG's least contrast of a control's boundary with what is around it,
// and margins: a curve's strongest pixel is covered only in part.
constexpr double boundaryContrast = 3.0;
constexpr double straightMargin = 0.5, curveMargin = 1.5;

QColor Mixed(const QColor& from, const QColor& to, double share)
{
    const auto channel = [&](float a, float b) { return float(a + share * (b - a)); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()));
}

// Paints in device pixels for as long as it lives. A logical pixel can
// begin inside a device pixel, and a line drawn there is spread, faint,
// over two.
class InDeviceSpace {
public:
    explicit InDeviceSpace(QPainter* painter) : painter_(painter), toDevice_(painter->deviceTransform())
    {
        painter_->save();
        // What follows the painter's own transform to the device.
        const QTransform beyondWorld = painter_->worldTransform().inverted() * toDevice_;
        painter_->setWorldTransform(beyondWorld.inverted());
    }
    ~InDeviceSpace() { painter_->restore(); }
    InDeviceSpace(const InDeviceSpace&) = delete;
    InDeviceSpace& operator=(const InDeviceSpace&) = delete;

    // Whole device pixels only: a pixel that the rectangle covers in part
    // may belong to the neighbour, or be clipped.
    QRect Inside(const QRect& logical) const
    {
        const QRectF mapped = toDevice_.mapRect(QRectF(logical));
        const auto in = [](double edge, bool after) {
            return int(after ? std::floor(edge + 1e-3) : std::ceil(edge - 1e-3));
        };
        return QRect(QPoint(in(mapped.left(), false), in(mapped.top(), false)),
                     QPoint(in(mapped.right(), true) - 1, in(mapped.bottom(), true) - 1));
    }

    QRect Around(const QRect& logical) const { return toDevice_.mapRect(QRectF(logical)).toAlignedRect(); }

    // A logical pixel's width in whole device pixels, never wider.
    int LineWidth() const { return std::max(1, int(std::floor(std::hypot(toDevice_.m11(), toDevice_.m12()) + 1e-3))); }

private:
    QPainter* painter_;
    QTransform toDevice_;
};

void FillRing(QPainter* painter, const QRect& outer, int depth, const QColor& colour, const QRect& gap = {})
{
    QRegion ring = QRegion(outer) - QRegion(outer.adjusted(depth, depth, -depth, -depth));
    if (!gap.isEmpty()) ring -= QRegion(gap);
    for (const QRect& part : ring) painter->fillRect(part, colour);
}

}  // namespace

namespace CrispDrawing {

QColor EdgeColour(const QPalette& palette, bool highContrast, Line line)
{
    const QColor panel = palette.color(QPalette::Window), text = palette.color(QPalette::WindowText);
    if (highContrast) return text;
    const double needed = boundaryContrast + (line == Line::Curved ? curveMargin : straightMargin);
    for (int part = 1; part <= 16; ++part)
        if (const QColor mixed = Mixed(panel, text, part / 16.0); ContrastRatio(mixed, panel) >= needed) return mixed;
    return text;
}

void DrawOutline(QPainter* painter, const QRect& rect, const QColor& colour, int lines, const QRect& gap)
{
    InDeviceSpace device(painter);
    FillRing(painter, device.Inside(rect), lines * device.LineWidth(), colour,
             gap.isEmpty() ? QRect() : device.Around(gap));
}

void DrawIndicator(QPainter* painter, QStyle::PrimitiveElement element, const QRect& place, const QPalette& palette,
                   QStyle::State state, const QColor& edge)
{
    InDeviceSpace device(painter);
    const QRect room = device.Inside(place);
    const int side = std::min(room.width(), room.height());
    if (side < 4) return;
    // Square, and centred on whole pixels.
    const QRect box(room.x() + (room.width() - side) / 2, room.y() + (room.height() - side) / 2, side, side);
    const int line = device.LineWidth();
    const QColor fill = state & QStyle::State_Sunken
                            ? Mixed(palette.color(QPalette::Base), palette.color(QPalette::Window), 0.5)
                            : palette.color(QPalette::Base);
    const QColor mark = palette.color(QPalette::Text);
    // The mark's inset on each side, such that it stays centred.
    const auto centredInset = [&](double share) { return std::max(line + 1, int(std::lround(side * share))); };
    painter->setRenderHint(QPainter::Antialiasing);
    if (element == QStyle::PE_IndicatorRadioButton) {
        const qreal half = line / 2.0;
        painter->setPen(QPen(edge, line));
        painter->setBrush(fill);
        painter->drawEllipse(QRectF(box).adjusted(half, half, -half, -half));
        if (state & QStyle::State_On) {
            const int inset = centredInset(0.3);
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            painter->drawEllipse(QRectF(box.adjusted(inset, inset, -inset, -inset)));
        }
        return;
    }
    painter->fillRect(box, fill);
    FillRing(painter, box, line, edge);
    if (state & QStyle::State_NoChange) {
        const int inset = centredInset(0.25);
        const int across = (side - std::max(line, int(std::lround(side / 6.0)))) / 2;
        painter->fillRect(box.adjusted(inset, across, -inset, -across), mark);
    } else if (state & QStyle::State_On) {
        const auto at = [&](double x, double y) { return QPointF(box.x() + side * x, box.y() + side * y); };
        QPainterPath tick(at(0.22, 0.52));
        tick.lineTo(at(0.42, 0.72));
        tick.lineTo(at(0.78, 0.3));
        painter->setPen(QPen(mark, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
}

}  // namespace CrispDrawing
