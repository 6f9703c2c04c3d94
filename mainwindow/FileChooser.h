// The dialog of Open and Save As. It lists a folder by the bytes of its
// names, so that every file shows and opens whatever encoding its name was
// written in: the toolkit's dialog keeps names as QString, which cannot
// hold a name that is not UTF-8, and so leaves such a file out (or, with
// some versions, the whole folder).
#pragma once

#include <QDialog>

#include <filesystem>

class FolderModel;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPushButton;
class QTreeView;

class FileChooser final : public QDialog {
public:
    enum class Purpose { Open, Save };

    explicit FileChooser(QWidget* parent);
    // Shows the dialog modally, in the folder it showed last. The chosen
    // file's path, as stored, or an empty path. For Save, any name in an
    // existing folder, asking nothing about a file already there.
    std::filesystem::path Choose(Purpose purpose);
    // What the first showing would do besides, done while hidden: laid out
    // and drawn into a picture, which loads its fonts and icons, and given
    // its window (through create(): asked for through winId(), the window
    // would make the main window's parts windows of their own).
    void PrepareShowing();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Enter(std::filesystem::path folder, std::filesystem::path current = {});
    void ListAgain();
    void Follow(bool follow);
    void EnterOrChoose(const QModelIndex& index);
    void ChooseTyped();
    void ChooseFile(const std::filesystem::path& path);
    void Warn(const QString& text);
    void ShowPlaces();
    std::filesystem::path Resolve(const QString& typed) const;

    Purpose purpose_ = Purpose::Open;
    std::filesystem::path folder_;
    std::filesystem::path chosen_;
    bool hidden_ = false;
    FolderModel* model_;
    QFileSystemWatcher* watcher_;
    QPushButton* upButton_;
    QLabel* folderText_;
    QListWidget* places_;
    QTreeView* files_;
    QLineEdit* nameField_;
    QPushButton* acceptButton_;
    QPushButton* cancelButton_;
};
