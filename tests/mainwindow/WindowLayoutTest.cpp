// The window as it first shows: its controls and their names, the lists,
// the menus, the fixed layout, the panel rule and the keyboard.
#include "WindowTesting.h"

#include "FileNameLabel.h"
#include "Lists.h"
#include "SlashLine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <utility>

using namespace testfiles;
using namespace windowtesting;

// Checks the main window from its first state through the ways a user can change it: choosing a
// tag version, typing, tabbing, opening menus and quitting. Most tests read the form's own widgets
// through its public pointers and steer it with VersionCombo, whose position decides which of the
// two panels shows and whether TrackText takes input. Positions 0 to 4 stand for ID3v1, ID3v1.1,
// ID3v2.2, ID3v2.3 and no tag, and the data rows use these numbers directly. Tests that need real
// focus or a popup must first show the window and wait until it is active, since keys have no
// focus widget before that.
class WindowLayoutTest : public WindowTest {
    Q_OBJECT

private slots:
    void startsWithNoTagAndNoPanel()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Sonabel"));
        QCOMPARE(form->VersionCombo->currentIndex(), Lists::noTagPosition);
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("タグなし"));
        // isHidden reads the panel's own hidden state, so it tells the two panels apart even while
        // the window itself is not shown; isVisible would be false for both.
        QVERIFY(form->ID3v1Frame->isHidden());
        QVERIFY(form->ID3v2Frame->isHidden());
        QVERIFY(form->TrackText->isEnabled());  // filling the lists ran no panel rule
        // A QComboBox selects its first item by itself when an empty list is filled, so the form
        // has to end with the selection cleared for -1 to hold here.
        QCOMPARE(form->GenreCombo->currentIndex(), -1);
        QVERIFY(form->FileNameText->text().isEmpty());
        // The search goes through all descendants, so the boxes of both hidden panels are covered.
        // CommentText3 is a plain text edit, not a line edit, and needs its own check.
        for (const QLineEdit* box : form->findChildren<QLineEdit*>())
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        QVERIFY(form->CommentText3->toPlainText().isEmpty());
        QVERIFY(form->OptionLatin->isChecked());
        QVERIFY(!form->OptionUnicode->isChecked());
        QVERIFY(!form->CompressCheck->isChecked());
        QVERIFY(!form->UnsynchronisationCheck->isChecked());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Its own icon, in the sizes of the desktop's menus, once shown.
        form->show();
        // The icon may arrive only after the window is shown, so this polls for it instead of
        // testing once.
        QTRY_VERIFY(!form->windowIcon().availableSizes().isEmpty());
        const QList<QSize> iconSizes = form->windowIcon().availableSizes();
        for (const int size : {16, 32, 48, 128, 256}) {
            QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
            // QIcon may hand back a smaller pixmap than asked for, so the size of the result is
            // compared as well as the list of sizes.
            QCOMPARE(form->windowIcon().pixmap(size).size(), QSize(size, size));
        }
    }

    // Each row makes two moves because some results depend on the state before. Positions 2 and 3
    // leave TrackText as they find it, and -1 leaves everything. The first move also makes the "no
    // tag" row a real change: the form starts at 4, and setting 4 again would signal nothing.
    void panelRule_data()
    {
        QTest::addColumn<int>("before");  // a position that sets up the state
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("id3v1Shown");
        QTest::addColumn<bool>("id3v2Shown");
        QTest::addColumn<bool>("trackEnabled");
        QTest::newRow("ID3v1") << 1 << 0 << true << false << false;
        QTest::newRow("ID3v1.1") << 0 << 1 << true << false << true;
        // Position 0 disables TrackText and position 2 does not touch it, so false is carried over
        // from the first move.
        QTest::newRow("ID3v2.2 keeps track disabled") << 0 << 2 << false << true << false;
        QTest::newRow("ID3v2.3 keeps track enabled") << 1 << 3 << false << true << true;
        QTest::newRow("no tag") << 0 << 4 << false << false << false;
        // Clearing the selection runs no rule: the ID3v1 panel stays shown and the track stays
        // disabled, both from position 0.
        QTest::newRow("no selection after ID3v1") << 0 << -1 << true << false << false;
        QTest::newRow("no selection after ID3v2.3") << 3 << -1 << false << true << true;
    }

    void panelRule()
    {
        QFETCH(int, before);
        QFETCH(int, position);
        QFETCH(bool, id3v1Shown);
        QFETCH(bool, id3v2Shown);
        QFETCH(bool, trackEnabled);
        // Text typed before the switch must survive both moves, whichever panel ends up shown.
        form->TitleText->setText(QStringLiteral("kept"));
        form->VersionCombo->setCurrentIndex(before);
        form->VersionCombo->setCurrentIndex(position);
        QCOMPARE(!form->ID3v1Frame->isHidden(), id3v1Shown);
        QCOMPARE(!form->ID3v2Frame->isHidden(), id3v2Shown);
        QCOMPARE(form->TrackText->isEnabled(), trackEnabled);
        QCOMPARE(form->TitleText->text(), QStringLiteral("kept"));
    }

    void menus()
    {
        // Turns each menu item into "text|shortcut", so order, separators and shortcuts compare as
        // one list. A separator gives "-|" and an item without a shortcut ends in the bar.
        // PortableText keeps "Ctrl+O" the same on every platform and in every language.
        const auto captions = [](QMenu* menu) {
            QStringList list;
            for (const QAction* item : menu->actions())
                list << (item->isSeparator() ? QStringLiteral("-") : item->text()) + u'|'
                            + item->shortcut().toString(QKeySequence::PortableText);
            return list;
        };
        QCOMPARE(form->menuBar()->actions().size(), 2);
        QCOMPARE(form->File->title(), QStringLiteral("ファイル"));
        QCOMPARE(captions(form->File),
                 (QStringList{"開く...|Ctrl+O", "-|", "保存|Ctrl+S", "名前をつけて保存...|", "-|", "終了|Ctrl+Q"}));
        QCOMPARE(form->Edit->title(), QStringLiteral("編集"));
        QCOMPARE(captions(form->Edit), (QStringList{"切り取り|Ctrl+X", "コピー|Ctrl+C", "貼り付け|Ctrl+V"}));
        QCOMPARE(form->Line1->objectName(), QStringLiteral("Line1"));
        QVERIFY(form->Line2->isSeparator());
    }

    void lists()
    {
        QCOMPARE(form->VersionCombo->count(), 5);
        const QStringList versions{"ID3v1", "ID3v1.1", "ID3v2.2", "ID3v2.3", "タグなし"};
        // The item data is a version code, not the position: they agree for 0 to 3, but no tag
        // sits at position 4 with code 9.
        const int codes[] = {0, 1, 2, 3, 9};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(form->VersionCombo->itemText(i), versions[i]);
            QCOMPARE(form->VersionCombo->itemData(i).toInt(), codes[i]);
        }
        QCOMPARE(form->GenreCombo->count(), 126);
        for (int i = 0; i < 126; ++i) QCOMPARE(form->GenreCombo->itemData(i).toInt(), i);
        // clang-format off
        const std::pair<int, const char16_t*> names[] = {
            {0, u"ブルース"},      {17, u"ロック"},         {29, u"ジャズ\uFF0Bファンク"}, {51, u"テクノ\uFF0Dインダストリアル"},
            {60, u"トップ\uFF14\uFF10"}, {62, u"ポップ\uFF0Fファンク"}, {69, u"ショートゥ\uFF0Dン"}, {85, u"\u3079ボブ"},
            {108, u"首相"},        {109, u"ポルノグル\uFF0Dヴ"}, {125, u"ダンスホール"},
        };
        // clang-format on
        for (const auto& [position, name] : names)
            QCOMPARE(form->GenreCombo->itemText(position), QString::fromUtf16(name));
        // Pins only the length of this name, in UTF-16 units.
        QCOMPARE(form->GenreCombo->itemText(46).size(), 13);
        QVERIFY(!form->GenreCombo->isEditable());
        QVERIFY(!form->VersionCombo->isEditable());
    }

    // The numbers are exact pixels relative to each control's parent, and hold only while the
    // layout is at its design size. Both panels share the same corner and width, one over the
    // other, so at most one may show at a time.
    void layout()
    {
        QCOMPARE(form->centralWidget()->size(), QSize(375, 506));
        QCOMPARE(form->ID3v1Frame->geometry(), QRect(16, 56, 345, 169));
        QCOMPARE(form->ID3v2Frame->geometry(), QRect(16, 56, 345, 441));
        QCOMPARE(form->FileNameText->geometry(), QRect(80, 8, 265, 17));
        QCOMPARE(form->YearText->geometry(), QRect(264, 88, 65, 18));
        QCOMPARE(form->CommentText3->geometry(), QRect(104, 296, 225, 81));
        QCOMPARE(form->Line3->geometry(), QRect(160, 224, 9, 17));
        QCOMPARE(form->Label14->text(), QStringLiteral("バンド\u3000\u3000\u3000\u3000\u3000オーケストラ"));
        QVERIFY(form->Label13->wordWrap() && form->Label14->wordWrap());
        QCOMPARE(form->Label14->buddy(), form->BandText);
        QCOMPARE(form->Label3->buddy(), form->TitleText);
        QCOMPARE(form->EncodingFrame->title(), QStringLiteral("エンコード"));
        QCOMPARE(form->CommentText3->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Nothing moves when the window's size changes.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QSize size = form->size();
        // The window's minimum and maximum sizes must clamp this request, so the size read back at
        // once is the old one.
        form->resize(size + QSize(200, 200));
        QCOMPARE(form->size(), size);
        QCOMPARE(form->ID3v2Frame->geometry(), QRect(16, 56, 345, 441));
    }

    // Names are matched exactly, odd capitals included, as in "Conductortext". TextSizeTest looks
    // its controls up by object name too, so renaming one reaches further than this list.
    void everyControlHasItsName()
    {
        const char* names[] = {"Label9",      "FileNameText",  "Label1",        "VersionCombo",
                               "ID3v1Frame",  "ID3v2Frame",    "Label3",        "TitleText",
                               "Label2",      "ArtistText",    "Label4",        "AlbumText",
                               "Label6",      "TrackText",     "Label5",        "YearText",
                               "Label7",      "CommentText",   "Label8",        "GenreCombo",
                               "Label10",     "SeriesText",    "Label11",       "TitleText2",
                               "Label12",     "SubtitleText",  "Label13",       "PerformerText",
                               "Label14",     "BandText",      "Label15",       "Conductortext",
                               "Label16",     "RemixText",     "Label17",       "AlbumText2",
                               "Label18",     "TrackText2",    "Line3",         "TrackText3",
                               "Label21",     "YearText2",     "Label19",       "GenreText",
                               "Label20",     "CommentText2",  "CommentText3",  "EncodingFrame",
                               "OptionLatin", "OptionUnicode", "CompressCheck", "UnsynchronisationCheck"};
        for (const char* name : names) QVERIFY2(form->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
    }

    void quitClosesTheWindow()
    {
        form->show();
        // Without this, a window that never appeared would also pass the check for being closed.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->Quit->trigger();
        // The form is read after it closes, so closing may hide the window but must not delete it.
        QVERIFY(!form->isVisible());
    }

    void f10OpensTheFirstMenu()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The key goes to the native window rather than a chosen widget, so the application's own
        // routing has to find the menu bar.
        QTest::keyClick(form->windowHandle(), Qt::Key_F10);
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == form->File; }));
        // Closes the popup so that it does not stay open and hold the keyboard.
        QTest::keyClick(form->File, Qt::Key_Escape);
    }

    void typedInputLimits()
    {
        // Position 1 enables TrackText; at position 0 it would be disabled and ignore the keys
        // typed below.
        form->VersionCombo->setCurrentIndex(1);
        const QString forty(40, u'x');
        for (QLineEdit* box : {form->TitleText, form->ArtistText, form->AlbumText, form->CommentText}) {
            QTest::keyClicks(box, forty);
            // Forty characters are sent and the first thirty stay. The year keeps four of five,
            // while TrackText has no such limit and takes all forty.
            QCOMPARE(box->text().size(), 30);
        }
        QTest::keyClicks(form->YearText, QStringLiteral("12345"));
        QCOMPARE(form->YearText->text(), QStringLiteral("1234"));
        QTest::keyClicks(form->TrackText, forty);
        QCOMPARE(form->TrackText->text(), forty);
        form->VersionCombo->setCurrentIndex(3);
        for (QLineEdit* box : {form->YearText2, form->SeriesText, form->TrackText3, form->GenreText}) {
            QTest::keyClicks(box, forty);
            QCOMPARE(box->text(), forty);
        }
    }

    void inputMethodIsOffInTheNumberBoxes()
    {
        // Toggled the way the panel rule toggles it.
        form->VersionCombo->setCurrentIndex(0);
        // Position 0 disables TrackText and position 1 enables it again; the input method must
        // still be off after that round trip.
        form->VersionCombo->setCurrentIndex(1);
        for (QLineEdit* box : {form->TrackText, form->YearText, form->YearText2})
            QVERIFY2(!box->testAttribute(Qt::WA_InputMethodEnabled), qPrintable(box->objectName()));
        for (QLineEdit* box : {form->TitleText, form->TrackText2, form->GenreText})
            QVERIFY2(box->testAttribute(Qt::WA_InputMethodEnabled), qPrintable(box->objectName()));
    }

    // Every order begins and ends with VersionCombo, which proves that the focus chain closes.
    // Nine names therefore mean eight presses of Tab.
    void focusOrder_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("order");
        // clang-format off
        QTest::newRow("ID3v1.1") << 1
                                 << QStringList{"VersionCombo", "ArtistText",  "TitleText",  "AlbumText",
                                                "YearText",     "TrackText",   "CommentText", "GenreCombo",
                                                "VersionCombo"};
        QTest::newRow("ID3v1 skips the disabled track") << 0
                                 << QStringList{"VersionCombo", "ArtistText", "TitleText", "AlbumText", "YearText",
                                                "CommentText", "GenreCombo", "VersionCombo"};
        // OptionUnicode is absent because Tab stops only at the checked button of an exclusive
        // group, and OptionLatin is checked at the start. CommentText3 must pass Tab on rather
        // than insert it, or the walk would stick there.
        QTest::newRow("ID3v2.3") << 3
                                 << QStringList{"VersionCombo",  "OptionLatin",  "CompressCheck", "SeriesText",
                                                "TitleText2",    "SubtitleText", "PerformerText", "BandText",
                                                "Conductortext", "RemixText",    "AlbumText2",    "TrackText2",
                                                "TrackText3",    "GenreText",    "CommentText3",  "CommentText2",
                                                "YearText2",     "UnsynchronisationCheck", "VersionCombo"};
        // clang-format on
    }

    void focusOrder()
    {
        QFETCH(int, position);
        QFETCH(QStringList, order);
        form->VersionCombo->setCurrentIndex(position);
        form->show();
        // focusWidget is null until the window is active, and the lines below use it without a
        // check.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->VersionCombo->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < order.size(); ++i) {
            // Each press goes to whichever widget holds the focus now, so the walk follows the
            // form's own chain. The index starts at 1 because the starting widget is already in
            // the list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
