#include "FileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// The folder that the dialog shows is followed only while the dialog is on
// screen: hidden between commands, it would list a busy folder again at
// every change, with nobody looking. Followed again, the folder is listed
// anew for what changed meanwhile.
void FollowShownFolder(QFileDialog& dialog, bool follow)
{
    // A platform's own dialog has no model here; its platform hides it.
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr) return;
    model->setOption(QFileSystemModel::DontWatchForChanges, !follow);
    const QString folder = model->rootPath();
    if (!follow || folder.isEmpty() || !QFileInfo::exists(folder)) return;
    // The model lists a folder again once it has been left. The dialog does
    // not hear of the detour, which would otherwise enter its history.
    const QSignalBlocker unheard(model);
    model->setRootPath(QString());
    model->setRootPath(folder);
}

// The toolkit's dialog, kept from one command to the next. Its name field's
// completion list is a window of its own, which Return can leave on screen;
// it closes while the dialog is still shown, so that the keyboard goes back
// to the window as after Cancel. Closed after the dialog, it would hand the
// keyboard to the hidden dialog.
class KeptFileDialog final : public QFileDialog {
public:
    explicit KeptFileDialog(QWidget* parent) : QFileDialog(parent)
    {
        // Built hidden, it stops following the folder it starts in once
        // that is listed: stopping sooner waits for the listing, and would
        // hold back an Open that comes meanwhile.
        if (auto* model = findChild<QFileSystemModel*>())
            connect(model, &QFileSystemModel::directoryLoaded, this, &KeptFileDialog::FollowNothingWhileHidden,
                    Qt::SingleShotConnection);
    }

    // What its first showing would do besides, done while it is hidden: it
    // is laid out and drawn into a picture, which loads its fonts and
    // icons, and given its window. Asked for through winId(), the window
    // would make the main window's parts windows of their own.
    void PrepareShowing()
    {
        static_cast<void>(grab());
        create();
    }

    void done(int result) override
    {
        for (QCompleter* completer : findChildren<QCompleter*>())
            if (QWidget* list = completer->popup(); list->isVisible()) list->hide();
        QFileDialog::done(result);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFileDialog::paintEvent(event);
        // From the first picture on: listing the folder before it would
        // hold the picture back.
        if (isVisible() && !following_) {
            following_ = true;
            QTimer::singleShot(0, this, [this] {
                if (isVisible()) FollowShownFolder(*this, true);
            });
        }
    }

    void hideEvent(QHideEvent* event) override
    {
        QFileDialog::hideEvent(event);
        following_ = false;
        FollowShownFolder(*this, false);
    }

private:
    void FollowNothingWhileHidden()
    {
        if (!isVisible()) FollowShownFolder(*this, false);
    }

    bool following_ = false;
};

// Calls `then` once, at the first sign that a command of `window` is near:
// Ctrl pressed (Ctrl+O is a chord, and Ctrl comes first) or one of its
// menus shown. Earlier, the program would hold what it may never need.
class BeforeACommand final : public QObject {
public:
    BeforeACommand(QWidget* window, std::function<void()> then) : window_(window), then_(std::move(then))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control
            && widget->window() == window_->window()) {
            // At once: the key that completes the chord waits behind it.
            qApp->removeEventFilter(this);
            then_();
        } else if (event->type() == QEvent::Paint && qobject_cast<const QMenu*>(widget) != nullptr) {
            // Once the menu is drawn, while the pointer travels to its item.
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, then_);
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> then_;
};

// A mode is set only when it changes: setting one rebuilds the buttons.
void UseModes(QFileDialog& dialog, QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode)
{
    if (dialog.acceptMode() != acceptMode) dialog.setAcceptMode(acceptMode);
    if (dialog.fileMode() != fileMode) dialog.setFileMode(fileMode);
}

}  // namespace

QtFileDialog::QtFileDialog(QWidget* parent)
    : parent_(parent), signOfACommand_(std::make_unique<BeforeACommand>(parent, [this] { Prepare(); }))
{
}

QtFileDialog::~QtFileDialog() = default;

QString QtFileDialog::ShowOpen()
{
    QFileDialog& dialog = Dialog();
    UseModes(dialog, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    return Show(dialog);
}

QString QtFileDialog::ShowSave()
{
    QFileDialog& dialog = Dialog();
    UseModes(dialog, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    return Show(dialog);
}

void QtFileDialog::Prepare()
{
    if (dialog_ != nullptr) return;  // a command came first
    QFileDialog& dialog = Dialog();
    UseModes(dialog, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    static_cast<KeptFileDialog&>(dialog).PrepareShowing();
}

QFileDialog& QtFileDialog::Dialog()
{
    // Built when a command looks near, or at the latest when it comes: it is
    // the costliest part of the window, in time and in memory, and it would
    // hold back the window's first paint.
    if (dialog_ == nullptr) {
        dialog_ = std::make_unique<KeptFileDialog>(parent_);
        dialog_->setOption(QFileDialog::DontConfirmOverwrite);
    }
    return *dialog_;
}

QString QtFileDialog::Show(QFileDialog& dialog)
{
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The keyboard belongs where it was in the window, whatever the closing
    // dialog left it to.
    if (const QWidget* focused = QApplication::focusWidget(); focused == nullptr || focused->window() == &dialog) {
        parent_->window()->activateWindow();
        if (focusBefore != nullptr && focusBefore->window() == parent_->window())
            focusBefore->setFocus(Qt::OtherFocusReason);
    }
    // A reused dialog keeps its last selection after Cancel, so only the
    // result of exec() tells whether a name was chosen.
    if (!accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
