#include "FileDialog.h"

#include <QFileDialog>

QtFileDialog::QtFileDialog(QWidget* parent) : dialog_(std::make_unique<QFileDialog>(parent)) {}

QtFileDialog::~QtFileDialog() = default;

QString QtFileDialog::ShowOpen()
{
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    dialog_->setFileMode(QFileDialog::ExistingFile);
    return Show();
}

QString QtFileDialog::ShowSave()
{
    dialog_->setAcceptMode(QFileDialog::AcceptSave);
    dialog_->setFileMode(QFileDialog::AnyFile);
    return Show();
}

QString QtFileDialog::Show()
{
    // A reused dialog keeps its last selection after Cancel, so only the
    // result of exec() tells whether a name was chosen.
    if (dialog_->exec() != QDialog::Accepted) return {};
    const QStringList files = dialog_->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
