#include "FileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QPointer>

namespace {

// The toolkit's dialog, kept from one command to the next. Its name field's
// completion list is a window of its own, which Return can leave on screen;
// it closes while the dialog is still shown, so that the keyboard goes back
// to the window as after Cancel. Closed after the dialog, it would hand the
// keyboard to the hidden dialog.
class KeptFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void done(int result) override
    {
        for (QCompleter* completer : findChildren<QCompleter*>())
            if (QWidget* list = completer->popup(); list->isVisible()) list->hide();
        QFileDialog::done(result);
    }
};

}  // namespace

QtFileDialog::QtFileDialog(QWidget* parent) : parent_(parent) {}

QtFileDialog::~QtFileDialog() = default;

QString QtFileDialog::ShowOpen()
{
    QFileDialog& dialog = Dialog();
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Show(dialog);
}

QString QtFileDialog::ShowSave()
{
    QFileDialog& dialog = Dialog();
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return Show(dialog);
}

QFileDialog& QtFileDialog::Dialog()
{
    // Built on first use: it is the costliest part of the window to create,
    // and many sessions never open it.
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
