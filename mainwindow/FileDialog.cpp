#include "FileDialog.h"

#include "FileChooser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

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

}  // namespace

KeptFileDialog::KeptFileDialog(QWidget* parent)
    : parent_(parent), signOfACommand_(std::make_unique<BeforeACommand>(parent, [this] { Prepare(); }))
{
}

KeptFileDialog::~KeptFileDialog() = default;

std::filesystem::path KeptFileDialog::ShowOpen()
{
    return Show(true);
}

std::filesystem::path KeptFileDialog::ShowSave()
{
    return Show(false);
}

void KeptFileDialog::Prepare()
{
    if (dialog_ == nullptr) Dialog().PrepareShowing();  // unless a command came first
}

FileChooser& KeptFileDialog::Dialog()
{
    // Built when a command looks near, or at the latest when it comes, not
    // with the window: it would hold back the window's first paint.
    if (dialog_ == nullptr) dialog_ = std::make_unique<FileChooser>(parent_);
    return *dialog_;
}

std::filesystem::path KeptFileDialog::Show(bool forOpen)
{
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    FileChooser& dialog = Dialog();
    const std::filesystem::path chosen =
        dialog.Choose(forOpen ? FileChooser::Purpose::Open : FileChooser::Purpose::Save);
    // The keyboard belongs where it was in the window, whatever the closing
    // dialog left it to.
    if (const QWidget* focused = QApplication::focusWidget(); focused == nullptr || focused->window() == &dialog) {
        parent_->window()->activateWindow();
        if (focusBefore != nullptr && focusBefore->window() == parent_->window())
            focusBefore->setFocus(Qt::OtherFocusReason);
    }
    return chosen;
}
