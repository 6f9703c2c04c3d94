// The window's one file dialog, behind a seam that tests replace.
#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QObject;
class QWidget;

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Each shows the dialog modally and reports the full path of the chosen
    // file, or an empty text when none was chosen.
    virtual QString ShowOpen() = 0;
    virtual QString ShowSave() = 0;
};

// The toolkit's dialog: one object serves Open and Save As. It is built,
// drawn once and given its window, hidden, when a command looks near (Ctrl
// pressed, a menu shown), so that the first Open shows it as fast as later
// ones do.
// Nothing of it (title, filter, folder, file name) is set by the program;
// it only never asks whether to replace a file, since Save As writes none.
class QtFileDialog final : public FileDialog {
public:
    explicit QtFileDialog(QWidget* parent);
    ~QtFileDialog() override;
    QString ShowOpen() override;
    QString ShowSave() override;

private:
    void Prepare();
    QFileDialog& Dialog();
    QString Show(QFileDialog& dialog);
    QWidget* parent_;
    std::unique_ptr<QFileDialog> dialog_;
    std::unique_ptr<QObject> signOfACommand_;  // which starts Prepare()
};
