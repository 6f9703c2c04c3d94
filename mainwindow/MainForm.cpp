#include "MainForm.h"

#include "FileNameLabel.h"
#include "Lists.h"
#include "SpokenComboBox.h"
#include "SpokenTextBox.h"

#include <tagreader/ID3Module.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <optional>
#include <variant>

namespace {

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// File names are bytes on Linux; the toolkit knows how they were decoded.
std::filesystem::path ToPath(const QString& fileName)
{
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

// Selects `position`, or nothing where the list has no such position.
void SelectPosition(QComboBox* list, int position)
{
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

// A box limited to `typedLimit` typed characters still shows a longer value
// whole; typing beyond the longer of the two is refused.
void ShowLimited(QLineEdit* box, const QString& text, int typedLimit)
{
    box->setMaxLength(std::max(typedLimit, static_cast<int>(text.size())));
    box->setText(text);
}

// The program's icon in every size the build drew from its SVG, built in
// as :/icons/<size>/<id>.png.
QIcon OwnIcon()
{
    QIcon icon;
    for (const QString& size : QDir(QStringLiteral(":/icons")).entryList(QDir::Dirs))
        icon.addFile(QStringLiteral(":/icons/%1/" SONABEL_APP_ID ".png").arg(size), QSize(size.toInt(), size.toInt()));
    return icon;
}

// What Open read, before anything of it is shown.
using ReadResult = std::variant<std::monostate, ID3Module::ID3v1Tag, ID3Module::ID3v2Tag>;

ReadResult ReadTag(const std::filesystem::path& path)
{
    switch (ID3Module::DetectTagKind(path)) {
    case ID3Module::TagKind::ID3v1Trailer:
        return ID3Module::ReadID3v1Tag(path);
    case ID3Module::TagKind::ID3v2Header:
        return ID3Module::ReadID3v2Tag(path);
    case ID3Module::TagKind::NoTag:
        break;
    }
    return std::monostate{};
}

}  // namespace

MainForm::MainForm(std::unique_ptr<FileDialog> dialog)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Sonabel"));
    setWindowIcon(OwnIcon());
    UseFormFont();
    SpokenComboBox::InstallForAllLists();  // before the lists exist
    SpokenTextBox::InstallForAllBoxes();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    CreateControls();
    FitStyleToControls();
    CreateMenus();
    SetFocusOrder();
    NameForAssistiveTechnology();
    AcceptFileDrops();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    CommonDialog1 = dialog ? std::move(dialog) : std::make_unique<QtFileDialog>(this);

    connect(VersionCombo, &QComboBox::currentIndexChanged, this, &MainForm::VersionComboClick);
    connect(Open, &QAction::triggered, this, &MainForm::OpenClick);
    connect(FileSaveAs, &QAction::triggered, this, &MainForm::FileSaveAsClick);
    connect(Quit, &QAction::triggered, this, &MainForm::QuitClick);
    FormLoad();
}

MainForm::~MainForm() = default;

void MainForm::UseFormFont()
{
    // The fixed layout was drawn for a 9-point (12-pixel) Japanese UI font
    // with proportional kana; these free fonts are of that kind and fit it.
    // A desktop that asks for larger text gets it, and the layout grows
    // with the text by the same ratio.
    constexpr int designPixels = 12;
    const QFont desktopFont = font();
    const double desktopPixels =
        desktopFont.pixelSize() > 0 ? desktopFont.pixelSize() : desktopFont.pointSizeF() * logicalDpiY() / 72.0;
    const int pixels = std::max(designPixels, qRound(desktopPixels));
    scale_ = double(pixels) / designPixels;
    QFont formFont = desktopFont;
    formFont.setFamilies(
        {QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
    formFont.setPixelSize(pixels);
    setFont(formFont);
}

void MainForm::FormLoad()
{
    VersionCombo->setCurrentIndex(Lists::noTagPosition);
}

void MainForm::VersionComboClick()
{
    struct Panels {
        bool id3v1, id3v2;
        std::optional<bool> trackEnabled;  // empty: as it was
    };
    static constexpr Panels byPosition[] = {
        {true, false, false}, {true, false, true}, {false, true, {}}, {false, true, {}}, {false, false, {}},
    };
    const int position = VersionCombo->currentIndex();
    if (position < 0 || position >= static_cast<int>(std::size(byPosition))) return;
    const Panels& panels = byPosition[position];
    ID3v1Frame->setVisible(panels.id3v1);
    ID3v2Frame->setVisible(panels.id3v2);
    if (panels.trackEnabled) TrackText->setEnabled(*panels.trackEnabled);
}

void MainForm::OpenClick()
{
    const QString fileName = CommonDialog1->ShowOpen();
    if (fileName.isEmpty()) return;
    ShowTagOf(ToPath(fileName), fileName);
}

// The rest of Open, for a file chosen in the dialog or dropped.
void MainForm::ShowTagOf(const std::filesystem::path& path, const QString& shownName)
{
    // The whole tag is read before anything changes, so a failure leaves
    // the window as it was.
    ReadResult result;
    try {
        result = ReadTag(path);
    } catch (const ID3Module::FileError& error) {
        ReportReadFailure(shownName, QStringLiteral("ファイルを開けないか、読み込めませんでした。"),
                          QString::fromLocal8Bit(error.what()));
        return;
    } catch (const ID3Module::OverflowError&) {
        ReportReadFailure(shownName, QStringLiteral("年またはトラック番号が範囲外です。"), {});
        return;
    } catch (const std::exception& error) {
        ReportReadFailure(shownName, QStringLiteral("タグを読み込めませんでした。"),
                          QString::fromLocal8Bit(error.what()));
        return;
    }

    FileNameText->ShowPath(shownName);
    // The caption stays; a screen reader speaks the window's description
    // with its name as the window comes back after the Open.
    setAccessibleDescription(shownName);
    if (const auto* tag = std::get_if<ID3Module::ID3v1Tag>(&result)) {
        SelectPosition(VersionCombo, tag->Version);
        ShowLimited(TitleText, ToQString(tag->Title), textLimit);
        ShowLimited(ArtistText, ToQString(tag->Artist), textLimit);
        ShowLimited(AlbumText, ToQString(tag->Album), textLimit);
        TrackText->setText(QString::number(tag->Track));
        ShowLimited(YearText, QString::number(tag->Year), yearLimit);
        SelectPosition(GenreCombo, tag->Genre);
        ShowLimited(CommentText, ToQString(tag->Comment), textLimit);
    } else if (const auto* tag = std::get_if<ID3Module::ID3v2Tag>(&result)) {
        SelectPosition(VersionCombo, tag->MajorVersion);
        SeriesText->setText(ToQString(tag->Series));
        TitleText2->setText(ToQString(tag->Title));
        SubtitleText->setText(ToQString(tag->Subtitle));
        PerformerText->setText(ToQString(tag->Performer));
        BandText->setText(ToQString(tag->Band));
        Conductortext->setText(ToQString(tag->Conductor));
        RemixText->setText(ToQString(tag->Remix));
        GenreText->setText(ToQString(tag->Genre));
        AlbumText2->setText(ToQString(tag->Album));
        TrackText2->setText(QString::number(tag->Track));
        YearText2->setText(QString::number(tag->Year));
        CommentText2->setText(ToQString(tag->CommentDescription));
        CommentText3->setPlainText(ToQString(tag->Comment));
    } else {
        // No tag: no panel, so that no earlier file's values pass for this
        // file's. The boxes keep them for a version picked by hand.
        SelectPosition(VersionCombo, Lists::noTagPosition);
    }
}

void MainForm::ReportReadFailure(const QString& path, const QString& problem, const QString& detail)
{
    const QString message = QStringLiteral("「%1」のタグを表示できません。\n%2").arg(path, problem);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Sonabel"), message, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ReadFailureMessage"));
    // The box is named by its message as well: a reader may present the box
    // before the toolkit shows the message in it, and never read it then.
    box.setAccessibleName(box.windowTitle() + u'\n' + message);
    box.setDetailedText(detail);
    box.exec();
}

void MainForm::FileSaveAsClick()
{
    // The name chosen is not used: Sonabel writes no file.
    CommonDialog1->ShowSave();
}

void MainForm::QuitClick()
{
    close();
    QCoreApplication::quit();
}
