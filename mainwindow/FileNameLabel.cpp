#include "FileNameLabel.h"

#include <QPainter>
#include <QStyle>

FileNameLabel::FileNameLabel(QWidget* parent) : QLabel(parent)
{
    // A path is never markup, whatever characters its names hold.
    setTextFormat(Qt::PlainText);
}

void FileNameLabel::ShowPath(const QString& path)
{
    setText(path);
    setToolTip(path);
    setAccessibleDescription(path);
}

void FileNameLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideLeft, room.width());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
