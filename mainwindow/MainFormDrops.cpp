// Opening a file dropped on the window: the same command as Open, with the
// dropped path in place of the dialog's answer.
#include "MainForm.h"

#include <QDropEvent>
#include <QMimeData>

#include <utility>

void MainForm::AcceptFileDrops()
{
    setAcceptDrops(true);
    // Boxes take dropped text of their own; a dropped file is caught first,
    // so that it opens rather than pasting its path.
    for (QWidget* widget : findChildren<QWidget*>())
        if (widget->acceptDrops()) widget->installEventFilter(this);
}

namespace {

// A drop only ever copies: the file is read, and the source must not take
// a Move as leave to delete it.
void AnswerDrag(QDropEvent* event, bool welcome)
{
    if (welcome && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool CarriesURLs(const QEvent* event)
{
    const auto type = event->type();
    return (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)
           && static_cast<const QDropEvent*>(event)->mimeData()->hasFormat(QStringLiteral("text/uri-list"));
}

}  // namespace

void MainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Decided once for the whole drag over this control: the moves that
    // follow look at no file, and a slow disk cannot stall them.
    draggedFile_ = DroppedLocalFile(*event->mimeData());
    AnswerDrag(event, draggedFile_.has_value());
}

void MainForm::dragMoveEvent(QDragMoveEvent* event)
{
    AnswerDrag(event, draggedFile_.has_value());
}

void MainForm::dragLeaveEvent(QDragLeaveEvent*)
{
    draggedFile_.reset();
}

void MainForm::dropEvent(QDropEvent* event)
{
    FileDropped(event);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (!CarriesURLs(event)) return QMainWindow::eventFilter(watched, event);
    // A box's drag events are the window's.
    if (event->type() == QEvent::DragEnter)
        dragEnterEvent(static_cast<QDragEnterEvent*>(event));
    else if (event->type() == QEvent::DragMove)
        dragMoveEvent(static_cast<QDragMoveEvent*>(event));
    else
        dropEvent(static_cast<QDropEvent*>(event));
    return true;
}

void MainForm::FileDropped(QDropEvent* event)
{
    std::optional<DroppedFile> file = std::exchange(draggedFile_, std::nullopt);
    AnswerDrag(event, file.has_value());
    if (!file || !event->isAccepted()) return;
    // Opened once the drop is over: a failure's message box must not hold
    // the dragging program waiting for the drop to end.
    QMetaObject::invokeMethod(
        this, [this, file = std::move(*file)] { ShowTagOf(file.path, file.shownName); }, Qt::QueuedConnection);
}
