// Creating the window's controls at their fixed places. Positions and sizes
// are those of the form in twips, 15 to a device-independent pixel.
#include "FileNameLabel.h"
#include "FormStyle.h"
#include "Lists.h"
#include "MainForm.h"
#include "MenuKey.h"
#include "SlashLine.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int twipsPerPixel = 15;

// The form's twips in pixels, 15 to a pixel at the design's text size and
// grown with the text. Edges are rounded rather than sizes, so that controls
// stay as far apart as in the form.
struct TwipGrid {
    double scale;

    int Pixels(int twips) const { return qRound(twips * scale / twipsPerPixel); }
    QRect operator()(int left, int top, int width, int height) const
    {
        return QRect(QPoint(Pixels(left), Pixels(top)), QPoint(Pixels(left + width) - 1, Pixels(top + height) - 1));
    }
};

QSize ClientArea(const TwipGrid& Twips)
{
    return Twips(0, 0, 5625, 7590).size();
}

template <class Widget>
Widget* Place(Widget* widget, const char* name, QRect geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char16_t* caption, QRect geometry)
{
    return Place(new QLabel(QString::fromUtf16(caption), parent), name, geometry);
}

QLabel* MakeTwoLineLabel(QWidget* parent, const char* name, const char16_t* caption, QRect geometry)
{
    QLabel* label = MakeLabel(parent, name, caption, geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLineEdit* MakeTextBox(QWidget* parent, const char* name, QRect geometry, int maxLength = 0)
{
    auto* box = Place(new QLineEdit(parent), name, geometry);
    // Settles the caret: its first move, at the first Tab into the box,
    // would reach a screen reader before the focus does and silence it.
    box->setText(QString());
    if (maxLength > 0) box->setMaxLength(maxLength);
    return box;
}

// Direct keyboard input only (digits). Set last: some setters turn the
// input method back on.
void DisableInputMethod(QWidget* box)
{
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
}

}  // namespace

void MainForm::CreateControls()
{
    const TwipGrid Twips{scale_};
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("MainFormClient"));
    client->setFixedSize(ClientArea(Twips));
    setCentralWidget(client);

    Label9 = MakeLabel(client, "Label9", u"ファイル", Twips(240, 120, 735, 255));
    FileNameText = Place(new FileNameLabel(client), "FileNameText", Twips(1200, 120, 3975, 255));
    Label1 = MakeLabel(client, "Label1", u"バージョン", Twips(240, 480, 855, 255));
    VersionCombo = Place(new QComboBox(client), "VersionCombo", Twips(1200, 480, 1455, 300));
    for (const auto& item : Lists::versionItems) VersionCombo->addItem(QString::fromUtf16(item.text), item.code);
    Label1->setBuddy(VersionCombo);

    ID3v1Frame = Place(new QGroupBox(client), "ID3v1Frame", Twips(240, 840, 5175, 2535));
    auto* v1 = ID3v1Frame;
    Label3 = MakeLabel(v1, "Label3", u"タイトル", Twips(240, 240, 615, 255));
    TitleText = MakeTextBox(v1, "TitleText", Twips(1560, 240, 3375, 270), textLimit);
    Label2 = MakeLabel(v1, "Label2", u"アーティスト", Twips(240, 600, 975, 255));
    ArtistText = MakeTextBox(v1, "ArtistText", Twips(1560, 600, 3375, 270), textLimit);
    Label4 = MakeLabel(v1, "Label4", u"アルバム", Twips(240, 960, 855, 255));
    AlbumText = MakeTextBox(v1, "AlbumText", Twips(1560, 960, 3375, 270), textLimit);
    Label6 = MakeLabel(v1, "Label6", u"トラック", Twips(240, 1320, 855, 255));
    TrackText = MakeTextBox(v1, "TrackText", Twips(1560, 1320, 735, 270));
    Label5 = MakeLabel(v1, "Label5", u"年", Twips(3600, 1320, 375, 255));
    YearText = MakeTextBox(v1, "YearText", Twips(3960, 1320, 975, 270), yearLimit);
    Label7 = MakeLabel(v1, "Label7", u"コメント", Twips(240, 1680, 855, 255));
    CommentText = MakeTextBox(v1, "CommentText", Twips(1560, 1680, 3375, 270), textLimit);
    Label8 = MakeLabel(v1, "Label8", u"ジャンル", Twips(240, 2040, 855, 255));
    GenreCombo = Place(new QComboBox(v1), "GenreCombo", Twips(1560, 2040, 3375, 300));
    for (int genre = 0; genre < Lists::genreCount; ++genre)
        GenreCombo->addItem(QString::fromUtf16(Lists::genreNames[genre]), genre);
    Label3->setBuddy(TitleText);
    Label2->setBuddy(ArtistText);
    Label4->setBuddy(AlbumText);
    Label6->setBuddy(TrackText);
    Label5->setBuddy(YearText);
    Label7->setBuddy(CommentText);
    Label8->setBuddy(GenreCombo);

    ID3v2Frame = Place(new QGroupBox(client), "ID3v2Frame", Twips(240, 840, 5175, 6615));
    auto* v2 = ID3v2Frame;
    Label10 = MakeLabel(v2, "Label10", u"シリーズ", Twips(240, 240, 855, 255));
    SeriesText = MakeTextBox(v2, "SeriesText", Twips(1560, 240, 3375, 270));
    Label11 = MakeLabel(v2, "Label11", u"タイトル", Twips(240, 600, 615, 255));
    TitleText2 = MakeTextBox(v2, "TitleText2", Twips(1560, 600, 3375, 270));
    Label12 = MakeLabel(v2, "Label12", u"サブタイトル", Twips(240, 960, 975, 255));
    SubtitleText = MakeTextBox(v2, "SubtitleText", Twips(1560, 960, 3375, 270));
    Label13 = MakeTwoLineLabel(v2, "Label13", u"主なアーティストソリスト", Twips(240, 1320, 1335, 375));
    PerformerText = MakeTextBox(v2, "PerformerText", Twips(1560, 1320, 3375, 270));
    // The ideographic spaces let the caption break into バンド / オーケストラ.
    Label14 = MakeTwoLineLabel(v2, "Label14", u"バンド　　　　　オーケストラ", Twips(240, 1800, 1095, 495));
    BandText = MakeTextBox(v2, "BandText", Twips(1560, 1800, 3375, 270));
    Label15 = MakeLabel(v2, "Label15", u"指揮者", Twips(240, 2280, 735, 375));
    Label15->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Conductortext = MakeTextBox(v2, "Conductortext", Twips(1560, 2280, 3375, 270));
    Label16 = MakeLabel(v2, "Label16", u"リミックス", Twips(240, 2640, 735, 375));
    Label16->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    RemixText = MakeTextBox(v2, "RemixText", Twips(1560, 2640, 3375, 270));
    Label17 = MakeLabel(v2, "Label17", u"アルバム", Twips(240, 3000, 855, 255));
    AlbumText2 = MakeTextBox(v2, "AlbumText2", Twips(1560, 3000, 3375, 270));
    Label18 = MakeLabel(v2, "Label18", u"トラック", Twips(240, 3360, 855, 255));
    TrackText2 = MakeTextBox(v2, "TrackText2", Twips(1560, 3360, 735, 270));
    // From 2520, 3360 down to 2400, 3600.
    Line3 = Place(new SlashLine(v2), "Line3", Twips(2400, 3360, 135, 255));
    TrackText3 = MakeTextBox(v2, "TrackText3", Twips(2640, 3360, 735, 270));
    Label21 = MakeLabel(v2, "Label21", u"年", Twips(3600, 3360, 375, 255));
    YearText2 = MakeTextBox(v2, "YearText2", Twips(3960, 3360, 975, 270));
    Label19 = MakeLabel(v2, "Label19", u"ジャンル", Twips(240, 3720, 855, 255));
    GenreText = MakeTextBox(v2, "GenreText", Twips(1560, 3720, 3375, 270));
    Label20 = MakeLabel(v2, "Label20", u"コメント", Twips(240, 4080, 855, 255));
    CommentText2 = MakeTextBox(v2, "CommentText2", Twips(1560, 4080, 3375, 270));
    CommentText3 = Place(new QPlainTextEdit(v2), "CommentText3", Twips(1560, 4440, 3375, 1215));
    CommentText3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CommentText3->setTabChangesFocus(true);
    EncodingFrame =
        Place(new QGroupBox(QStringLiteral("エンコード"), v2), "EncodingFrame", Twips(240, 5760, 3135, 735));
    OptionLatin = Place(new QRadioButton(QStringLiteral("Latin1(ISO8859-1)"), EncodingFrame), "OptionLatin",
                        Twips(600, 240, 1815, 180));
    OptionUnicode = Place(new QRadioButton(QStringLiteral("Unicode(ISO10646-1)"), EncodingFrame), "OptionUnicode",
                          Twips(600, 480, 1935, 180));
    OptionLatin->setChecked(true);
    CompressCheck =
        Place(new QCheckBox(QStringLiteral("フレームの圧縮"), v2), "CompressCheck", Twips(3480, 5880, 1575, 255));
    UnsynchronisationCheck =
        Place(new QCheckBox(QStringLiteral("非同期化"), v2), "UnsynchronisationCheck", Twips(3480, 6120, 1575, 255));
    Label10->setBuddy(SeriesText);
    Label11->setBuddy(TitleText2);
    Label12->setBuddy(SubtitleText);
    Label13->setBuddy(PerformerText);
    Label14->setBuddy(BandText);
    Label15->setBuddy(Conductortext);
    Label16->setBuddy(RemixText);
    Label17->setBuddy(AlbumText2);
    Label18->setBuddy(TrackText2);
    Label21->setBuddy(YearText2);
    Label19->setBuddy(GenreText);
    ID3v2Frame->hide();

    // Both lists start without a selection; filling one selected its first item.
    VersionCombo->setCurrentIndex(-1);
    GenreCombo->setCurrentIndex(-1);

    for (QLineEdit* box : {TrackText, YearText, YearText2}) DisableInputMethod(box);
}

// Whether the window at `scale`, its menu bar a line of `lineHeight`,
// fits the screen whole, title bar and all, below the desktop's panels.
bool MainForm::FitsTheScreen(double scale, int lineHeight) const
{
    // Where the windowing system reports no work area, as Wayland's does
    // not, the room below a top bar as tall as GNOME's.
    constexpr int topBarAllowance = 32;
    // The frame is unknown until the window is shown; GNOME's title bar is
    // the tallest of the desktops', and a menu bar a line and its margins.
    constexpr int titleBarAllowance = 40, menuBarMargins = 12;
    const QScreen* shownOn = screen();
    if (!shownOn) return true;
    QRect room = shownOn->availableGeometry();
    if (room == shownOn->geometry()) room.setTop(room.top() + topBarAllowance);
    const QSize client = ClientArea(TwipGrid{scale});
    return client.height() + lineHeight + menuBarMargins + titleBarAllowance <= room.height()
           && client.width() <= room.width();
}

void MainForm::FitStyleToControls()
{
    auto* fitted = new FormStyle(style()->name());
    fitted->setParent(this);
    for (QWidget* control : findChildren<QWidget*>())
        if (qobject_cast<QRadioButton*>(control) || qobject_cast<QCheckBox*>(control)
            || qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)
            || qobject_cast<QGroupBox*>(control))
            control->setStyle(fitted);
    // Their Latin captions are wider in today's fonts than the form allowed
    // for; the buttons grow to show them whole, inside their frame.
    for (QRadioButton* option : {OptionLatin, OptionUnicode}) {
        const int room =
            EncodingFrame->width() - option->x() - option->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        option->resize(std::clamp(option->sizeHint().width(), option->width(), room), option->height());
    }
    // At some sizes a caption's parentheses reach a row past the line the
    // form gave it; the button grows down by that much, short of the next.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(OptionLatin), static_cast<QAbstractButton*>(OptionUnicode),
          static_cast<QAbstractButton*>(CompressCheck), static_cast<QAbstractButton*>(UnsynchronisationCheck)})
        button->resize(button->width(), std::max(button->height(), fitted->CaptionHeight(button)));
}

void MainForm::CreateMenus()
{
    const auto addItem = [](QMenu* menu, const char* name, const QString& caption, QKeySequence shortcut = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        return action;
    };
    const auto addSeparator = [](QMenu* menu, const char* name) {
        QAction* separator = menu->addSeparator();
        separator->setObjectName(QString::fromLatin1(name));
        return separator;
    };

    File = menuBar()->addMenu(QStringLiteral("ファイル"));
    File->setObjectName(QStringLiteral("File"));
    Open = addItem(File, "Open", QStringLiteral("開く..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    Line1 = addSeparator(File, "Line1");
    FileSave = addItem(File, "FileSave", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    FileSaveAs = addItem(File, "FileSaveAs", QStringLiteral("名前をつけて保存..."));
    Line2 = addSeparator(File, "Line2");
    Quit = addItem(File, "Quit", QStringLiteral("終了"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    Edit = menuBar()->addMenu(QStringLiteral("編集"));
    Edit->setObjectName(QStringLiteral("Edit"));
    Cut = addItem(Edit, "Cut", QStringLiteral("切り取り"), QKeySequence(Qt::CTRL | Qt::Key_X));
    Copy = addItem(Edit, "Copy", QStringLiteral("コピー"), QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste = addItem(Edit, "Paste", QStringLiteral("貼り付け"), QKeySequence(Qt::CTRL | Qt::Key_V));
    OpenFirstMenuWithF10(this);
}

void MainForm::NameForAssistiveTechnology()
{
    // A box is spoken by its label's caption; captions shaped into lines
    // with spacing are spoken with one space instead.
    for (QLabel* label : findChildren<QLabel*>()) {
        const QString spoken = label->text().simplified();
        if (spoken != label->text()) label->setAccessibleName(spoken);
        if (QWidget* box = label->buddy()) box->setAccessibleName(spoken);
    }
    // One label stands for both comment boxes, and so is tied to neither:
    // a reader speaks a tied label in place of a box's own name, and a
    // listener tells the two apart by what each holds.
    CommentText2->setAccessibleName(QStringLiteral("コメントの説明"));
    CommentText3->setAccessibleName(Label20->text());
    TrackText3->setAccessibleName(QStringLiteral("トラック数"));
    // The file label is spoken by its text, the path, as flat review and
    // Where Am I read a label's name; Label9 beside it says what it is.
}

void MainForm::SetFocusOrder()
{
    // clang-format off
    QWidget* const order[] = {
        VersionCombo,  ArtistText,   TitleText,     AlbumText,     YearText,      TrackText,     CommentText,
        GenreCombo,    OptionLatin,  OptionUnicode, CompressCheck, SeriesText,    TitleText2,    SubtitleText,
        PerformerText, BandText,     Conductortext, RemixText,     AlbumText2,    TrackText2,    TrackText3,
        GenreText,     CommentText3, CommentText2,  YearText2,     UnsynchronisationCheck,
    };
    // clang-format on
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}
