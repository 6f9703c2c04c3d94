// The window's one file dialog, behind a seam that tests replace.
#pragma once

#include <filesystem>
#include <memory>

class FileChooser;
class QObject;
class QWidget;

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Each shows the dialog modally and reports the full path of the chosen
    // file, by the bytes of its names, or an empty path when none was chosen.
    virtual std::filesystem::path ShowOpen() = 0;
    virtual std::filesystem::path ShowSave() = 0;
};

// The program's own dialog: one object serves Open and Save As. It is
// built, drawn once and given its window, hidden, when a command looks near
// (Ctrl pressed, a menu shown), so that the first Open shows it as fast as
// later ones do.
class KeptFileDialog final : public FileDialog {
public:
    explicit KeptFileDialog(QWidget* parent);
    ~KeptFileDialog() override;
    std::filesystem::path ShowOpen() override;
    std::filesystem::path ShowSave() override;

private:
    void Prepare();
    FileChooser& Dialog();
    std::filesystem::path Show(bool forOpen);
    QWidget* parent_;
    std::unique_ptr<FileChooser> dialog_;
    std::unique_ptr<QObject> signOfACommand_;  // which starts Prepare()
};
