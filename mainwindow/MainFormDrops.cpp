// Opening a file dropped on the window: the same command as Open, with the
// dropped path in place of the dialog's answer.
#include "FileDrop.h"
#include "MainForm.h"

#include <QDropEvent>
#include <QMimeData>

#include <optional>

void MainForm::AcceptFileDrops()
{
    setAcceptDrops(true);
    // Boxes take dropped text of their own; a dropped file is caught first,
    // so that it opens rather than pasting its path.
    for (QWidget* widget : findChildren<QWidget*>())
        if (widget->acceptDrops()) widget->installEventFilter(this);
}

namespace {

// A drag is welcome when it holds one local file; anything else with URLs
// (several files, a folder, a web address) is refused, and the cursor says so.
std::optional<DroppedFile> WelcomeDrag(QDropEvent* event)
{
    std::optional<DroppedFile> file = DroppedLocalFile(*event->mimeData());
    if (file)
        event->acceptProposedAction();
    else
        event->ignore();
    return file;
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
    WelcomeDrag(event);
}

void MainForm::dragMoveEvent(QDragMoveEvent* event)
{
    WelcomeDrag(event);
}

void MainForm::dropEvent(QDropEvent* event)
{
    FileDropped(event);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (!CarriesURLs(event)) return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::Drop)
        FileDropped(static_cast<QDropEvent*>(event));
    else
        WelcomeDrag(static_cast<QDropEvent*>(event));
    return true;
}

void MainForm::FileDropped(QDropEvent* event)
{
    std::optional<DroppedFile> file = WelcomeDrag(event);
    if (!file) return;
    // Opened once the drop is over: a failure's message box must not hold
    // the dragging program waiting for the drop to end.
    QMetaObject::invokeMethod(
        this, [this, file = std::move(*file)] { ShowTagOf(file.path, file.shownName); }, Qt::QueuedConnection);
}
