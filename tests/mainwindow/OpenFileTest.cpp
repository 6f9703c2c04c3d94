// Opening files through the file dialog: what each kind of tag shows, what
// stays as it was, and what a failure reports.
#include "WindowTesting.h"

#include "FileNameLabel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

using namespace testfiles;
using namespace windowtesting;

// Opens files through the window's file dialog and compares what the widgets then show with what
// the file holds. Qt Test runs each private slot as a test, and a slot ending in _data supplies
// the rows for its namesake. A test gets a path from Write, which puts bytes into a new file, or
// from Fixture, hands it to OpenFile and then reads the boxes of the shared form. Where nothing
// may change, a Snapshot taken beforehand is compared with one taken afterwards. The dialog's
// counters start from zero for each test, so the expected counts cover only that test's own calls.
class OpenFileTest : public WindowTest {
    Q_OBJECT

private slots:
    void openID3v1ShowsTrackZeroDisabled()
    {
        // All 30 comment bytes are filled, so there is no zero byte before the last one to mark a
        // track number. That makes the trailer plain ID3v1 and not ID3v1.1, hence the disabled
        // track box showing 0.
        OpenFile(
            Write("v1.mp3", Bytes(100, 0x55) + Trailer("Title", "Artist", "Album", Ascii("1999"), Bytes(30, 'c'), 0)));
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v1"));
        QVERIFY(!form->ID3v1Frame->isHidden());
        QVERIFY(form->ID3v2Frame->isHidden());
        QVERIFY(!form->TrackText->isEnabled());
        QCOMPARE(form->TrackText->text(), QStringLiteral("0"));
        QCOMPARE(form->TitleText->text(), QStringLiteral("Title"));
        QCOMPARE(form->ArtistText->text(), QStringLiteral("Artist"));
        QCOMPARE(form->AlbumText->text(), QStringLiteral("Album"));
        QCOMPARE(form->YearText->text(), QStringLiteral("1999"));
        QCOMPARE(form->CommentText->text(), QString(30, u'c'));
        QCOMPARE(form->GenreCombo->currentText(), QStringLiteral("ブルース"));
    }

    void openID3v11FromARealTool()
    {
        const QString path = Fixture("mutagen-v1.mp3");
        OpenFile(path);
        QCOMPARE(form->FileNameText->text(), path);
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v1.1"));
        QVERIFY(form->TrackText->isEnabled());
        QCOMPARE(form->TrackText->text(), QStringLiteral("7"));
        QCOMPARE(form->TitleText->text(), QStringLiteral("夜明けのうた"));
        QCOMPARE(form->ArtistText->text(), QStringLiteral("山田太郎"));
        // The genre number serves as the row of the list: 17 is ロック here, and 0 is ブルース in the
        // test above.
        QCOMPARE(form->GenreCombo->currentIndex(), 17);
        QCOMPARE(form->GenreCombo->currentText(), QStringLiteral("ロック"));
    }

    void openID3v1ValuesOutsideTheLists()
    {
        // Row 3 is chosen first so that the -1 expected below can only come from the open clearing
        // the selection.
        form->GenreCombo->setCurrentIndex(3);
        // Genre 255, and a year of five digits that must show whole.
        OpenFile(Write("g.mp3", Trailer("", "", "", Ascii("1E4 "), Ascii("x"), 255)));
        QCOMPARE(form->GenreCombo->currentIndex(), -1);
        // The four-byte year is read as a number with an exponent: "1E4 " is 1 × 10^4, so 10000.
        QCOMPARE(form->YearText->text(), QStringLiteral("10000"));
        // An empty year must overwrite the 10000 left by the previous file with 0, and genre 17
        // must select a row again after -1.
        OpenFile(Write("empty-year.mp3", Trailer("", "", "", {}, {}, 17)));
        QCOMPARE(form->YearText->text(), QStringLiteral("0"));
        QCOMPARE(form->GenreCombo->currentText(), QStringLiteral("ロック"));
    }

    void openID3v23FromARealTool()
    {
        // Opening a file leaves TrackText3 alone, so text typed there beforehand has to survive.
        form->TrackText3->setText(QStringLiteral("typed"));
        OpenFile(Fixture("mutagen-v23.mp3"));
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v2.3"));
        QVERIFY(form->ID3v1Frame->isHidden());
        QVERIFY(!form->ID3v2Frame->isHidden());
        QCOMPARE(form->SeriesText->text(), QStringLiteral("シリーズ"));
        QCOMPARE(form->TitleText2->text(), QStringLiteral("ロック・ソング"));
        QCOMPARE(form->PerformerText->text(), QStringLiteral("山田太郎"));
        QCOMPARE(form->BandText->text(), QStringLiteral("Band"));
        QCOMPARE(form->AlbumText2->text(), QStringLiteral("東京"));
        QCOMPARE(form->TrackText2->text(), QStringLiteral("5"));
        QCOMPARE(form->TrackText3->text(), QStringLiteral("typed"));
        QCOMPARE(form->YearText2->text(), QStringLiteral("1998"));
        // The genre text is shown as stored, with its number in parentheses, and is not turned
        // into a name from the ID3v1 list.
        QCOMPARE(form->GenreText->text(), QStringLiteral("(17)"));
        QCOMPARE(form->CommentText2->text(), QStringLiteral("説明"));
        QCOMPARE(form->CommentText3->toPlainText(), QStringLiteral("コメントです"));
        QVERIFY(!form->UnsynchronisationCheck->isChecked());
    }

    void openID3v22EmptiesTheBoxes()
    {
        // Both boxes are filled first, so finding them empty or 0 proves that the open reset them.
        form->TitleText2->setText(QStringLiteral("old"));
        form->YearText2->setText(QStringLiteral("1234"));
        // An ID3v2.2 frame has a three-letter name and a three-byte size. Here the size is 5: one
        // encoding byte plus the four letters of "Song". The tag is recognised as ID3v2.2, yet the
        // title box is expected to stay empty.
        OpenFile(Write("v22.mp3", Tag(2, 0, Ascii("TT2") + Hex("00 00 05 00") + Ascii("Song") + Bytes(20))));
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v2.2"));
        QVERIFY(!form->ID3v2Frame->isHidden());
        QVERIFY(form->TitleText2->text().isEmpty());
        QCOMPARE(form->TrackText2->text(), QStringLiteral("0"));
        QCOMPARE(form->YearText2->text(), QStringLiteral("0"));
    }

    void openMajorVersion4FillsHiddenBoxes()
    {
        // Rows 2 and 3 of the version list agree with the major version, and row 4 is タグなし. A
        // version 4 tag therefore shows no panel although its title has been put in the box.
        OpenFile(Write("v24.mp3", Tag(4, 0, TextFrame("TIT2", "Four"))));
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("タグなし"));
        QVERIFY(form->ID3v1Frame->isHidden());
        QVERIFY(form->ID3v2Frame->isHidden());
        QCOMPARE(form->TitleText2->text(), QStringLiteral("Four"));
        // Picking ID3v2.3 by hand reveals the title already loaded. It also leaves the panel
        // visible for the version 5 check that follows.
        form->VersionCombo->setCurrentIndex(3);
        QVERIFY(!form->ID3v2Frame->isHidden());

        // Version 5 has no place in the list: nothing is selected.
        OpenFile(Write("v25.mp3", Tag(5, 0, TextFrame("TIT2", "Five"))));
        QCOMPARE(form->VersionCombo->currentIndex(), -1);
        QCOMPARE(form->TitleText2->text(), QStringLiteral("Five"));
        QVERIFY(!form->ID3v2Frame->isHidden());
    }

    void openBothTagsTakesTheID3v2BranchOnly()
    {
        // The text typed into the ID3v1 title box would be replaced if the trailer's fields were
        // copied as well as those of the ID3v2 tag.
        form->TitleText->setText(QStringLiteral("untouched"));
        OpenFile(Fixture("ffmpeg-v23-v1.mp3"));
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v2.3"));
        QCOMPARE(form->TitleText2->text(), QStringLiteral("夜明けのうた"));
        QCOMPARE(form->TitleText->text(), QStringLiteral("untouched"));
    }

    void openNoTagShowsNoPanelButKeepsTheBoxes_data()
    {
        // The column name and type must match the QFETCH in the test, which runs once for each row
        // added here.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("audio without a tag") << QByteArray(500, 0x55);
        QTest::newRow("a text file dropped by mistake") << QByteArray("just some notes\n");
    }

    void openNoTagShowsNoPanelButKeepsTheBoxes()
    {
        QFETCH(QByteArray, content);
        // An ID3v1 file is opened first so that the boxes hold values that the untagged file could
        // wrongly clear.
        OpenFile(Write("v1.mp3", Trailer("Earlier", "", "", Ascii("2000"), Bytes(30, 'c'), 8)));
        QVERIFY(!form->TrackText->isEnabled());
        const QString plain = Write("plain", Bytes(content.begin(), content.end()));
        OpenFile(plain);
        QCOMPARE(form->FileNameText->text(), plain);
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("タグなし"));
        QVERIFY(form->ID3v1Frame->isHidden());
        QVERIFY(form->ID3v2Frame->isHidden());
        // Picked by hand, the ID3v1 panel still shows what its boxes hold.
        form->VersionCombo->setCurrentIndex(1);
        // Rows 0 and 1 both show this one panel, so either would do here; the next test uses row
        // 0.
        QVERIFY(!form->ID3v1Frame->isHidden());
        QCOMPARE(form->TitleText->text(), QStringLiteral("Earlier"));
        QCOMPARE(form->YearText->text(), QStringLiteral("2000"));
        QCOMPARE(form->GenreCombo->currentIndex(), 8);
    }

    void openID3v2AfterID3v1KeepsTheID3v1Panel()
    {
        OpenFile(Write("v1.mp3", Trailer("One", "", "", {}, Bytes(30, 'c'), 0)));
        OpenFile(Write("v2.mp3", Tag(3, 0, TextFrame("TIT2", "Two"))));
        form->VersionCombo->setCurrentIndex(0);
        QVERIFY(!form->ID3v1Frame->isHidden());
        QCOMPARE(form->TitleText->text(), QStringLiteral("One"));
    }

    void aCancelledDialogChangesNothing()
    {
        OpenFile(Fixture("mutagen-v1.mp3"));
        const QStringList before = Snapshot(*form);
        // An empty path stands for a cancelled dialog. The count of 2 below shows that the dialog
        // really was asked again, so the equal snapshots are not the result of an action that
        // never ran.
        OpenFile(QString());
        QCOMPARE(dialog->opens, 2);
        QCOMPARE(Snapshot(*form), before);
    }

    void aReaderFailureIsReportedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        // The first column picks the file to build, and the second is a piece of text the message
        // must contain.
        QTest::newRow("track overflow") << "track" << QStringLiteral("範囲外");
        QTest::newRow("year overflow") << "year" << QStringLiteral("範囲外");
        QTest::newRow("unreadable") << "fifo" << QStringLiteral("読み込めません");
    }

    void aReaderFailureIsReportedAndChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        OpenFile(Fixture("mutagen-v23.mp3"));
        const QStringList before = Snapshot(*form);
        QString path;
        // The title "new" goes in beside the bad number in this file and the next, so a window
        // filled in before the number is rejected would show up in the snapshot.
        if (kind == "track") path = Write("t.mp3", Tag(3, 0, TextFrame("TIT2", "new") + TextFrame("TRCK", "70000")));
        if (kind == "year") path = Write("y.mp3", Trailer("new", "", "", Ascii("4E99"), {}, 0));
        // A named pipe exists but has no writer. An ordinary blocking open for reading would wait
        // for one, so the reader has to turn it down without waiting or the test would hang.
        if (kind == "fifo") {
            path = PathOf(folder->Path() / "fifo");
            QVERIFY(::mkfifo((folder->Path() / "fifo").c_str(), 0600) == 0);
        }
        // The catcher must be in place before the open, because the message appears during that
        // call.
        MessageCatcher catcher;
        OpenFile(path);
        QVERIFY2(catcher.text.contains(path), qPrintable(catcher.text));
        QVERIFY2(catcher.text.contains(problem), qPrintable(catcher.text));
        QCOMPARE(Snapshot(*form), before);
    }

    void saveAsWritesNothing()
    {
        OpenFile(Fixture("mutagen-v1.mp3"));
        const QStringList before = Snapshot(*form);
        const auto target = folder->Path() / "saved.mp3";
        dialog->chosen = PathOf(target);
        form->FileSaveAs->trigger();
        // One save dialog was shown and answered with a path, so the missing file below is not due
        // to the action failing to fire.
        QCOMPARE(dialog->saves, 1);
        QVERIFY(!std::filesystem::exists(target));
        QCOMPARE(Snapshot(*form), before);
    }

    void inertMenuItemsDoNothing()
    {
        OpenFile(Fixture("mutagen-v1.mp3"));
        const QStringList before = Snapshot(*form);
        for (QAction* item : {form->FileSave, form->Cut, form->Copy, form->Paste}) item->trigger();
        QCOMPARE(Snapshot(*form), before);
        // The single dialog counted is the open at the start of the test; none of the four actions
        // may bring up another.
        QCOMPARE(dialog->opens + dialog->saves, 1);
    }
};

// Supplies main(), so this test class builds as a program of its own. The .moc include after it is
// needed because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(OpenFileTest)
#include "OpenFileTest.moc"
