/*
 * Measures how the form looks in two ways. One redraws each shown control on its own into a
 * transparent image, turns it into a mask of drawn pixels and compares masks and rectangles for
 * clipping, covering and touching. The other grabs the window as painted and measures contrast
 * ratios along edges, frames, indicators and text. Both place controls in the central widget's
 * logical coordinates, which the second converts to device pixels. The checks return sentences
 * describing problems, an empty list meaning success, and a last helper logs them and reduces them
 * to a bool. They judge the form in its current state, so boxes that should be measured with text
 * must be filled beforehand.
 */
#include "LookChecks.h"

#include "MainForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace LookChecks {

namespace {

// Drawn pixels, in the client area's coordinates.
struct Ink {
    // Borrowed from the form, so an Ink must not outlive the form's controls.
    QWidget* control;
    QRect box;      // bounding box of the pixels
    QImage mask;    // covering `box`; alpha above the threshold is ink
    QPoint origin;  // client position of the mask's image before cropping

    // The box test has to come first, since the mask covers the box alone and reading a pixel
    // beyond it is invalid. A point outside simply has no ink, which lets callers probe freely
    // around a drawing.
    bool At(QPoint client) const
    {
        if (!box.contains(client)) return false;
        return qAlpha(mask.pixel(client - box.topLeft())) != 0;
    }
};

// Fainter than this is not seen against any panel.
constexpr int inkAlpha = 64;

QString Name(const QWidget* control)
{
    return control->objectName();
}

// In logical pixels. The central widget must be an ancestor of the control, as mapTo walks up the
// parents from one to the other.
QRect ClientRect(MainForm& form, const QWidget* control)
{
    return QRect(control->mapTo(form.centralWidget(), QPoint(0, 0)), control->size());
}

// initFrom copies what any widget has, such as rectangle, palette and enabled state, but not what
// is particular to a button. Without the text, icon and on or off state set here, a style would
// draw or measure a blank, unmarked button.
QStyleOptionButton ButtonOption(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
    return option;
}

// Decides both the margin and the drawing branch in InkOf, so a kind of control added here needs a
// branch there that draws it directly.
bool IsDrawnUnclipped(const QWidget* control)
{
    // The file label cuts its text to fit by itself.
    return qobject_cast<const QRadioButton*>(control) || qobject_cast<const QCheckBox*>(control)
           || (qobject_cast<const QLabel*>(control) && control->objectName() != QLatin1String("FileNameText"));
}

// What the control draws, without the clip of its own rectangle where it
// is one whose drawing could spill: option buttons, check boxes, labels.
Ink InkOf(MainForm& form, QWidget* control)
{
    // The margin gives spilled drawing somewhere to land. A label 17 high gets 25 pixels on each
    // side, so its image is 50 wider and 50 higher than the label. Controls painted through render
    // get none.
    const int margin = IsDrawnUnclipped(control) ? control->height() + 8 : 0;
    QImage image(control->size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and what stays transparent is later taken as not drawn.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Puts the control's own top left corner at (margin, margin); the origin computed after
        // drawing takes the same margin off again.
        painter.translate(margin, margin);
        // As the control paints itself: in its own font, not the desktop's.
        painter.setFont(control->font());
        QStyle* style = control->style();
        if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            const QStyleOptionButton option = ButtonOption(radio);
            style->drawControl(QStyle::CE_RadioButton, &option, &painter, radio);
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            const QStyleOptionButton option = ButtonOption(check);
            style->drawControl(QStyle::CE_CheckBox, &option, &painter, check);
        } else if (auto* label = qobject_cast<QLabel*>(control); label && IsDrawnUnclipped(label)) {
            // The alignment is resolved to a real left or right for the layout direction, and
            // wrapping is carried over, so that the lines fall where the label puts them.
            const int flags = QStyle::visualAlignment(label->layoutDirection(), label->alignment())
                              | (label->wordWrap() ? Qt::TextWordWrap : 0);
            style->drawItemText(&painter, label->contentsRect(), int(flags), label->palette(), label->isEnabled(),
                                label->text(), QPalette::WindowText);
        } else {
            // render opens a painter of its own on the image, and a paint device takes one active
            // painter at a time.
            painter.end();
            // A panel's own frame and caption, without what it holds.
            const bool panel = qobject_cast<QGroupBox*>(control) != nullptr;
            // Leaving out DrawChildren for a panel keeps its contents from being counted as its
            // own ink. For other controls the children are wanted, since parts of them may be
            // child widgets, such as a text box's viewport.
            control->render(&image, QPoint(), QRegion(), panel ? QWidget::RenderFlags() : QWidget::DrawChildren);
        }
    }
    const QPoint origin = ClientRect(form, control).topLeft() - QPoint(margin, margin);
    // Some styles fill a panel; what it holds sits on that fill, and only
    // its frame and caption are its own drawing.
    const QRgb fill = qobject_cast<QGroupBox*>(control) ? image.pixel(image.rect().center()) : qRgba(0, 0, 0, 0);
    // Ink must be solid enough and differ from the fill by more than 16 in some channel. On an
    // opaque panel fill of grey 240, a pixel of 250 is not ink and one of 200 is. Elsewhere the
    // fill is fully transparent, so an alpha of 64 already differs enough and the alpha threshold
    // alone decides.
    const auto isInk = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        const auto differs = [](int a, int b) { return std::abs(a - b) > 16; };
        return qAlpha(pixel) >= inkAlpha
               && (differs(qRed(pixel), qRed(fill)) || differs(qGreen(pixel), qGreen(fill))
                   || differs(qBlue(pixel), qBlue(fill)) || differs(qAlpha(pixel), qAlpha(fill)));
    };
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel. If nothing is
    // drawn it stays empty, which later marks the control as having no ink.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(x, y)) box |= QRect(x, y, 1, 1);
    // At least one pixel, so that a control that drew nothing still gets a valid image to fill
    // rather than a null one.
    QImage mask(box.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    // The second pass stores ink relative to the box's corner, the offset that At subtracts again.
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (isInk(box.x() + x, box.y() + y)) mask.setPixel(x, y, 0xff000000);
    // The box moves to client coordinates here, while the mask stays relative to the box and needs
    // no shift.
    return {control, box.translated(origin), mask, origin};
}

// Drawings a pixel apart read as one; two pixels keep them apart.
constexpr int leastClearance = 2;

// Bounding boxes can overlap where the drawings do not, so they only narrow the search; then each
// ink pixel of b looks for ink of a in the 5 by 5 square around it. With a's last column at x =
// 10, ink of b at 12 is too close, with one blank column between, and at 13 it is not. Overlapping
// ink counts too. An empty box for a grows to 4 by 4 here, but At still finds no ink in it, so the
// answer is false.
bool TooClose(const Ink& a, const Ink& b)
{
    const QRect near = a.box.adjusted(-leastClearance, -leastClearance, leastClearance, leastClearance) & b.box;
    if (near.isEmpty()) return false;
    for (int y = near.top(); y <= near.bottom(); ++y)
        for (int x = near.left(); x <= near.right(); ++x) {
            if (!b.At({x, y})) continue;
            for (int dy = -leastClearance; dy <= leastClearance; ++dy)
                for (int dx = -leastClearance; dx <= leastClearance; ++dx)
                    if (a.At({x + dx, y + dy})) return true;
        }
    return false;
}

// Adds At's bool as 0 or 1. Where the box and the area do not meet, the intersection is empty, the
// loops do not run and the count is 0.
int InkInside(const Ink& ink, const QRect& area)
{
    int count = 0;
    const QRect common = ink.box & area;
    for (int y = common.top(); y <= common.bottom(); ++y)
        for (int x = common.left(); x <= common.right(); ++x) count += ink.At({x, y});
    return count;
}

// Counts exact colours, so a flat background gathers in one entry while the blended edges of
// letters scatter over many. This finds the background as long as it takes more pixels than any
// single other colour. The area must lie within the image. An empty area gives black, and a tie
// goes to whichever colour the hash yields first.
QColor MostCommon(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) std::tie(best, most) = std::pair(it.key(), it.value());
    return QColor::fromRgb(best);
}

// Where a control shows its text, in client coordinates; empty for none.
QRect TextArea(MainForm& form, QWidget* control)
{
    const QRect place = ClientRect(form, control);
    QStyle* style = control->style();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text().isEmpty() ? QRect() : label->contentsRect().translated(place.topLeft());
    // An empty or disabled box gives no area, so the text check passes over it. The frame is cut
    // off with a pixel to spare, 3 on each side for a frame 2 wide, because a dark border left in
    // the area would pass for readable text.
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        if (box->text().isEmpty() || !box->isEnabled()) return {};
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) + 1;
        return place.adjusted(frame, frame, -frame, -frame);
    }
    // The viewport is the part inside the frame, so no border needs cutting off here.
    if (auto* box = qobject_cast<QPlainTextEdit*>(control))
        return QRect(box->viewport()->mapTo(form.centralWidget(), QPoint(0, 0)), box->viewport()->size());
    // Takes the contents without the indicator, whose strong colours would hide faint text.
    // Anything but a radio button is measured as a check box, and the result is limited to the
    // button because a style may place contents beyond it.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        const QStyleOptionButton option = ButtonOption(button);
        const auto element =
            qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents;
        return (style->subElementRect(element, &option, button) & button->rect()).translated(place.topLeft());
    }
    // The edit field leaves out the arrow and the frame, which could otherwise supply the contrast
    // that the text lacks. The style answers in the list's own coordinates, hence the shift to the
    // client area.
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        if (list->currentText().isEmpty()) return {};
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.currentText = list->currentText();
        option.frame = true;
        option.subControls = QStyle::SC_All;
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
            .translated(place.topLeft());
    }
    // For a panel the caption's rectangle is the text area; its frame is measured separately by
    // FramesVisible.
    if (auto* panel = qobject_cast<QGroupBox*>(control); panel && !panel->title().isEmpty()) {
        QStyleOptionGroupBox option;
        option.initFrom(panel);
        option.text = panel->title();
        option.lineWidth = 1;
        option.textAlignment = panel->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        return style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, panel)
            .translated(place.topLeft());
    }
    return {};
}

// The window as shown, in device pixels, and where a control's logical
// rectangle lies in them.
struct Picture {
    QImage image;
    QPoint clientOrigin;  // the client area's place in the window, logical
    qreal ratio;

    // The device pixels wholly inside `client`, a rectangle in the client area.
    QRect Inside(const QRect& client) const
    {
        // Moves the rectangle from client to window coordinates, then scales it. At ratio 1.5 with
        // the client area at 0, x = 5 and width 11 span 7.5 to 24, giving pixels 8 to 23: the
        // half-covered pixel 7 is dropped, and the 1 comes off because a QRect's far corner is
        // inclusive. The 1e-3 stops a product that rounds to 23.9999999 from losing a whole pixel.
        const QRectF mapped(QPointF(client.translated(clientOrigin).topLeft()) * ratio, QSizeF(client.size()) * ratio);
        return QRect(QPoint(int(std::ceil(mapped.left() - 1e-3)), int(std::ceil(mapped.top() - 1e-3))),
                     QPoint(int(std::floor(mapped.right() + 1e-3)) - 1, int(std::floor(mapped.bottom() + 1e-3)) - 1));
    }
    // The counterpart of Inside for parts that must be covered entirely: the same span of 7.5 to
    // 24 becomes pixels 7 to 23, with the half-covered one kept.
    QRect Around(const QRect& client) const
    {
        return QRectF(QPointF(client.translated(clientOrigin).topLeft()) * ratio, QSizeF(client.size()) * ratio)
            .toAlignedRect();
    }
};

// The shot comes first, as taking it runs pending events that may still move things. The picture
// is a snapshot, so the form must not change while controls are being looked up in it.
Picture Drawn(MainForm& form)
{
    const QImage shot = Shot(form);
    return {shot, form.centralWidget()->mapTo(&form, QPoint(0, 0)), shot.devicePixelRatio()};
}

// The weakest side of an outline along the inside of `outline`, in device
// pixels: across each side at a quarter, half and three quarters of it,
// clear of a rounded corner and of `skip`, the outermost pixel against the
// panel three logical pixels outside. A line that starts between device
// pixels is spread over two, each too faint.
std::pair<double, QString> WeakestSide(const Picture& picture, const QRect& outline, const QRect& skip = {})
{
    const QRect box = outline;
    // Rounded up to whole device pixels: 3 logical pixels are 5 at ratio 1.5.
    const int outside = int(std::ceil(3 * picture.ratio));
    // 21 is the greatest ratio Contrast gives, black against white, so a fainter sample replaces
    // it. If each sample is skipped, 21 and an empty side name come back, which reads as no
    // weakness found.
    double weakest = 21;
    QString where;
    const struct {
        const char* side;
        QPoint start, along, inwards;
        int length;
    } sides[] = {
        {"top", box.topLeft(), {1, 0}, {0, 1}, box.width()},
        {"bottom", box.bottomLeft(), {1, 0}, {0, -1}, box.width()},
        {"left", box.topLeft(), {0, 1}, {1, 0}, box.height()},
        {"right", box.topRight(), {0, 1}, {-1, 0}, box.height()},
    };
    for (const auto& side : sides)
        for (const int quarter : {1, 2, 3}) {
            // Keeps the samples off rounded corners. A side of 40 is read at 10, 20 and 30; on a
            // side of 20 the points 5, 10 and 15 become 6, 10 and 13.
            const int cornerRoom = std::min(6, side.length / 2);
            const int along = std::clamp(side.length * quarter / 4, cornerRoom, side.length - 1 - cornerRoom);
            const QPoint edge = side.start + side.along * along;
            // The skipped area is widened by the sampling distance because the panel pixel is read
            // that far from the edge and could land on the caption even where the edge itself
            // misses it.
            if (skip.adjusted(-outside, -outside, outside, outside).contains(edge)) continue;
            // Subtracting the inward direction steps outwards. The outline therefore needs that
            // much room to the border of the picture, or the read falls off the image.
            const QColor panel = picture.image.pixelColor(edge - outside * side.inwards);
            if (const double contrast = Contrast(picture.image.pixelColor(edge), panel); contrast < weakest) {
                weakest = contrast;
                where = QString::fromLatin1(side.side);
            }
        }
    return {weakest, where};
}

}  // namespace

// Case is ignored, so a style can be named in any spelling of its key.
bool IsInstalled(const QString& style)
{
    return QStyleFactory::keys().contains(style, Qt::CaseInsensitive);
}

// The variable holds names separated by commas. Spaces are not trimmed, so a name after a comma
// and a space does not match.
bool IsRequired(const QString& style)
{
    return qEnvironmentVariable("SONABEL_REQUIRED_STYLES").split(QLatin1Char(',')).contains(style, Qt::CaseInsensitive);
}

// The WCAG contrast ratio, the same whichever colour comes first and blind to alpha. Equal colours
// give 1, and black against white gives (1 + 0.05) / (0 + 0.05) = 21. Grey 0x80 has a luminance of
// about 0.216, so against white it gives 1.05 / 0.266, about 3.95, which falls short of a limit of
// 4.5.
double Contrast(const QColor& a, const QColor& b)
{
    // Channels run from 0 to 1 and are made linear before weighting. The weights add up to 1, so
    // white has luminance 1.
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        const QColor rgb = colour.toRgb();
        return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    };
    const double first = luminance(a), second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A line edit whose parent is one of the two lists is that list's own editor and is left alone.
// The text mixes Japanese with letters that reach below the baseline, so rows cut off at the top
// or the bottom have ink to lose.
void FillEveryBox(MainForm& form)
{
    for (QLineEdit* box : form.findChildren<QLineEdit*>())
        if (box->parentWidget() != form.VersionCombo && box->parentWidget() != form.GenreCombo)
            box->setText(QStringLiteral("夜明けの歌 Sqgy 1998"));
    form.CommentText3->setPlainText(QStringLiteral("古いコメント\nSqgy"));
    form.GenreCombo->setCurrentIndex(46);
}

// findChildren descends through all levels, so the parent test is what leaves out inner parts such
// as a text box's viewport. isVisibleTo asks whether a control would show along with the form, so
// this also works before the form is shown.
QList<QWidget*> ShownControls(MainForm& form)
{
    // A new panel must be listed here, or the controls inside it escape the checks that go through
    // this function.
    const QWidget* const holders[] = {form.centralWidget(), form.ID3v1Frame, form.ID3v2Frame, form.EncodingFrame};
    QList<QWidget*> shown;
    for (QWidget* control : form.centralWidget()->findChildren<QWidget*>())
        if (std::find(std::begin(holders), std::end(holders), control->parentWidget()) != std::end(holders)
            && control->isVisibleTo(&form))
            shown.append(control);
    return shown;
}

// Draws the controls first and compares afterwards, since the pair test at the end needs the ink
// of both sides. A control that drew nothing is passed over.
QStringList WholeAndApart(MainForm& form)
{
    QStringList problems;
    QList<Ink> inks;
    for (QWidget* control : ShownControls(form)) inks.append(InkOf(form, control));
    for (const Ink& ink : inks) {
        QWidget* control = ink.control;
        const QRect own = ClientRect(form, control);
        if (ink.box.isEmpty()) continue;
        // Can only happen to controls drawn with a margin; for the others the image is no larger
        // than the control.
        if (!own.contains(ink.box))
            problems << QStringLiteral("%1: drawn at %2, outside its place %3 (clipped)")
                            .arg(Name(control), QDebug::toString(ink.box), QDebug::toString(own));
        // Asks the style for the indicator's rectangle instead of relying on ink, as a misplaced
        // indicator is a fault of layout even where its pixels happen to stay inside. Both
        // rectangles are in the button's coordinates.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const QStyleOptionButton option = ButtonOption(button);
            const auto element =
                qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
            const QRect indicator = button->style()->subElementRect(element, &option, button);
            if (!button->rect().contains(indicator))
                problems << QStringLiteral("%1: the style places its indicator at %2, outside the control %3")
                                .arg(Name(control), QDebug::toString(indicator), QDebug::toString(button->rect()));
        }
        // A box cuts its text to the room that the style leaves inside it.
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            // The style works out the contents from the frame width given in the option, so
            // lineWidth has to be set before asking for them.
            QStyleOptionFrame option;
            option.initFrom(box);
            option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
            // less the padding that the style asked of the box.
            const QRect room = box->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, box)
                                   .marginsRemoved(box->textMargins());
            // Its line is centred in that room, as the box does.
            const QFontMetrics metrics = box->fontMetrics();
            // With a room starting at row 2 and 15 high, and a font 12 high with an ascent of 10,
            // the baseline is 2 + (15 - 12 + 1) / 2 + 10 = 14. The tight rectangle is measured
            // from the baseline, negative above it, so shifting it by this gives rows of the box.
            const int baseline = room.y() + (room.height() - metrics.height() + 1) / 2 + metrics.ascent();
            const QRect ink = metrics.tightBoundingRect(box->text()).translated(0, baseline);
            if (ink.top() < room.top() || ink.bottom() > room.bottom())
                problems << QStringLiteral("%1: its text reaches rows %2 to %3, cut to %4 to %5")
                                .arg(Name(control))
                                .arg(ink.top())
                                .arg(ink.bottom())
                                .arg(room.top())
                                .arg(room.bottom());
        }
        // Siblings made later are drawn over it.
        const QObjectList& siblings = control->parentWidget()->children();
        // The sibling's whole rectangle counts as covering, even where the sibling paints nothing.
        // The cast drops children that are not widgets, such as layouts.
        for (qsizetype above = siblings.indexOf(control) + 1; above < siblings.size(); ++above)
            if (auto* sibling = qobject_cast<QWidget*>(siblings[above]); sibling && sibling->isVisibleTo(&form))
                if (const int covered = InkInside(ink, ClientRect(form, sibling)))
                    problems << QStringLiteral("%1: %2 pixels of its drawing lie under %3")
                                    .arg(Name(control))
                                    .arg(covered)
                                    .arg(Name(sibling));
    }
    // Takes each pair once. A panel is also compared with the controls it holds, which works
    // because its ink leaves out its fill and its contents.
    for (int i = 0; i < inks.size(); ++i)
        for (int j = i + 1; j < inks.size(); ++j)
            if (TooClose(inks[i], inks[j]))
                problems << QStringLiteral("%1 and %2 touch or lie a pixel apart")
                                .arg(Name(inks[i].control), Name(inks[j].control));
    return problems;
}

// Logs each problem before answering, so that a failed check names its causes. Passing the text
// through %s keeps a percent sign in it from being read as a format.
bool NoneFound(const QStringList& problems)
{
    for (const QString& problem : problems) qWarning("%s", qPrintable(problem));
    return problems.isEmpty();
}

// Running pending events first lets layout and style changes settle before the grab. The image is
// in device pixels and can be larger than the form's logical size; the conversion makes it opaque
// and keeps its device pixel ratio, which Drawn reads.
QImage Shot(MainForm& form)
{
    QApplication::processEvents();
    return form.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Looks at text boxes alone, taking the control's rectangle as the outline. One faint sample among
// those taken is enough to report the box, and the report names just its weakest side.
QStringList EdgesVisible(MainForm& form, double needed)
{
    QStringList problems;
    const Picture picture = Drawn(form);
    for (QWidget* control : ShownControls(form)) {
        if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QPlainTextEdit*>(control)) continue;
        const auto [weakest, where] = WeakestSide(picture, picture.Inside(ClientRect(form, control)));
        if (weakest < needed)
            problems << QStringLiteral("%1: its %2 edge stands out %3:1 from the panel, under %4:1")
                            .arg(Name(control), where)
                            .arg(weakest, 0, 'f', 2)
                            .arg(needed);
    }
    return problems;
}

// The line is looked for where the style says the frame runs, which need not be the panel's own
// rectangle, since a style may lower the frame to make room for the caption.
QStringList FramesVisible(MainForm& form, double needed)
{
    QStringList problems;
    const Picture picture = Drawn(form);
    for (QWidget* control : ShownControls(form)) {
        auto* panel = qobject_cast<QGroupBox*>(control);
        if (!panel) continue;
        QStyleOptionGroupBox option;
        option.initFrom(panel);
        option.text = panel->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect place = ClientRect(form, panel);
        const auto part = [&](QStyle::SubControl subControl) {
            return panel->style()
                ->subControlRect(QStyle::CC_GroupBox, &option, subControl, panel)
                .translated(place.topLeft());
        };
        // Around rather than Inside, so that partly covered pixels at the caption's rim are
        // skipped as well.
        const QRect caption = panel->title().isEmpty() ? QRect() : picture.Around(part(QStyle::SC_GroupBoxLabel));
        const auto [weakest, where] = WeakestSide(picture, picture.Inside(part(QStyle::SC_GroupBoxFrame)), caption);
        if (weakest < needed)
            problems << QStringLiteral("%1: its frame's %2 line stands out %3:1 from the panel, under %4:1")
                            .arg(Name(control), where)
                            .arg(weakest, 0, 'f', 2)
                            .arg(needed);
    }
    return problems;
}

QStringList IndicatorsVisible(MainForm& form, double needed)
{
    QStringList problems;
    const Picture picture = Drawn(form);
    const QImage& shot = picture.image;
    // The strongest pixel of `area` against `panel`.
    const auto strongest = [](const QImage& image, const QRect& area, const QColor& panel) {
        // 1 is the ratio of equal colours, so an empty area reads as having no contrast at all.
        double best = 1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::max(best, Contrast(image.pixelColor(x, y), panel));
        return best;
    };
    // The application's style, which can differ from a style set on the button itself. It serves
    // only for the comparison figure in the report and does not affect the verdict.
    QStyle* own = QApplication::style();
    for (QWidget* control : ShownControls(form)) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        if (!button || !button->isEnabled()) continue;
        const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
        QStyleOptionButton option = ButtonOption(button);
        const QRect place = ClientRect(form, button);
        // Taken from the whole button, where the panel showing through normally outnumbers the
        // pixels of text and indicator.
        const QColor panel = MostCommon(shot, picture.Inside(place));
        const auto element = radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
        const QRect indicator = picture.Around(
            (button->style()->subElementRect(element, &option, button) & button->rect()).translated(place.topLeft()));
        const double shown = strongest(shot, indicator, panel);
        if (shown >= needed) continue;
        // For the report: the style's own, at its own size, alone on the same panel.
        const int side =
            own->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, &option, button);
        QImage alone(QSize(side, side), QImage::Format_RGB32);
        alone.fill(panel);
        // drawPrimitive paints into the option's rectangle, which until now was the button's. The
        // state is kept, so the lone indicator is drawn checked or unchecked like the one in the
        // window.
        option.rect = alone.rect();
        {
            QPainter painter(&alone);
            own->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &option,
                               &painter, button);
        }
        problems << QStringLiteral(
                        "%1: its indicator stands out %2:1 from the panel, under %3:1 (the style's "
                        "own %4:1)")
                        .arg(Name(control))
                        .arg(shown, 0, 'f', 2)
                        .arg(needed, 0, 'f', 2)
                        .arg(strongest(alone, alone.rect(), panel), 0, 'f', 2);
    }
    return problems;
}

// Goes by the single strongest pixel, because smoothed strokes fade into the background at their
// rims and an average would understate the text colour. A stroke too thin to fill any pixel scores
// lower than its nominal colour, as it also looks fainter.
QStringList TextReadable(MainForm& form, double needed)
{
    QStringList problems;
    const Picture picture = Drawn(form);
    const QImage& shot = picture.image;
    for (QWidget* control : ShownControls(form)) {
        // Cutting to the shot keeps the pixel reads inside the image; an empty result, as for a
        // control without text, is skipped.
        const QRect area = picture.Inside(TextArea(form, control)) & shot.rect();
        if (area.isEmpty() || !control->isEnabled()) continue;
        const QColor background = MostCommon(shot, area);
        double strongest = 1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                strongest = std::max(strongest, Contrast(shot.pixelColor(x, y), background));
        if (strongest < needed)
            problems << QStringLiteral("%1: its text stands out %2:1 from %3, under %4:1")
                            .arg(Name(control))
                            .arg(strongest, 0, 'f', 2)
                            .arg(background.name())
                            .arg(needed);
    }
    return problems;
}

}  // namespace LookChecks
