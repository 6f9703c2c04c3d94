// Files dragged onto the window from a file manager.
#include "WindowTesting.h"

#include "FileNameLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <string>

using namespace testfiles;
using namespace windowtesting;

// Feeds drags to the main window, either through DragAndDrop or as single Qt events, then reads
// the widgets to see what was opened. Where a drop must be refused or fails, a Snapshot from
// before is compared with one from after, so any visible change counts.
class FileDropTest : public WindowTest {
    Q_OBJECT

private slots:
    void aDroppedFileOpensAsOpenWould_data()
    {
        // Holds object names, which findChild looks up below; only MainForm stands for the window
        // itself. A renamed widget needs its row changed too, or the lookup yields null.
        QTest::addColumn<QString>("target");
        QTest::newRow("the window") << "MainForm";
        QTest::newRow("a text box") << "TitleText";
        QTest::newRow("the comment box") << "CommentText3";
        QTest::newRow("the file name") << "FileNameText";
        QTest::newRow("a list") << "VersionCombo";
    }

    void aDroppedFileOpensAsOpenWould()
    {
        QFETCH(QString, target);
        form->VersionCombo->setCurrentIndex(1);  // every box visible, as a user would drop
        QWidget* onto = target == "MainForm" ? form.get() : form->findChild<QWidget*>(target);
        // A QPlainTextEdit is a scroll area: the mouse and drag events reach its viewport, not the
        // outer widget.
        if (auto* text = qobject_cast<QPlainTextEdit*>(onto)) onto = text->viewport();
        const QString path = Fixture("mutagen-v1.mp3");
        QVERIFY(DragAndDrop(onto, *UriList({FileUri(path)})));
        QCOMPARE(form->FileNameText->text(), path);
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v1.1"));
        QCOMPARE(form->TitleText->text(), QStringLiteral("夜明けのうた"));  // not the path pasted
        QVERIFY(form->CommentText3->toPlainText().isEmpty());
        // The drop already names the file, so no file dialog may come up.
        QCOMPARE(dialog->opens, 0);
    }

    void dropsOtherThanOneLocalFileAreRefused_data()
    {
        QTest::addColumn<QByteArrayList>("uris");
        const QByteArray file = FileUri(Fixture("mutagen-v1.mp3"));
        QTest::newRow("several files") << QByteArrayList{file, FileUri(Fixture("mutagen-v23.mp3"))};
        // A single local path that exists, so it is refused only for being a folder.
        QTest::newRow("a folder") << QByteArrayList{FileUri(QString::fromUtf8(SONABEL_FIXTURES))};
        QTest::newRow("a web address") << QByteArrayList{QByteArray("https://example.org/song.mp3")};
        QTest::newRow("another machine's file") << QByteArrayList{QByteArray("file://elsewhere.example/song.mp3")};
    }

    void dropsOtherThanOneLocalFileAreRefused()
    {
        QFETCH(QByteArrayList, uris);
        // With a file already open, a drop wrongly taken would have something to replace, and the
        // comparison would show it.
        OpenFile(Fixture("mutagen-v23.mp3"));
        const QStringList before = Snapshot(*form);
        // Tries a text box as well as the window, because an edit field has drag handling of its
        // own that could take the drop. The casts give the list one element type.
        for (QWidget* onto : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->TitleText2)})
            QVERIFY(!DragAndDrop(onto, *UriList(uris)));
        QCOMPARE(Snapshot(*form), before);
    }

    void aDroppedFileWithAShiftJISNameOpens()
    {
        // テスト.mp3 in Shift-JIS bytes, as an old archive unpacks it, in a
        // folder of the user's own with a UTF-8 name.
        const std::string name = "\x83\x65\x83\x58\x83\x67.mp3";
        const auto music = folder->Path() / "音楽";
        std::filesystem::create_directory(music);
        std::filesystem::copy_file(SONABEL_FIXTURES "/mutagen-v23.mp3", music / name);
        // Built from the path's bytes, as a QString could not hold the Shift-JIS ones. Slashes
        // stay unescaped, since an escaped slash is refused; the file name becomes
        // %83e%83X%83g.mp3, the second bytes being plain letters.
        const QByteArray uri = "file://" + QByteArray::fromStdString((music / name).string()).toPercentEncoding("/");
        QVERIFY(DragAndDrop(form.get(), *UriList({uri})));
        // The label shows both names readably although the folder is UTF-8 and the file Shift-JIS.
        QCOMPARE(form->FileNameText->text(), PathOf(folder->Path()) + QStringLiteral("/音楽/テスト.mp3"));
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v2.3"));
        QCOMPARE(form->TitleText2->text(), QStringLiteral("ロック・ソング"));
    }

    void dropsOfWhatIsNoRegularFileAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"a FIFO", "a device", "a missing file", "a 100,000-byte path"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void dropsOfWhatIsNoRegularFileAreRefused()
    {
        QFETCH(QString, kind);
        QByteArray uri;
        if (kind == "a FIFO") {
            // Opening a FIFO for reading normally waits until someone writes to it, so a drop that
            // tried to read this one could hang the window.
            QVERIFY(::mkfifo((folder->Path() / "fifo").c_str(), 0600) == 0);
            uri = FileUri(PathOf(folder->Path() / "fifo"));
        }
        if (kind == "a device") uri = "file:///dev/null";
        if (kind == "a missing file") uri = FileUri(PathOf(folder->Path() / "missing.mp3"));
        // Far longer than Linux allows for a path, so no such file can exist.
        if (kind == "a 100,000-byte path") uri = "file:///" + QByteArray(100'000, 'a');
        OpenFile(Fixture("mutagen-v23.mp3"));
        const QStringList before = Snapshot(*form);
        QVERIFY(!DragAndDrop(form.get(), *UriList({uri})));
        QCOMPARE(Snapshot(*form), before);
    }

    // A source that is told its data was moved may delete the original, so the answer must be a
    // copy at each step: enter, move and drop. Each event is new and brings its own proposal,
    // which is why all three are checked.
    void aDropIsOnlyEverACopy()
    {
        const auto data = UriList({FileUri(Fixture("mutagen-v1.mp3"))});
        const QPoint at(form->width() / 2, form->height() / 2);
        // Shift asks for a move wherever the source allows one.
        const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, both, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        // Confirms the setup: if the event did not propose a move, the checks for a copy below
        // would prove nothing.
        QCOMPARE(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(at, both, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(form.get(), &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, both, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(form.get(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        // Lets work that the drop may have left in the event queue run before the result is read.
        QApplication::processEvents();
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v1.1"));

        // A source that only moves is refused.
        QDragEnterEvent moveOnly(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // Copying is not among the actions this source offers, so there is nothing the window
        // could accept.
        QApplication::sendEvent(form.get(), &moveOnly);
        QVERIFY(!moveOnly.isAccepted());
    }

    void aDragIsDecidedWhenItEnters()
    {
        const QPoint at(form->width() / 2, form->height() / 2);
        // Sends 200 moves, shifting the position by 0 to 6 pixels so that neighbouring events
        // differ, and counts how many were accepted. The answer should be all or none, as the
        // enter event decided.
        const auto moveMany = [&](const QMimeData& data) {
            int accepted = 0;
            for (int i = 0; i < 200; ++i) {
                QDragMoveEvent move(at + QPoint(i % 7, 0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(form.get(), &move);
                accepted += move.isAccepted() ? 1 : 0;
            }
            return accepted;
        };
        // Welcome when it entered; the moves do not look at the file again.
        const auto path = folder->Write("brief.mp3", Trailer("", "", "", {}, {}, 0));
        const auto welcome = UriList({FileUri(PathOf(path))});
        QDragEnterEvent enter(at, Qt::CopyAction, welcome.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QVERIFY(enter.isAccepted());
        // With the file gone, a move that looked at the disk again would be refused and the count
        // would fall below 200.
        std::filesystem::remove(path);
        QCOMPARE(moveMany(*welcome), 200);
        // Ends the first drag, so that the next enter event starts from a fresh decision.
        QDragLeaveEvent leave;
        QApplication::sendEvent(form.get(), &leave);

        // Refused when it entered; the file showing up later changes nothing.
        const auto refused = UriList({FileUri(PathOf(path))});
        // The path is the one removed above, so at this moment it names nothing and the drag is
        // refused.
        QDragEnterEvent again(at, Qt::CopyAction, refused.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &again);
        QVERIFY(!again.isAccepted());
        // The same path is valid again from here on; a count above 0 would mean that the moves had
        // checked it anew.
        folder->Write("brief.mp3", Trailer("", "", "", {}, {}, 0));
        QCOMPARE(moveMany(*refused), 0);
    }

    void aDroppedFileThatFailsIsReportedAndChangesNothing()
    {
        OpenFile(Fixture("mutagen-v23.mp3"));
        const QStringList before = Snapshot(*form);
        // The year reads as 4 times ten to the 99th, far beyond 16 bits. The file is a regular one
        // with a proper trailer, so the drag is welcome and the failure comes only when the tag is
        // read.
        const QString path = Write("y.mp3", Trailer("new", "", "", Ascii("4E99"), {}, 0));
        // Has to exist before the drop, because the message appears while the drop is being
        // handled.
        MessageCatcher catcher;
        // True although opening fails: the drop itself was accepted, and the failure is told by
        // the message, which must name the file.
        QVERIFY(DragAndDrop(form.get(), *UriList({FileUri(path)})));
        QVERIFY2(catcher.text.contains(path), qPrintable(catcher.text));
        // The title "new" must not show up either: a tag that fails part way leaves the fields of
        // the earlier file in place.
        QCOMPARE(Snapshot(*form), before);
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included after
// it for the test to link.
QTEST_MAIN(FileDropTest)
#include "FileDropTest.moc"
