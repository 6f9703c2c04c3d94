#include "FormStyle.h"

#include "FileNameLabel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStringList>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <tuple>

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

// Rows at the top and the bottom of a control that a neighbour covers too.
int SharedRows(const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    if (!parent) return 0;
    const QRect own = control->geometry();
    int top = 0, bottom = 0;
    for (const QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect shared = own & sibling->geometry();
        if (sibling == control || sibling->isHidden() || shared.isEmpty()) continue;
        if (shared.top() == own.top())
            top = std::max(top, shared.height());
        else if (shared.bottom() == own.bottom())
            bottom = std::max(bottom, shared.height());
    }
    return top + bottom;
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

// The drawing shrunk to `size`, each pixel taken from the drawing's pixel
// under it that stands out most from the panel. Averaged instead, a line
// thinner than a pixel once shrunk fades into the panel or into the fill
// beside it; taken whole, an outline stands out as at the style's size.
QImage ShrunkKeepingLines(const QImage& drawn, QSize size, const QColor& panel)
{
    QImage shrunk(size, QImage::Format_ARGB32_Premultiplied);
    const auto onPanel = [&](QRgb pixel) {
        const double clear = 1 - qAlpha(pixel) / 255.0;
        return QColor(qRound(qRed(pixel) + clear * panel.red()), qRound(qGreen(pixel) + clear * panel.green()),
                      qRound(qBlue(pixel) + clear * panel.blue()));
    };
    // The drawing's pixels whose centres lie in pixel `at` once shrunk
    // from `from` to `to` pixels: each in one, so that no detail grows.
    const auto span = [](int at, int from, int to) {
        const auto first = [&](int edge) { return int(std::ceil(double(edge) * from / to - 0.5)); };
        return std::pair(first(at), std::max(first(at + 1), first(at) + 1));
    };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const auto [left, right] = span(x, drawn.width(), size.width());
            const auto [top, bottom] = span(y, drawn.height(), size.height());
            QRgb best = qRgba(0, 0, 0, 0);
            double strongest = 0;
            for (int sy = top; sy < bottom; ++sy)
                for (int sx = left; sx < right; ++sx) {
                    const QRgb pixel = drawn.pixel(sx, sy);
                    if (const double contrast = ContrastRatio(onPanel(pixel), panel); contrast > strongest)
                        std::tie(best, strongest) = std::pair(pixel, contrast);
                }
            shrunk.setPixel(x, y, best);
        }
    return shrunk;
}

// The bounding box of a drawing's pixels that can be seen.
QRect InkBounds(const QImage& image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= visibleAlpha) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The strongest of a drawing's pixels against the panel it lies on.
double StrongestContrast(const QImage& image, const QColor& panel)
{
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, ContrastRatio(image.pixelColor(x, y), panel));
    return strongest;
}

// The window's text colour mixed into the panel's, just far enough to
// stand out from it by `needed`.
QColor EdgeColour(const QPalette& palette, double needed)
{
    const QColor panel = palette.color(QPalette::Window), text = palette.color(QPalette::WindowText);
    for (int part = 1; part <= 16; ++part) {
        const double t = part / 16.0;
        const QColor mixed = QColor::fromRgbF(float(panel.redF() + t * (text.redF() - panel.redF())),
                                              float(panel.greenF() + t * (text.greenF() - panel.greenF())),
                                              float(panel.blueF() + t * (text.blueF() - panel.blueF())));
        if (ContrastRatio(mixed, panel) >= needed + 0.5) return mixed;
    }
    return text;
}

// A cache key made of numbers.
template <class... Numbers>
QString Key(Numbers... numbers)
{
    return QStringList{QString::number(qint64(numbers))...}.join(QLatin1Char(' '));
}

}  // namespace

FormStyle::FormStyle(const QString& key)
    : FormStyle(QStyleFactory::create(key), key.contains(QLatin1String("highcontrast"), Qt::CaseInsensitive))
{
}

FormStyle::FormStyle(QStyle* style, bool highContrast) : QProxyStyle(style), highContrast_(highContrast) {}

void FormStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (auto* box = qobject_cast<QLineEdit*>(widget)) FitTextMargins(box);
}

// Some styles pad a box's text by more than a box of the form's height can
// spare, which cuts its line at the top and bottom; the padding gives way.
void FormStyle::FitTextMargins(QLineEdit* box) const
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = pixelMetric(PM_DefaultFrameWidth, &option, box);
    const int room = subElementRect(SE_LineEditContents, &option, box).height();
    const int spare = std::max(0, room - box->fontMetrics().height());
    QMargins margins = box->textMargins();
    margins.setTop(std::min(margins.top(), spare / 2));
    margins.setBottom(std::min(margins.bottom(), spare - margins.top()));
    box->setTextMargins(margins);
}

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int natural = QProxyStyle::pixelMetric(metric, option, widget);
    // Room for an edge, which the box's contents would cover otherwise.
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractScrollArea*>(widget)) return std::max(natural, 1);
    if (!IsIndicatorMetric(metric) || !widget || drawingNaturalSize_) return natural;
    // A pixel clear above and below, off the rows a neighbour shares, so
    // that controls placed closer than their height apart stand apart.
    return std::min(natural, std::max(widget->height() - SharedRows(widget) - 2, 1));
}

void FormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element == PE_IndicatorRadioButton || element == PE_IndicatorCheckBox) {
        DrawIndicator(element, option, painter, widget);
        OutlineIndicatorIfFaint(element, option, painter, widget);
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

// Drawn straight into its place where the style fits its indicator to the
// rectangle it is given, keeping its lines' widths; where it draws at one
// size whatever the rectangle, or leaves out at the smaller size what
// shows its state, drawn at its own size scaled into its place.
void FormStyle::DrawIndicator(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const bool radio = element == PE_IndicatorRadioButton;
    const PixelMetric width = radio ? PM_ExclusiveIndicatorWidth : PM_IndicatorWidth;
    const PixelMetric height = radio ? PM_ExclusiveIndicatorHeight : PM_IndicatorHeight;
    const QSize natural(QProxyStyle::pixelMetric(width, option, widget),
                        QProxyStyle::pixelMetric(height, option, widget));
    const QRect place = option->rect;
    if (place.width() >= natural.width() && place.height() >= natural.height()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOptionButton button;
    if (const auto* given = qstyleoption_cast<const QStyleOptionButton*>(option))
        button = *given;
    else
        button.QStyleOption::operator=(*option);
    const qreal pixelRatio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    if (const std::optional<QRect> straight = StraightRect(element, button, natural, widget)) {
        button.rect = *straight;
        QProxyStyle::drawPrimitive(element, &button, painter, widget);
    } else {
        painter->drawImage(place.topLeft(), ScaledIndicator(element, button, natural, pixelRatio, widget));
    }
}

// Some styles draw an unchecked indicator barely apart from the panel, even
// in high contrast; it gets an outline as plain as a text box's edge.
void FormStyle::OutlineIndicatorIfFaint(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget) const
{
    if (!(option->state & State_Enabled)) return;
    const QRect place = option->rect;
    const QString key = Key(element, place.width(), place.height(), int(option->state), option->palette.cacheKey());
    auto found = indicatorLooks_.constFind(key);
    if (found == indicatorLooks_.cend()) {
        // Drawn alone as it is drawn in place: where its ink lies, and how
        // much it stands out from the panel.
        QImage drawn(place.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter probe(&drawn);
            probe.translate(-place.topLeft());
            DrawIndicator(element, option, &probe, widget);
        }
        const QColor panel = option->palette.color(QPalette::Window);
        QImage onPanel(place.size(), QImage::Format_RGB32);
        onPanel.fill(panel);
        QPainter(&onPanel).drawImage(0, 0, drawn);
        found = indicatorLooks_.insert(key, {StrongestContrast(onPanel, panel), InkBounds(drawn)});
    }
    const auto& [contrast, ink] = *found;
    if (contrast >= NeededContrast() || ink.isEmpty()) return;
    const QRectF outline = QRectF(ink.translated(place.topLeft())).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(EdgeColour(option->palette, NeededContrast()), 1));
    painter->setBrush(Qt::NoBrush);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(outline);
    else
        painter->drawRoundedRect(outline, 2, 2);
    painter->restore();
}

// The indicator drawn at the style's size, shrunk to the button's place,
// its lines as strong as the style draws them.
QImage FormStyle::ScaledIndicator(PrimitiveElement element, const QStyleOptionButton& button, QSize natural,
                                  qreal pixelRatio, const QWidget* widget) const
{
    QStyleOptionButton atNaturalSize = button;
    atNaturalSize.rect = QRect(QPoint(0, 0), natural);
    QImage drawn((QSizeF(natural) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(pixelRatio);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        drawingNaturalSize_ = true;
        QProxyStyle::drawPrimitive(element, &atNaturalSize, &painter, widget);
        drawingNaturalSize_ = false;
    }
    QImage shrunk = ShrunkKeepingLines(drawn, (QSizeF(button.rect.size()) * pixelRatio).toSize(),
                                       button.palette.color(QPalette::Window));
    shrunk.setDevicePixelRatio(pixelRatio);
    return shrunk;
}

// The rectangle to give the style so that its indicator fills the button's
// place: some styles keep a margin inside the rectangle, meant for a larger
// one, that a small place cannot spare. None where the style draws at one
// size whatever the rectangle, or where the scaled drawing stands out more
// from the panel, as where a small checked circle loses its dot.
std::optional<QRect> FormStyle::StraightRect(PrimitiveElement element, const QStyleOptionButton& button, QSize natural,
                                             const QWidget* widget) const
{
    const QRect place = button.rect;
    const QString key = Key(element, place.width(), place.height(), int(button.state), button.palette.cacheKey());
    const auto grown = [&](const std::optional<QMargins>& margins) {
        return margins ? std::optional<QRect>(place + *margins) : std::nullopt;
    };
    if (const auto found = indicatorMargins_.constFind(key); found != indicatorMargins_.cend()) return grown(*found);
    const int margin = 2 * std::max(place.width(), place.height());
    const QColor panel = button.palette.color(QPalette::Window);
    // The straight drawing given `given`, on a transparent or the panel's ground.
    const auto drawnGiven = [&](const QRect& given, const QColor& ground) {
        QImage image(place.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        QStyleOptionButton probeOption = button;
        probeOption.rect = given;
        {
            QPainter probe(&image);
            probe.translate(QPoint(margin, margin) - place.topLeft());
            QProxyStyle::drawPrimitive(element, &probeOption, &probe, widget);
        }
        return image;
    };
    const auto inkGiven = [&](const QRect& given) {
        return InkBounds(drawnGiven(given, Qt::transparent)).translated(place.topLeft() - QPoint(margin, margin));
    };
    std::optional<QMargins> grow;
    const QRect ink = inkGiven(place);
    if (ink.isEmpty()) {
        grow = QMargins();
    } else if (place.contains(ink)) {
        const QMargins inset(ink.left() - place.left(), ink.top() - place.top(), place.right() - ink.right(),
                             place.bottom() - ink.bottom());
        const QRect grownInk = inkGiven(place + inset);
        if (place.contains(grownInk) && grownInk.height() >= place.height() - 1)
            grow = inset;
        else if (ink.height() >= place.height() - 2)
            grow = QMargins();
    }
    if (grow && !ink.isEmpty()) {
        QImage scaled(place.size(), QImage::Format_ARGB32_Premultiplied);
        scaled.fill(panel);
        QPainter(&scaled).drawImage(0, 0, ScaledIndicator(element, button, natural, 1, widget));
        if (StrongestContrast(scaled, panel) > StrongestContrast(drawnGiven(place + *grow, panel), panel) + 0.1)
            grow.reset();
    }
    indicatorMargins_.insert(key, grow);
    return grown(grow);
}

// A caption taller than its control is centred by its font's line, which
// can cut its ink at the top or bottom; where it would, its ink is centred
// in the control instead.
void FormStyle::DrawCaption(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button || !widget || button->text.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionButton moved = *button;
    moved.rect = CaptionRect(element, *button, painter->font(), widget);
    QProxyStyle::drawControl(element, &moved, painter, widget);
}

// Where the caption's ink fits the control: where the style puts it, or
// with its ink centred.
QRect FormStyle::CaptionRect(ControlElement element, const QStyleOptionButton& button, const QFont& font,
                             const QWidget* widget) const
{
    const QRect room = widget->rect();
    const QRect& place = button.rect;
    const QString key =
        button.text + font.key() + Key(place.x(), place.y(), place.width(), place.height(), room.height());
    if (const auto found = captionRects_.constFind(key); found != captionRects_.cend()) return *found;
    const auto [top, bottom] = CaptionInk(element, button, font, widget);
    const bool fits = bottom < top || (top >= room.top() && bottom <= room.bottom());
    return captionRects_[key] = fits ? place : place.translated(0, (room.top() + room.bottom() - top - bottom) / 2);
}

// The first and last rows of the caption's ink, drawn alone where the
// style puts it.
std::pair<int, int> FormStyle::CaptionInk(ControlElement element, const QStyleOptionButton& button, const QFont& font,
                                          const QWidget* widget) const
{
    const int margin = widget->height();
    QImage image(std::max(widget->width(), button.rect.right() + 1), widget->height() + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter probe(&image);
        probe.setFont(font);
        probe.translate(0, margin);
        QProxyStyle::drawControl(element, &button, &probe, widget);
    }
    const QRect ink = InkBounds(image);
    return {ink.top() - margin, ink.bottom() - margin};
}

int FormStyle::CaptionHeight(const QAbstractButton* button) const
{
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.rect = subElementRect(radio ? SE_RadioButtonContents : SE_CheckBoxContents, &option, button);
    const auto [top, bottom] =
        CaptionInk(radio ? CE_RadioButtonLabel : CE_CheckBoxLabel, option, button->font(), button);
    return bottom - top + 1;
}

void FormStyle::DrawEdgeIfFaint(const QStyleOption* option, QPainter* painter, const DrawFrame& drawFrame) const
{
    if (StyleEdgeContrast(option, drawFrame) >= NeededContrast()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(EdgeColour(option->palette, NeededContrast()), 0));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

double FormStyle::NeededContrast() const
{
    return highContrast_ ? highContrastEdge : visibleEdge;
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
