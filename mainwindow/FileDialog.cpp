#include "FileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QPointer>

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
        dialog_ = std::make_unique<QFileDialog>(parent_);
        dialog_->setOption(QFileDialog::DontConfirmOverwrite);
    }
    return *dialog_;
}

QString QtFileDialog::Show(QFileDialog& dialog)
{
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // A dialog that is kept rather than destroyed also keeps its name
    // field's completion list, which Return leaves on screen; it is a window
    // of its own, outside the dialog.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (QWidget* list = completer->popup(); list->isVisible()) list->hide();
    // Hiding the list hands the keyboard back to the name field of the
    // hidden dialog; it belongs where it was in the window.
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
