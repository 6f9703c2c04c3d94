// Lines and indicators drawn on whole device pixels in the palette's own
// colours: crisp at every device-pixel ratio, and standing out from the
// panel behind them as much as a control's boundary must.
#pragma once

#include <QColor>
#include <QRect>
#include <QStyle>

class QPainter;
class QPalette;

namespace CrispDrawing {

// A curve's pixels are each covered in part, and so fainter than its colour.
enum class Line { Straight, Curved };

// The window's text colour mixed into the panel's just far enough for a
// control's boundary to be seen (WCAG's 3:1 for non-text, with a margin);
// high contrast gets the text colour itself.
QColor EdgeColour(const QPalette& palette, bool highContrast, Line line = Line::Straight);

// An outline along the inside of `rect`, `lines` lines of whole device
// pixels deep, leaving out where it crosses `gap`.
void DrawOutline(QPainter* painter, const QRect& rect, const QColor& colour, int lines = 1, const QRect& gap = {});

// An option button's circle or a check box's box filling `place`, its
// outline in `edge`, with its dot, tick or dash as `state` says.
void DrawIndicator(QPainter* painter, QStyle::PrimitiveElement element, const QRect& place, const QPalette& palette,
                   QStyle::State state, const QColor& edge);

}  // namespace CrispDrawing
