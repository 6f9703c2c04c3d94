// The program's one window: a file label, the version selector, and the
// ID3v1 and ID3v2 panels in the same place beneath them.
#pragma once

#include "FileDialog.h"
#include "FileDrop.h"

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <optional>

class FileNameLabel;
class QAction;
class QCheckBox;
class QComboBox;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class SlashLine;

class MainForm final : public QMainWindow {
    Q_OBJECT

public:
    // Without a dialog of its own, the window uses the toolkit's.
    explicit MainForm(std::unique_ptr<FileDialog> dialog = nullptr);
    ~MainForm() override;

    // Commands.
    void FormLoad();
    void OpenClick();
    void FileSaveAsClick();
    void QuitClick();
    void VersionComboClick();
    // Open with the file dropped on the window in place of the dialog's answer.
    void FileDropped(QDropEvent* event);
    // Open with a file named by its path's bytes in place of the dialog's answer.
    void OpenNamedFile(const std::filesystem::path& path);

    // Controls, named as in the form.
    QLabel* Label9;
    FileNameLabel* FileNameText;
    QLabel* Label1;
    QComboBox* VersionCombo;

    QGroupBox* ID3v1Frame;
    QLabel *Label3, *Label2, *Label4, *Label6, *Label5, *Label7, *Label8;
    QLineEdit *TitleText, *ArtistText, *AlbumText, *TrackText, *YearText, *CommentText;
    QComboBox* GenreCombo;

    QGroupBox* ID3v2Frame;
    QLabel *Label10, *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label21, *Label19,
        *Label20;
    QLineEdit *SeriesText, *TitleText2, *SubtitleText, *PerformerText, *BandText, *Conductortext, *RemixText,
        *AlbumText2, *TrackText2, *TrackText3, *YearText2, *GenreText, *CommentText2;
    SlashLine* Line3;
    QPlainTextEdit* CommentText3;
    QGroupBox* EncodingFrame;
    QRadioButton *OptionLatin, *OptionUnicode;
    QCheckBox *CompressCheck, *UnsynchronisationCheck;

    QMenu *File, *Edit;
    QAction *Open, *Line1, *FileSave, *FileSaveAs, *Line2, *Quit, *Cut, *Copy, *Paste;

    std::unique_ptr<FileDialog> CommonDialog1;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Typed input is limited to these many characters.
    static constexpr int textLimit = 30;
    static constexpr int yearLimit = 4;

    void ShowIconOnceMapped();
    void UseFormFont();
    bool FitsTheScreen(double scale, int lineHeight) const;
    void CreateControls();
    void FitStyleToControls();
    void CreateMenus();
    void SetFocusOrder();
    void NameForAssistiveTechnology();
    void AcceptFileDrops();
    void ShowTagOf(const std::filesystem::path& path, const QString& shownName);
    void ReportReadFailure(const QString& path, const QString& problem, const QString& detail);

    // How much larger than the design the desktop's text is, and so the layout.
    double scale_ = 1;
    // The file of the drag now over the window, as decided when it entered.
    std::optional<DroppedFile> draggedFile_;
};
