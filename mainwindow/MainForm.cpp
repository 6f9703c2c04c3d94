#include "MainForm.h"

#include "FileNameLabel.h"
#include "Lists.h"
#include "SpokenComboBox.h"
#include "SpokenTextBox.h"

#include <tagreader/ID3Module.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>

namespace {

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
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

// Shows or hides a panel. A reader keeps the states it read of a hidden
// panel's controls, and the toolkit tells it that they show again but not
// that they are visible, so its flat review passes them over: a panel shown
// is given to readers anew, under new names on the bus.
void ShowPanel(QWidget* panel, bool shown)
{
    if (shown && panel->isHidden() && QAccessible::isActive()) {
        QList<QWidget*> parts = panel->findChildren<QWidget*>();
        parts.push_back(panel);
        for (QWidget* part : parts)
            if (QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(part))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(spoken));
    }
    panel->setVisible(shown);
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

QString CannotBeRead()
{
    return QStringLiteral("ファイルを開けないか、読み込めませんでした。");
}

// Runs `action` once `window` is first exposed, after the toolkit has
// handled the expose.
void OnceExposed(QWindow* window, std::function<void()> action)
{
    class ExposeWatch final : public QObject {
    public:
        ExposeWatch(QWindow* window, std::function<void()> action) : QObject(window), action_(std::move(action))
        {
            window->installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
                QMetaObject::invokeMethod(watched, std::move(action_), Qt::QueuedConnection);
                watched->removeEventFilter(this);
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> action_;
    };
    new ExposeWatch(window, std::move(action));
}

}  // namespace

MainForm::MainForm(std::unique_ptr<FileDialog> dialog)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Sonabel"));
    ShowIconOnceMapped();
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
    CommonDialog1 = dialog ? std::move(dialog) : std::make_unique<KeptFileDialog>(this);

    connect(VersionCombo, &QComboBox::currentIndexChanged, this, &MainForm::VersionComboClick);
    connect(Open, &QAction::triggered, this, &MainForm::OpenClick);
    connect(FileSaveAs, &QAction::triggered, this, &MainForm::FileSaveAsClick);
    connect(Quit, &QAction::triggered, this, &MainForm::QuitClick);
    FormLoad();
}

MainForm::~MainForm() = default;

// Decoding the icon's images takes longer than anything else the window
// does before it is first drawn; done at the first turn of the event loop,
// it happens while the windowing system maps the window.
void MainForm::ShowIconOnceMapped()
{
    QTimer::singleShot(0, this, [this] { setWindowIcon(OwnIcon()); });
}

void MainForm::UseFormFont()
{
    // The fixed layout was drawn for a 9-point (12-pixel) Japanese UI font
    // with proportional kana; these free fonts are of that kind and fit it.
    // A desktop that asks for larger text gets it, and the layout grows
    // with the text by the same ratio, as far as the screen has room for.
    constexpr int designPixels = 12;
    const QFont desktopFont = font();
    const double desktopPixels =
        desktopFont.pixelSize() > 0 ? desktopFont.pixelSize() : desktopFont.pointSizeF() * logicalDpiY() / 72.0;
    QFont formFont = desktopFont;
    formFont.setFamilies(
        {QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
    int pixels = std::max(designPixels, qRound(desktopPixels));
    for (; pixels > designPixels; --pixels) {
        formFont.setPixelSize(pixels);
        if (FitsTheScreen(double(pixels) / designPixels, QFontMetrics(formFont).height())) break;
    }
    scale_ = double(pixels) / designPixels;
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
    ShowPanel(ID3v1Frame, panels.id3v1);
    ShowPanel(ID3v2Frame, panels.id3v2);
    if (panels.trackEnabled) TrackText->setEnabled(*panels.trackEnabled);
}

void MainForm::OpenClick()
{
    const std::filesystem::path path = CommonDialog1->ShowOpen();
    if (path.empty()) return;
    ShowTagOf(path, ReadableName(path));
}

void MainForm::OpenNamedFile(const std::filesystem::path& path)
{
    const QString shownName = ReadableName(path);
    // The dialog gives only a file that exists, and the reader would take a
    // missing one for a file without a tag: a name given in the dialog's
    // place is held to the same, with the box of a file that cannot be read.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
        ReportReadFailure(shownName, CannotBeRead(),
                          QStringLiteral("\"%1\": %2").arg(shownName, QString::fromLocal8Bit(error.message())));
        return;
    }
    // Read at once, so that a window shown just before shows the tag from
    // its first paint.
    ShowTagOf(path, shownName);
}

// The rest of Open, for a file chosen in the dialog, dropped or named.
void MainForm::ShowTagOf(const std::filesystem::path& path, const QString& shownName)
{
    // The whole tag is read before anything changes, so a failure leaves
    // the window as it was.
    ReadResult result;
    try {
        result = ReadTag(path);
    } catch (const ID3Module::FileError& error) {
        ReportReadFailure(shownName, CannotBeRead(), QString::fromLocal8Bit(error.what()));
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
    // A box shown before its window is on the screen is placed apart from
    // it, in a corner of the screen. A window shown but not yet exposed, as
    // one opening a file named on the command line, gets it once exposed.
    if (QWindow* shown = windowHandle(); shown != nullptr && isVisible() && !shown->isExposed()) {
        OnceExposed(shown, [this, path, problem, detail] { ReportReadFailure(path, problem, detail); });
        return;
    }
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
