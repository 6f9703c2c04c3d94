/*
 * Paints a thin diagonal in the palette's text colour and takes neither mouse events nor keyboard
 * focus.
 */
#include "SlashLine.h"

#include <QPainter>

SlashLine::SlashLine(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void SlashLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // The half-pixel insets put both ends at pixel centres.
    painter.drawLine(QPointF(width() - 0.5, 0.5), QPointF(0.5, height() - 0.5));
}
