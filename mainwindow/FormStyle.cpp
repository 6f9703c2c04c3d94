#include "FormStyle.h"

#include "CrispDrawing.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStringList>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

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

// A cache key made of numbers.
template <class... Numbers>
QString Key(Numbers... numbers)
{
    return QStringList{QString::number(qint64(numbers))...}.join(QLatin1Char(' '));
}

// A panel's caption stands on its frame's top line, a little in from the
// left, with a little room either side where the line stops.
struct CaptionPlace {
    QRect caption, frame;
};

CaptionPlace GroupCaptionPlace(const QStyleOptionGroupBox& box, const QWidget* widget)
{
    if (box.text.isEmpty()) return {QRect(), box.rect};
    const QFontMetrics& metrics = box.fontMetrics;
    const int em = widget ? QFontInfo(widget->font()).pixelSize() : metrics.height();
    const int room = std::max(1, em / 6);
    const QRect caption(box.rect.left() + em * 2 / 3, box.rect.top(),
                        metrics.size(Qt::TextShowMnemonic, box.text).width() + 2 * room, metrics.height());
    return {caption, box.rect.adjusted(0, metrics.height() / 2, 0, 0)};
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
    // Room for an edge, which the box's contents would cover otherwise: two
    // pixels, as one can end inside a device pixel that the contents take.
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractScrollArea*>(widget)) return std::max(natural, 2);
    if (!IsIndicatorMetric(metric) || !widget) return natural;
    // A pixel clear above and below, off the rows a neighbour shares, so
    // that controls placed closer than their height apart stand apart.
    return std::min(natural, std::max(widget->height() - SharedRows(widget) - 2, 1));
}

void FormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    // Drawn here rather than by the style: a style's own is often fainter
    // than a boundary may be, and made for more room than the form gives.
    if (element == PE_IndicatorRadioButton || element == PE_IndicatorCheckBox) {
        const auto line =
            element == PE_IndicatorRadioButton ? CrispDrawing::Line::Curved : CrispDrawing::Line::Straight;
        CrispDrawing::DrawIndicator(painter, element, option->rect, option->palette, option->state,
                                    CrispDrawing::EdgeColour(option->palette, highContrast_, line));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_PanelLineEdit && frame && frame->lineWidth > 0) DrawBoxEdge(option, painter);
}

void FormStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    if (element == CE_RadioButtonLabel || element == CE_CheckBoxLabel) {
        DrawCaption(element, option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget)) DrawBoxEdge(option, painter);
}

// A panel is its outline and its caption, without the style's fill or
// rounding, which leave its lines between device pixels.
void FormStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const CaptionPlace place = GroupCaptionPlace(*box, widget);
    CrispDrawing::DrawOutline(painter, place.frame, CrispDrawing::EdgeColour(box->palette, highContrast_), 1,
                              place.caption);
    if (!box->text.isEmpty())
        drawItemText(painter, place.caption, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                     box->state & State_Enabled, box->text, QPalette::WindowText);
}

QRect FormStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                const QWidget* widget) const
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) return QProxyStyle::subControlRect(control, option, subControl, widget);
    const CaptionPlace place = GroupCaptionPlace(*box, widget);
    switch (subControl) {
    case SC_GroupBoxFrame:
        return place.frame;
    case SC_GroupBoxLabel:
        return place.caption;
    case SC_GroupBoxContents:
        return place.frame.adjusted(1, std::max(1, place.caption.bottom() + 1 - place.frame.top()), -1, -1);
    default:
        return QRect();
    }
}

// The edge of a text box, over the style's frame, whose own is often too
// faint or between device pixels; a focused box shows its focus inside it.
void FormStyle::DrawBoxEdge(const QStyleOption* option, QPainter* painter) const
{
    if (option->state & State_HasFocus)
        CrispDrawing::DrawOutline(painter, option->rect, option->palette.color(QPalette::Highlight), 2);
    CrispDrawing::DrawOutline(painter, option->rect, CrispDrawing::EdgeColour(option->palette, highContrast_));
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
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= visibleAlpha) {
                top = std::min(top, y);
                bottom = y;
                break;
            }
    return {top - margin, bottom - margin};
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
