/*
 * Drives the tag window through its own widgets and checks what they show afterwards. Files are
 * picked through a fake dialog that answers at once, through the toolkit's own dialog fed with
 * keystrokes, or by drag events sent straight to a widget. Modal dialogs and message boxes block
 * the caller, so their answers are queued on a timer before the command that opens them is
 * triggered. Tests that expect no change compare two snapshots of the window, one taken before the
 * action and one after. The remaining tests pin down layout, menus, lists, focus order, input
 * limits, colours and what a screen reader is told.
 */
#include "FileDrop.h"
#include "FileNameLabel.h"
#include "Lists.h"
#include "MainForm.h"
#include "SlashLine.h"
#include "TestFiles.h"
#include "ToolkitSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QStyle>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

using namespace testfiles;

namespace {

// Reports the name a test has chosen, and counts how often it was shown.
class FakeFileDialog final : public FileDialog {
public:
    // Returns at once without opening a window, so a command triggered by a test runs straight
    // through. An empty `chosen` plays the part of a cancelled dialog.
    QString ShowOpen() override
    {
        ++opens;
        return chosen;
    }
    // Answers with the same `chosen` as ShowOpen, so a test that opens a file first must set the
    // save name before it triggers Save As.
    QString ShowSave() override
    {
        ++saves;
        return chosen;
    }
    // Starts as a null string, which reads as a cancel, and keeps its value from one call to the
    // next.
    QString chosen;
    // Counted apart, so that a drop can be shown to bypass the dialog (`opens` stays 0) and a
    // cancel to have really asked (`opens` goes from 1 to 2).
    int opens = 0, saves = 0;
};

// SONABEL_FIXTURES has to be a string literal: the Shift-JIS drop test joins it to a file name at
// compile time. The name is read as Latin-1, which suits the plain ASCII fixture names.
QString Fixture(const char* name)
{
    return QString::fromUtf8(SONABEL_FIXTURES) + u'/' + QString::fromLatin1(name);
}

// Decodes the path's bytes as UTF-8. A path holding other bytes would not survive the trip, which
// is why the Shift-JIS drop test builds its URI from the raw bytes instead.
QString PathOf(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Closes the next message box once it is shown, keeping its text.
class MessageCatcher {
public:
    // Construct it before the action that may open a box. The box runs its own event loop inside
    // that action, and this timer firing in that loop is what closes it; without it the test would
    // hang.
    MessageCatcher()
    {
        // Repeats every 10 ms because it is not known when, or whether, a box will appear.
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
                    text = box->text();
                    if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                        yes->click();  // a question is answered はい
                    else
                        box->accept();
                    // One answered box ends the polling, so `text` keeps that message. A further
                    // modal box opened later would stay up and needs a catcher of its own.
                    timer_.stop();
                }
            }
        });
        timer_.start();
    }
    // Stays null when no box appeared; saveAsAsksNothingAboutAnExistingName relies on that to show
    // that no question was asked.
    QString text;

private:
    // Being a member, it stops with the catcher, so its callback cannot run on a destroyed object.
    QTimer timer_;
};

// Notes whether a list popped up as a window of its own.
class PopupWatcher final : public QObject {
public:
    // Filters the events of the whole application, since the list to be seen belongs to a dialog
    // that does not exist yet. Qt drops the filter when this object is destroyed, so it can live
    // on the stack.
    PopupWatcher() { QApplication::instance()->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The file dialog has item views inside it as well; isWindow() tells a popped-up
        // completion list from those embedded ones.
        if (event->type() == QEvent::Show)
            if (auto* view = qobject_cast<QAbstractItemView*>(object); view != nullptr && view->isWindow()) seen = true;
        // Watches without swallowing: returning true here would keep the events from their
        // receivers.
        return false;
    }
};

// Answers the toolkit's file dialog as a user would, once it is shown:
// types `name` into its name field and presses Return, or with an empty
// name cancels it. Tells through `typed` whether the name was typed.
void AnswerFileDialog(const QString& name, bool* typed = nullptr)
{
    // Call this before triggering the command. The timer fires once the modal dialog spins its
    // event loop, by which time this function has returned; hence the captures by value, and hence
    // `typed` must point to something that outlives the dialog.
    QTimer::singleShot(0, [name, typed] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (shown == nullptr) return;
        // The object name belongs to the toolkit's own dialog widgets. A dialog without such a
        // field is rejected below instead of being typed into.
        auto* nameField = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Keys are sent after the name field has the focus. If it does not get it in time, the
        // dialog is rejected, so the command returns and the test fails on its checks rather than
        // hanging; `typed` then stays false.
        if (name.isEmpty() || nameField == nullptr
            || !QTest::qWaitFor([&] { return QApplication::focusWidget() == nameField; })) {
            shown->reject();
            return;
        }
        QTest::keyClicks(nameField, name);
        // Set before Return is pressed, because Return may close the dialog and let the triggering
        // code go on.
        if (typed != nullptr) *typed = true;
        QTest::keyClick(nameField, Qt::Key_Return);
    });
}

// Everything a user can see of the window, to tell that nothing changed.
QStringList Snapshot(const MainForm& form)
{
    // Uses isHidden() and not isVisible(): in a window that has not been shown, isVisible() is
    // false for both panels, while isHidden() still tells which of them the form has hidden.
    QStringList state{form.FileNameText->text(), QString::number(form.VersionCombo->currentIndex()),
                      QString::number(form.GenreCombo->currentIndex()), form.CommentText3->toPlainText(),
                      QString::number(form.ID3v1Frame->isHidden()), QString::number(form.ID3v2Frame->isHidden()),
                      QString::number(form.TrackText->isEnabled())};
    // Takes in the line edits of hidden panels too, so a value written behind the scenes shows up.
    // The object name in front of each text tells which box differs when a comparison fails.
    for (const QLineEdit* box : form.centralWidget()->findChildren<QLineEdit*>()) state << box->objectName() + '=' + box->text();
    return state;
}

// A drag as a file manager starts it: a raw text/uri-list.
std::unique_ptr<QMimeData> UriList(const QByteArrayList& uris)
{
    auto data = std::make_unique<QMimeData>();
    // The list is put in as bytes, with CRLF between and after the entries, so a percent-encoded
    // name that is not UTF-8 reaches the window exactly as the test wrote it.
    data->setData(QStringLiteral("text/uri-list"), uris.join("\r\n") + "\r\n");
    data->setText(QString::fromUtf8(uris.join('\n')));  // what a box would paste
    return data;
}

// Percent-encodes the UTF-8 form of the path, so it suits names that a QString can hold. For
// instance 音 becomes %E9%9F%B3.
QByteArray FileUri(const QString& path)
{
    return QUrl::fromLocalFile(path).toEncoded();
}

// Drags `data` onto `target` and drops it there, as the toolkit delivers a
// drop; tells whether the drag was welcome.
bool DragAndDrop(QWidget* target, const QMimeData& data)
{
    // Aims at the middle, in the target's own coordinates. The events are sent directly and no
    // real drag takes place, so the caller picks the widget that would receive them; for a
    // scrolling text box that is its viewport.
    const QPointF at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused entry ends the drag, as it does on a desktop: no drop is sent, and false then
    // means that nothing was delivered.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();  // the file opens once the drop is over
    return drop.isAccepted();
}

// What a screen reader announces a control as. On Linux a list's own name
// is its current item; the list is announced by the label it is tied to.
QString SpokenName(QObject* control)
{
    // Lists take a separate path through the label relation. A list without a label yields a null
    // string, which fails the test that no control goes unnamed.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
    if (spoken->role() == QAccessible::ComboBox) {
        const auto labels = spoken->relations(QAccessible::Label);
        if (labels.isEmpty()) return {};
        return labels.first().first->text(QAccessible::Name);
    }
    return spoken->text(QAccessible::Name);
}

}  // namespace

// Qt Test calls init before and cleanup after each test function, and again for each row of a
// _data function, so no window state or file carries over between rows.
class MainFormTest : public QObject {
    Q_OBJECT

private:
    // Built with the fake dialog. Tests that need the toolkit's dialog construct a MainForm of
    // their own with the default constructor.
    std::unique_ptr<MainForm> form;
    // Not owned: it points into the dialog that `form` took over, and is valid from init until
    // cleanup resets the form.
    FakeFileDialog* dialog = nullptr;
    // Holds the files a test writes, and is replaced by a new one for each test run.
    std::unique_ptr<TempFolder> folder;

    // The command has finished when trigger() returns, so checks can follow directly. An empty
    // path acts as a cancel. Where reading is expected to fail, a MessageCatcher must already
    // exist.
    void OpenFile(const QString& path)
    {
        dialog->chosen = path;
        form->Open->trigger();
    }

    // Writes the content into the test's folder and hands back the path in the form that OpenFile
    // and FileUri take.
    QString Write(const char* name, const Bytes& content) { return PathOf(folder->Write(name, content)); }

private slots:
    // Qt Test runs this once, ahead of the first init and so ahead of the first window.
    void initTestCase() { KeepNoToolkitSettings(); }  // as the program does

    void init()
    {
        auto fake = std::make_unique<FakeFileDialog>();
        // The raw pointer has to be taken before the move, which leaves `fake` empty.
        dialog = fake.get();
        form = std::make_unique<MainForm>(std::move(fake));
        folder = std::make_unique<TempFolder>();
    }

    // Runs after a failed test as well. The window goes first, while the folder its files came
    // from still exists; `dialog` dangles from here until the next init.
    void cleanup()
    {
        form.reset();
        folder.reset();
    }

    // The state that other tests build on: position 4, the no-tag entry, is selected, both panels
    // are hidden and the track box is enabled.
    void startsWithNoTagAndNoPanel()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Sonabel"));
        QCOMPARE(form->VersionCombo->currentIndex(), Lists::noTagPosition);
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("タグなし"));
        QVERIFY(form->ID3v1Frame->isHidden());
        QVERIFY(form->ID3v2Frame->isHidden());
        QVERIFY(form->TrackText->isEnabled());  // filling the lists ran no panel rule
        QCOMPARE(form->GenreCombo->currentIndex(), -1);
        QVERIFY(form->FileNameText->text().isEmpty());
        for (const QLineEdit* box : form->findChildren<QLineEdit*>()) QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        QVERIFY(form->CommentText3->toPlainText().isEmpty());
        QVERIFY(form->OptionLatin->isChecked());
        QVERIFY(!form->OptionUnicode->isChecked());
        QVERIFY(!form->CompressCheck->isChecked());
        QVERIFY(!form->UnsynchronisationCheck->isChecked());
        // The window has one fixed size, so it offers no maximise button; layout() checks the size
        // itself.
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Its own icon, in the sizes of the desktop's menus.
        const QList<QSize> iconSizes = form->windowIcon().availableSizes();
        for (const int size : {16, 32, 48, 128, 256}) {
            QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
            // QIcon does not scale a bitmap up, so a pixmap of exactly the size asked for shows
            // that a large enough image is really there.
            QCOMPARE(form->windowIcon().pixmap(size).size(), QSize(size, size));
        }
    }

    // Positions run 0 ID3v1, 1 ID3v1.1, 2 ID3v2.2, 3 ID3v2.3, 4 no tag, -1 nothing selected.
    // Positions 0 and 1 set the track box; the others leave it as it was. So 0 then 2 ends
    // disabled, 1 then 3 ends enabled, and 3 then -1 ends enabled because a new window starts that
    // way.
    void panelRule_data()
    {
        QTest::addColumn<int>("before");  // a position that sets up the state
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("id3v1Shown");
        QTest::addColumn<bool>("id3v2Shown");
        QTest::addColumn<bool>("trackEnabled");
        QTest::newRow("ID3v1") << 1 << 0 << true << false << false;
        QTest::newRow("ID3v1.1") << 0 << 1 << true << false << true;
        QTest::newRow("ID3v2.2 keeps track disabled") << 0 << 2 << false << true << false;
        QTest::newRow("ID3v2.3 keeps track enabled") << 1 << 3 << false << true << true;
        QTest::newRow("no tag") << 0 << 4 << false << false << false;
        // With nothing selected the rule leaves both panels alone, so the ID3v1 panel from
        // position 0 stays.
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
        form->TitleText->setText(QStringLiteral("kept"));
        // The window starts at position 4, no row uses 4 as `before`, and in no row are the two
        // positions equal. Both calls therefore change the index, which is what makes a combo box
        // report a change.
        form->VersionCombo->setCurrentIndex(before);
        form->VersionCombo->setCurrentIndex(position);
        QCOMPARE(!form->ID3v1Frame->isHidden(), id3v1Shown);
        QCOMPARE(!form->ID3v2Frame->isHidden(), id3v2Shown);
        QCOMPARE(form->TrackText->isEnabled(), trackEnabled);
        // Switching panels shows and hides boxes but does not clear them.
        QCOMPARE(form->TitleText->text(), QStringLiteral("kept"));
    }

    void openID3v1ShowsTrackZeroDisabled()
    {
        // ID3v1.1 marks a track number by a zero byte before the last byte of the comment. Thirty
        // 'c' bytes leave no such zero, so the tag counts as plain ID3v1 and the track shows as 0.
        // The 100 bytes in front stand for audio: the tag is looked for at the end of the file.
        OpenFile(Write("v1.mp3", Bytes(100, 0x55) + Trailer("Title", "Artist", "Album", Ascii("1999"), Bytes(30, 'c'), 0)));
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
        // Genre codes and list positions are the same numbers, as lists() checks, so code 17
        // selects position 17.
        QCOMPARE(form->GenreCombo->currentIndex(), 17);
        QCOMPARE(form->GenreCombo->currentText(), QStringLiteral("ロック"));
    }

    void openID3v1ValuesOutsideTheLists()
    {
        // A genre is picked first, so that -1 afterwards is the work of the opened file and not
        // the state the window starts in.
        form->GenreCombo->setCurrentIndex(3);
        // Genre 255, and a year of five digits that must show whole.
        OpenFile(Write("g.mp3", Trailer("", "", "", Ascii("1E4 "), Ascii("x"), 255)));
        QCOMPARE(form->GenreCombo->currentIndex(), -1);
        // The year is read as a number with an exponent: "1E4 " is 1 times 10 to the 4th, 10000.
        // Typing into this box stops at four characters, a limit that must not cut a value set
        // from a file.
        QCOMPARE(form->YearText->text(), QStringLiteral("10000"));
        OpenFile(Write("empty-year.mp3", Trailer("", "", "", {}, {}, 17)));
        // A year field with no digits counts as 0 and is shown as such, not as an empty box.
        QCOMPARE(form->YearText->text(), QStringLiteral("0"));
        QCOMPARE(form->GenreCombo->currentText(), QStringLiteral("ロック"));
    }

    void openID3v23FromARealTool()
    {
        // Opening a file leaves this box alone, so typed text has to survive; the check is further
        // down among the other boxes.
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
        // The genre frame is shown as stored, code in brackets, and is not turned into the list's
        // name for 17.
        QCOMPARE(form->GenreText->text(), QStringLiteral("(17)"));
        QCOMPARE(form->CommentText2->text(), QStringLiteral("説明"));
        QCOMPARE(form->CommentText3->toPlainText(), QStringLiteral("コメントです"));
        QVERIFY(!form->UnsynchronisationCheck->isChecked());
    }

    void openID3v22EmptiesTheBoxes()
    {
        // Old values are put in first, so that the empty title and the 0 below can be told from
        // boxes that were simply not touched.
        form->TitleText2->setText(QStringLiteral("old"));
        form->YearText2->setText(QStringLiteral("1234"));
        // An ID3v2.2 frame has a three-letter name and a three-byte size. Here the size is 5: one
        // encoding byte, 00, and the four letters of "Song". Twenty zero bytes of padding follow.
        OpenFile(Write("v22.mp3", Tag(2, 0, Ascii("TT2") + Hex("00 00 05 00") + Ascii("Song") + Bytes(20))));
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v2.2"));
        QVERIFY(!form->ID3v2Frame->isHidden());
        // The file does hold a title, yet for this version the boxes are emptied and the numbers
        // set to 0; the frame's text is not shown.
        QVERIFY(form->TitleText2->text().isEmpty());
        QCOMPARE(form->TrackText2->text(), QStringLiteral("0"));
        QCOMPARE(form->YearText2->text(), QStringLiteral("0"));
    }

    void openMajorVersion4FillsHiddenBoxes()
    {
        OpenFile(Write("v24.mp3", Tag(4, 0, TextFrame("TIT2", "Four"))));
        // Version 4 lands on position 4, which is the no-tag entry, so both panels are hidden
        // although the title has been put in its box.
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("タグなし"));
        QVERIFY(form->ID3v1Frame->isHidden());
        QVERIFY(form->ID3v2Frame->isHidden());
        QCOMPARE(form->TitleText2->text(), QStringLiteral("Four"));
        // Picking ID3v2.3 by hand brings the hidden panel, and the title read before, into view.
        form->VersionCombo->setCurrentIndex(3);
        QVERIFY(!form->ID3v2Frame->isHidden());

        // Version 5 has no place in the list: nothing is selected.
        OpenFile(Write("v25.mp3", Tag(5, 0, TextFrame("TIT2", "Five"))));
        QCOMPARE(form->VersionCombo->currentIndex(), -1);
        QCOMPARE(form->TitleText2->text(), QStringLiteral("Five"));
        // Position -1 changes no panel, so the one picked by hand for the previous file is still
        // shown.
        QVERIFY(!form->ID3v2Frame->isHidden());
    }

    void openBothTagsTakesTheID3v2BranchOnly()
    {
        // Filled in beforehand: the text surviving shows that the file's ID3v1 trailer was not
        // copied into the ID3v1 boxes.
        form->TitleText->setText(QStringLiteral("untouched"));
        OpenFile(Fixture("ffmpeg-v23-v1.mp3"));
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v2.3"));
        QCOMPARE(form->TitleText2->text(), QStringLiteral("夜明けのうた"));
        QCOMPARE(form->TitleText->text(), QStringLiteral("untouched"));
    }

    void openNoTagShowsNoPanelButKeepsTheBoxes_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Long enough to hold an ID3v1 trailer of 128 bytes, but without its mark. The next row,
        // at 16 bytes, is shorter than such a trailer.
        QTest::newRow("audio without a tag") << QByteArray(500, 0x55);
        QTest::newRow("a text file dropped by mistake") << QByteArray("just some notes\n");
    }

    void openNoTagShowsNoPanelButKeepsTheBoxes()
    {
        QFETCH(QByteArray, content);
        // Fills the ID3v1 boxes with values that the second, tagless file must leave in place.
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
        QVERIFY(!form->ID3v1Frame->isHidden());
        QCOMPARE(form->TitleText->text(), QStringLiteral("Earlier"));
        QCOMPARE(form->YearText->text(), QStringLiteral("2000"));
        QCOMPARE(form->GenreCombo->currentIndex(), 8);
    }

    // Each kind of tag fills its own set of boxes. Going back to position 0 after an ID3v2 file
    // shows what the earlier ID3v1 file put there.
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
        OpenFile(QString());
        // Two calls prove that the second command did reach the dialog, so the unchanged window is
        // the result of the cancel and not of a command that did nothing.
        QCOMPARE(dialog->opens, 2);
        QCOMPARE(Snapshot(*form), before);
    }

    void aReaderFailureIsReportedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("track overflow") << "track" << QStringLiteral("範囲外");
        QTest::newRow("year overflow") << "year" << QStringLiteral("範囲外");
        QTest::newRow("unreadable") << "fifo" << QStringLiteral("読み込めません");
    }

    void aReaderFailureIsReportedAndChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        // A good file is opened first, so the window holds values that a half-finished failure
        // would disturb, its file name among them.
        OpenFile(Fixture("mutagen-v23.mp3"));
        const QStringList before = Snapshot(*form);
        QString path;
        // The good title comes before the bad track number. If values went to the window while the
        // file was still being read, "new" would show up in the snapshot.
        if (kind == "track") path = Write("t.mp3", Tag(3, 0, TextFrame("TIT2", "new") + TextFrame("TRCK", "70000")));
        // Fits the four bytes of the year field, yet means 4 times 10 to the 99th, far beyond what
        // an integer holds.
        if (kind == "year") path = Write("y.mp3", Trailer("new", "", "", Ascii("4E99"), {}, 0));
        if (kind == "fifo") {
            path = PathOf(folder->Path() / "fifo");
            // Opening a FIFO for reading normally waits for a writer, and here there is none. The
            // open must report a failure; if it waited, the test would hang.
            QVERIFY(::mkfifo((folder->Path() / "fifo").c_str(), 0600) == 0);
        }
        // Has to exist before OpenFile: the message box blocks inside that call until the catcher
        // closes it.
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
        // Shows that the command got as far as asking for a name, so the missing file is not due
        // to a command that never ran.
        QCOMPARE(dialog->saves, 1);
        QVERIFY(!std::filesystem::exists(target));
        QCOMPARE(Snapshot(*form), before);
    }

    void saveAsAsksNothingAboutAnExistingName()
    {
        // Constructed without a dialog, the window uses the toolkit's own, which is where a
        // question about overwriting would come from.
        MainForm real;
        real.show();
        // AnswerFileDialog waits for the keyboard focus, which a widget gets in an active window;
        // without this the name might not be typed.
        QVERIFY(QTest::qWaitForWindowActive(&real));
        const Bytes content = Trailer("Kept", "", "", {}, {}, 0);
        const auto existing = folder->Write("existing.mp3", content);
        const QStringList before = Snapshot(real);
        bool typed = false;
        MessageCatcher question;  // answers a question, if one came, as はい would
        AnswerFileDialog(PathOf(existing), &typed);
        real.FileSaveAs->trigger();
        // Guards the checks below: had the name not been typed, the dialog would have been
        // cancelled and the absence of a question would mean nothing.
        QVERIFY(typed);
        QCOMPARE(question.text, QString());
        // The dialog is a child of the window and stays alive, hidden, after it closes.
        QVERIFY(real.findChild<QFileDialog*>()->isHidden());
        std::ifstream stored(existing, std::ios::binary);
        // Compares the whole file byte for byte, so both a rewrite and a truncation would be
        // noticed.
        QVERIFY(Bytes(std::istreambuf_iterator<char>(stored), {}) == content);
        QCOMPARE(Snapshot(real), before);
    }

    // Run on its own by the whole-session test, with fresh, empty home and
    // XDG folders that it checks afterwards; here it runs as any other.
    void aWholeSessionWithTheToolkitDialog()
    {
        // Held by pointer, so that the window can be destroyed inside the test, at the end of the
        // session, while the application is still running.
        auto real = std::make_unique<MainForm>();
        real->show();
        QVERIFY(QTest::qWaitForWindowActive(real.get()));
        // The label is compared with the typed text, so a path without links or dot segments is
        // used.
        const QString v23 = QFileInfo(Fixture("mutagen-v23.mp3")).canonicalFilePath();

        AnswerFileDialog(v23);
        real->Open->trigger();
        QCOMPARE(real->FileNameText->text(), v23);
        // An empty name makes the helper cancel the dialog.
        AnswerFileDialog({});
        real->FileSaveAs->trigger();
        AnswerFileDialog(PathOf(folder->Path() / "saved.mp3"));
        real->FileSaveAs->trigger();
        QVERIFY(!std::filesystem::exists(folder->Path() / "saved.mp3"));
        QVERIFY(DragAndDrop(real.get(), *UriList({FileUri(Fixture("mutagen-v1.mp3"))})));
        QCOMPARE(real->VersionCombo->currentText(), QStringLiteral("ID3v1.1"));
        {
            // The two helpers work one after the other: the queued answer fills in the file
            // dialog, then the catcher closes the message box that the unreadable year brings up.
            // The block ends the catcher before the session goes on.
            MessageCatcher catcher;
            AnswerFileDialog(Write("y.mp3", Trailer("", "", "", Ascii("4E99"), {}, 0)));
            real->Open->trigger();
            QVERIFY(!catcher.text.isEmpty());
        }
        real->Quit->trigger();
        real.reset();  // the dialog goes with the window
    }

    void inertMenuItemsDoNothing()
    {
        OpenFile(Fixture("mutagen-v1.mp3"));
        const QStringList before = Snapshot(*form);
        for (QAction* item : {form->FileSave, form->Cut, form->Copy, form->Paste}) item->trigger();
        QCOMPARE(Snapshot(*form), before);
        // The single count is the OpenFile at the start, so none of the four items asked for a
        // file name.
        QCOMPARE(dialog->opens + dialog->saves, 1);
    }

    void theToolkitDialogIsBuiltOnFirstUseAndLeavesNothingOpen()
    {
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        // The dialog is created by the first command that needs it; a window that is merely shown
        // has none.
        QVERIFY(real.findChildren<QFileDialog*>().isEmpty());

        // As a user would: type the whole path into the name field, Return.
        const QString path = QFileInfo(Fixture("mutagen-v1.mp3")).canonicalFilePath();
        bool typed = false;
        // Whether the name field's completion list ever showed: the case
        // that leaves something behind.
        PopupWatcher listWatcher;
        // Does by hand what AnswerFileDialog does, because it has to wait for the completion list
        // between typing and Return. Capturing by reference is sound here, as Open->trigger() does
        // not return before the dialog closes.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (shown == nullptr) return;
            auto* nameField = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (nameField == nullptr || !QTest::qWaitFor([&] { return QApplication::focusWidget() == nameField; })) {
                shown->reject();
                return;
            }
            QTest::keyClicks(nameField, path);
            typed = true;
            // Waits up to two seconds and does not check here: a failing QVERIFY would leave just
            // the lambda, with the dialog still open.
            static_cast<void>(QTest::qWaitFor([&] { return listWatcher.seen; }, 2000));  // checked below
            QTest::keyClick(nameField, Qt::Key_Return);
        });
        real.Open->trigger();
        QVERIFY(typed);
        QVERIFY(listWatcher.seen);
        QCOMPARE(real.FileNameText->text(), path);
        QCOMPARE(real.TitleText->text(), QStringLiteral("夜明けのうた"));
        // Lets pending close and hide events run before the windows are counted.
        QApplication::processEvents();
        for (const QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(window == &real || !window->isVisible(), qPrintable(window->metaObject()->className()));
        // The keyboard is back in the window, and Tab moves through it.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        QCOMPARE(focused->window(), &real);
        // Sent to the native window and not to a widget, so the key takes the usual route to
        // whatever has the focus.
        QTest::keyClick(real.windowHandle(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != focused);
        QCOMPARE(QApplication::focusWidget()->window(), &real);

        // The same one dialog serves the next command.
        QTimer::singleShot(0, [] {
            // Closing the dialog counts as a cancel, which is enough to bring it up a second time.
            if (QWidget* shown = QApplication::activeModalWidget()) shown->close();
        });
        real.FileSaveAs->trigger();
        QCOMPARE(real.findChildren<QFileDialog*>().size(), 1);
    }

    void aDroppedFileOpensAsOpenWould_data()
    {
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
        // A scrolling text box receives drops on its viewport, not on the frame around it.
        if (auto* text = qobject_cast<QPlainTextEdit*>(onto)) onto = text->viewport();
        const QString path = Fixture("mutagen-v1.mp3");
        QVERIFY(DragAndDrop(onto, *UriList({FileUri(path)})));
        QCOMPARE(form->FileNameText->text(), path);
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v1.1"));
        QCOMPARE(form->TitleText->text(), QStringLiteral("夜明けのうた"));  // not the path pasted
        QVERIFY(form->CommentText3->toPlainText().isEmpty());
        // The drop takes the file straight to the window, with no dialog in between.
        QCOMPARE(dialog->opens, 0);
    }

    void dropsOtherThanOneLocalFileAreRefused_data()
    {
        QTest::addColumn<QByteArrayList>("uris");
        const QByteArray file = FileUri(Fixture("mutagen-v1.mp3"));
        QTest::newRow("several files") << QByteArrayList{file, FileUri(Fixture("mutagen-v23.mp3"))};
        // Local and present, but a folder, so a check that the path exists would not be enough to
        // refuse it.
        QTest::newRow("a folder") << QByteArrayList{FileUri(QString::fromUtf8(SONABEL_FIXTURES))};
        QTest::newRow("a web address") << QByteArrayList{QByteArray("https://example.org/song.mp3")};
        QTest::newRow("another machine's file") << QByteArrayList{QByteArray("file://elsewhere.example/song.mp3")};
    }

    void dropsOtherThanOneLocalFileAreRefused()
    {
        QFETCH(QByteArrayList, uris);
        OpenFile(Fixture("mutagen-v23.mp3"));
        const QStringList before = Snapshot(*form);
        // A text box accepts dropped text by itself, and the drag carries text too. Trying one box
        // shows that the refusal holds there as well, with no path pasted in.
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
        // Encodes the raw bytes and spares the slashes. The folder name goes in as UTF-8 and the
        // file name as Shift-JIS, both in one URI.
        const QByteArray uri = "file://" + QByteArray::fromStdString((music / name).string()).toPercentEncoding("/");
        QVERIFY(DragAndDrop(form.get(), *UriList({uri})));
        QCOMPARE(form->FileNameText->text(), PathOf(folder->Path()) + QStringLiteral("/音楽/テスト.mp3"));
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v2.3"));
        QCOMPARE(form->TitleText2->text(), QStringLiteral("ロック・ソング"));
    }

    void aUriListNamesOneLocalPath_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("path");  // empty: none
        // A list without a usable path gives no value; the test turns that into an empty array, so
        // empty means a refusal in this table.
        const QByteArray none;
        QTest::newRow("plain") << QByteArray("file:///t/a.mp3\r\n") << QByteArray("/t/a.mp3");
        QTest::newRow("no line end") << QByteArray("file:///t/a.mp3") << QByteArray("/t/a.mp3");
        QTest::newRow("localhost") << QByteArray("file://localhost/t/a.mp3") << QByteArray("/t/a.mp3");
        QTest::newRow("one slash") << QByteArray("file:/t/a.mp3") << QByteArray("/t/a.mp3");
        QTest::newRow("upper-case scheme") << QByteArray("FILE:///t/a.mp3") << QByteArray("/t/a.mp3");
        QTest::newRow("comment lines") << QByteArray("# from a file manager\r\nfile:///t/a.mp3\r\n")
                                      << QByteArray("/t/a.mp3");
        QTest::newRow("percent-encoded") << QByteArray("file:///t/%E9%9F%B3%20a.mp3") << QByteArray("/t/音 a.mp3");
        // The result is the path's raw bytes, not text: %83%65 comes back as those two bytes,
        // ready to name the file on disk.
        QTest::newRow("raw Shift-JIS") << QByteArray("file:///t/%83%65.mp3") << QByteArray("/t/\x83\x65.mp3");
        QTest::newRow("fragment") << QByteArray("file:///t/a.mp3#t=10") << QByteArray("/t/a.mp3");
        QTest::newRow("query") << QByteArray("file:///t/a.mp3?x=1") << QByteArray("/t/a.mp3");
        // Together with the two rows above this fixes the order of work: the URI is cut at a bare
        // # or ? first and decoded afterwards. Decoding first would turn %23 into # and cut the
        // name short.
        QTest::newRow("escaped # and ?") << QByteArray("file:///t/a%23b%3F.mp3") << QByteArray("/t/a#b?.mp3");
        QTest::newRow("two files") << QByteArray("file:///t/a.mp3\r\nfile:///t/b.mp3\r\n") << none;
        QTest::newRow("nothing") << QByteArray("\r\n# only a comment\r\n") << none;
        QTest::newRow("web address") << QByteArray("https://example.org/a.mp3") << none;
        QTest::newRow("another host") << QByteArray("file://elsewhere.example/t/a.mp3") << none;
        QTest::newRow("host without path") << QByteArray("file://localhost") << none;
        QTest::newRow("relative") << QByteArray("file:a.mp3") << none;
        // Decoded, this byte would end the path early for the system's file calls, which would
        // then look for /t/a.
        QTest::newRow("a zero byte") << QByteArray("file:///t/a%00.mp3") << none;
        // Linux limits a path to 4096 bytes, so 5000 cannot name a file there.
        QTest::newRow("longer than any path") << "file:///" + QByteArray(5000, 'a') << none;
        // 1 << 20 is 1,048,576 bytes in a single line.
        QTest::newRow("a 1 MB line") << "file:///" + QByteArray(1 << 20, 'a') << none;
    }

    void aUriListNamesOneLocalPath()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, path);
        const std::optional<QByteArray> found = SingleLocalPath(list);
        QCOMPARE(found.value_or(QByteArray()), path);
    }

    void aPathIsReadableNameByName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8") << QByteArray("/home/u/音楽/a.mp3") << QStringLiteral("/home/u/音楽/a.mp3");
        QTest::newRow("Shift-JIS") << QByteArray("/t/\x83\x65\x83\x58\x83\x67.mp3") << QStringLiteral("/t/テスト.mp3");
        // The two encodings meet in one path. Decoding it as a whole would garble one of them, so
        // each name between slashes is decoded on its own.
        QTest::newRow("both, name by name")
            << QByteArray("/home/u/音楽/\x83\x65\x83\x58\x83\x67.mp3") << QStringLiteral("/home/u/音楽/テスト.mp3");
    }

    void aPathIsReadableNameByName()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(ReadableName(bytes), shown);
    }

    void dropsOfWhatIsNoRegularFileAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        // Each text serves both as the row's name and as the kind that the test switches on, so a
        // change here has to be made there too.
        for (const char* kind : {"a FIFO", "a device", "a missing file", "a 100,000-byte path"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void dropsOfWhatIsNoRegularFileAreRefused()
    {
        QFETCH(QString, kind);
        QByteArray uri;
        if (kind == "a FIFO") {
            QVERIFY(::mkfifo((folder->Path() / "fifo").c_str(), 0600) == 0);
            uri = FileUri(PathOf(folder->Path() / "fifo"));
        }
        // Exists and can be read, but is a device and not a regular file.
        if (kind == "a device") uri = "file:///dev/null";
        if (kind == "a missing file") uri = FileUri(PathOf(folder->Path() / "missing.mp3"));
        if (kind == "a 100,000-byte path") uri = "file:///" + QByteArray(100'000, 'a');
        OpenFile(Fixture("mutagen-v23.mp3"));
        const QStringList before = Snapshot(*form);
        // The refusal comes when the drag enters, so no drop is sent. Looking into the FIFO by
        // reading it could block for want of a writer.
        QVERIFY(!DragAndDrop(form.get(), *UriList({uri})));
        QCOMPARE(Snapshot(*form), before);
    }

    void aDropIsOnlyEverACopy()
    {
        const auto data = UriList({FileUri(Fixture("mutagen-v1.mp3"))});
        const QPoint at(form->width() / 2, form->height() / 2);
        // Shift asks for a move wherever the source allows one.
        const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, both, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        // Checks the premise: with Shift held and both actions on offer, the toolkit really
        // proposes a move. Otherwise the copy below would prove nothing.
        QCOMPARE(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(form.get(), &enter);
        QVERIFY(enter.isAccepted());
        // The answer matters to the source: a file manager told that its file was moved may delete
        // the original.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(at, both, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(form.get(), &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, both, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(form.get(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QApplication::processEvents();
        QCOMPARE(form->VersionCombo->currentText(), QStringLiteral("ID3v1.1"));

        // A source that only moves is refused.
        QDragEnterEvent moveOnly(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // The source offers no copy, and the window does not settle for a move, so the drag is
        // refused on entry.
        QApplication::sendEvent(form.get(), &moveOnly);
        QVERIFY(!moveOnly.isAccepted());
    }

    void aDragIsDecidedWhenItEnters()
    {
        const QPoint at(form->width() / 2, form->height() / 2);
        // Sends 200 moves, shifted by 0 to 6 pixels, and counts the accepted ones. Only 200 or 0
        // fits a decision made once; anything between would mean that it changed along the way.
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
        // With the file gone, a window that checked it again on a move would now refuse.
        std::filesystem::remove(path);
        QCOMPARE(moveMany(*welcome), 200);
        // Ends the first drag, so the decision kept for it does not reach into the second.
        QDragLeaveEvent leave;
        QApplication::sendEvent(form.get(), &leave);

        // Refused when it entered; the file showing up later changes nothing.
        const auto refused = UriList({FileUri(PathOf(path))});
        QDragEnterEvent again(at, Qt::CopyAction, refused.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &again);
        QVERIFY(!again.isAccepted());
        folder->Write("brief.mp3", Trailer("", "", "", {}, {}, 0));
        QCOMPARE(moveMany(*refused), 0);
    }

    void aDroppedFileThatFailsIsReportedAndChangesNothing()
    {
        OpenFile(Fixture("mutagen-v23.mp3"));
        const QStringList before = Snapshot(*form);
        const QString path = Write("y.mp3", Trailer("new", "", "", Ascii("4E99"), {}, 0));
        MessageCatcher catcher;
        // The drop itself counts as accepted, since the file is opened after it. The message box
        // comes up while DragAndDrop processes events, so the catcher has to be in place before.
        QVERIFY(DragAndDrop(form.get(), *UriList({FileUri(path)})));
        QVERIFY2(catcher.text.contains(path), qPrintable(catcher.text));
        QCOMPARE(Snapshot(*form), before);
    }

    void controlsHaveNamesAScreenReaderSpeaks()
    {
        // Pairs a control with the name and role expected of it. Spoken names have their padding
        // folded: the five wide spaces in Label14's text become one plain space here.
        const struct {
            QObject* control;
            QString name;
            QAccessible::Role role;
        } expected[] = {
            {form->VersionCombo, QStringLiteral("バージョン"), QAccessible::ComboBox},
            {form->TitleText, QStringLiteral("タイトル"), QAccessible::EditableText},
            {form->TrackText, QStringLiteral("トラック"), QAccessible::EditableText},
            {form->GenreCombo, QStringLiteral("ジャンル"), QAccessible::ComboBox},
            {form->PerformerText, QStringLiteral("主なアーティストソリスト"), QAccessible::EditableText},
            {form->BandText, QStringLiteral("バンド オーケストラ"), QAccessible::EditableText},
            {form->Label14, QStringLiteral("バンド オーケストラ"), QAccessible::StaticText},
            {form->TrackText3, QStringLiteral("トラック数"), QAccessible::EditableText},
            {form->CommentText2, QStringLiteral("コメントの説明"), QAccessible::EditableText},
            {form->CommentText3, QStringLiteral("コメント"), QAccessible::EditableText},
            {form->OptionLatin, QStringLiteral("Latin1(ISO8859-1)"), QAccessible::RadioButton},
            {form->CompressCheck, QStringLiteral("フレームの圧縮"), QAccessible::CheckBox},
            {form->FileNameText, QString(), QAccessible::StaticText},  // no file yet
        };
        // A label tied to a box is spoken in place of the box's own name.
        for (QWidget* box : {static_cast<QWidget*>(form->CommentText2), static_cast<QWidget*>(form->CommentText3)})
            QVERIFY(QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label).isEmpty());
        for (const auto& [control, name, role] : expected) {
            QCOMPARE(SpokenName(control), name);
            QCOMPARE(QAccessible::queryAccessibleInterface(control)->role(), role);
        }
        // No box, list or button goes unnamed, and no name holds padding.
        QList<QWidget*> controls;
        for (QWidget* widget : form->centralWidget()->findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
                || qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractButton*>(widget))
                controls << widget;
        // 19 line edits, the comment box, 2 lists and 4 buttons. Adding a control of these kinds
        // to the window means raising this number.
        QCOMPARE(controls.size(), 26);
        for (QWidget* control : controls) {
            const QString name = SpokenName(control);
            // simplified() trims both ends and folds runs of white space, so a name equal to its
            // simplified form holds no padding.
            QVERIFY2(!name.isEmpty() && name == name.simplified(), qPrintable(control->objectName() + ": " + name));
        }
        // The opened file's path is the file label's text, and spoken as it.
        const QString path = Fixture("mutagen-v1.mp3");
        OpenFile(path);
        QCOMPARE(SpokenName(form->FileNameText), path);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->FileNameText)->text(QAccessible::Description), path);
    }

    void aListsItemReachesAScreenReader()
    {
        // What Orca reads of a list: its text when it takes the focus, and
        // the item picked as a focused child of its own.
        form->show();
        // The focused state of an item depends on the keyboard focus, which needs an active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        for (QComboBox* list : {form->VersionCombo, form->GenreCombo}) {
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(list);
            QVERIFY(spoken->textInterface() != nullptr);
            // The items are direct children of the list, one for each entry, without a popup layer
            // between them.
            QCOMPARE(spoken->childCount(), list->count());
            QCOMPARE(spoken->child(list->count() - 1)->text(QAccessible::Name), list->itemText(list->count() - 1));
        }
        form->VersionCombo->setFocus();
        QAccessibleInterface* version = QAccessible::queryAccessibleInterface(form->VersionCombo);
        // Reads the text afresh on each call, so the same lambda serves before and after the key
        // press.
        const auto spokenText = [&] { return version->textInterface()->text(0, version->textInterface()->characterCount()); };
        QCOMPARE(spokenText(), QStringLiteral("タグなし"));
        // One step up from the no-tag entry at position 4 gives position 3. It also brings up the
        // ID3v2 panel, without which TitleText2 could not take the focus further down.
        QTest::keyClick(form->windowHandle(), Qt::Key_Up);
        QCOMPARE(form->VersionCombo->currentIndex(), 3);
        QCOMPARE(spokenText(), QStringLiteral("ID3v2.3"));
        QAccessibleInterface* picked = version->child(3);
        QCOMPARE(picked->text(QAccessible::Name), QStringLiteral("ID3v2.3"));
        QCOMPARE(picked->role(), QAccessible::ListItem);
        QCOMPARE(picked->parent(), version);
        QCOMPARE(version->indexOfChild(picked), 3);
        QVERIFY(picked->state().selected && picked->state().focused);
        QVERIFY(!version->child(4)->state().selected && !version->child(4)->state().focused);
        form->TitleText2->setFocus();  // the focus elsewhere, the item is only selected
        QVERIFY(picked->state().selected && !picked->state().focused);
    }

    void aLongPathKeepsTheFileNameInView()
    {
        const QString name = QStringLiteral("最後の曲.mp3");
        // 7 + 80 + 1 + 8 = 96 characters, far more than a label 265 pixels wide can show.
        const QString path = QStringLiteral("/music/") + QString(80, u'd') + u'/' + name;
        form->FileNameText->ShowPath(path);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->FileNameText->geometry(), QRect(80, 8, 265, 17));  // its place and size kept
        QCOMPARE(form->FileNameText->text(), path);
        QCOMPARE(form->FileNameText->toolTip(), path);
        // What it draws is what the left-cut path draws.
        const QString shown = form->FileNameText->fontMetrics().elidedText(path, Qt::ElideLeft,
                                                                           form->FileNameText->contentsRect().width());
        QVERIFY(shown.endsWith(name) && shown.size() < path.size());
        // A second label of the same class, given the text already cut. It has no parent to
        // inherit from, so font, palette and size must be copied or the two pictures would differ
        // for other reasons.
        FileNameLabel reference;
        reference.setFont(form->FileNameText->font());
        reference.setPalette(form->FileNameText->palette());
        reference.resize(form->FileNameText->size());
        reference.setText(shown);
        // Both pictures are brought to one pixel format, so the comparison is about colours and
        // not about how they are stored.
        const auto drawing = [](QWidget& label) { return label.grab().toImage().convertToFormat(QImage::Format_RGB32); };
        QCOMPARE(drawing(*form->FileNameText), drawing(reference));
    }

    void theFileNameIsReadableInAnyPalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("the style's own") << QApplication::style()->standardPalette();
        // As Adwaita-Dark sets it: light text everywhere, a light title-bar text.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
        dark.setColor(QPalette::Highlight, QColor(0x21, 0x5d, 0x9c));
        dark.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
        QTest::newRow("dark") << dark;
        // By the WCAG formula black on 808080 reaches about 5.3 and white just under 4, while the
        // theme's own greys stay close to 1. To pass 4.5 the label has to fall back on a colour
        // from outside this palette.
        QPalette pale = dark;  // nothing of the theme's reads on a mid grey
        pale.setColor(QPalette::HighlightedText, QColor(0x80, 0x80, 0x80));
        pale.setColor(QPalette::WindowText, QColor(0x90, 0x90, 0x90));
        pale.setColor(QPalette::Highlight, QColor(0x70, 0x70, 0x70));
        QTest::newRow("mid grey") << pale;
    }

    void theFileNameIsReadableInAnyPalette()
    {
        QFETCH(QPalette, palette);
        form->setPalette(palette);
        form->FileNameText->ShowPath(QStringLiteral("/home/u/音楽/夜明けのうた.mp3"));
        const QImage drawn = form->FileNameText->grab().toImage();
        // The background keeps the title-bar text colour; the text is the
        // colour that contrasts most with it among the pixels drawn.
        const QColor background = drawn.pixelColor(0, 0);
        QCOMPARE(background, palette.color(QPalette::HighlightedText));
        // 1 is the ratio of a colour to itself, the lowest there is.
        double contrast = 1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                contrast = std::max(contrast, ContrastRatio(drawn.pixelColor(x, y), background));
        // 4.5 to 1 is the WCAG minimum for text of normal size.
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    void quitClosesTheWindow()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->Quit->trigger();
        QVERIFY(!form->isVisible());
    }

    void menus()
    {
        // Writes each item as "text|shortcut". A separator becomes "-|", and an item without a
        // shortcut ends in the bar. PortableText keeps the key names the same in any language.
        const auto captions = [](QMenu* menu) {
            QStringList list;
            for (const QAction* item : menu->actions())
                list << (item->isSeparator() ? QStringLiteral("-") : item->text()) + u'|'
                            + item->shortcut().toString(QKeySequence::PortableText);
            return list;
        };
        QCOMPARE(form->menuBar()->actions().size(), 2);
        QCOMPARE(form->File->title(), QStringLiteral("ファイル"));
        // The parentheses keep the macro from taking the commas inside the braces for its own.
        QCOMPARE(captions(form->File), (QStringList{"開く...|Ctrl+O", "-|", "保存|Ctrl+S", "名前をつけて保存...|", "-|",
                                                    "終了|Ctrl+Q"}));
        QCOMPARE(form->Edit->title(), QStringLiteral("編集"));
        QCOMPARE(captions(form->Edit), (QStringList{"切り取り|Ctrl+X", "コピー|Ctrl+C", "貼り付け|Ctrl+V"}));
        QCOMPARE(form->Line1->objectName(), QStringLiteral("Line1"));
        QVERIFY(form->Line2->isSeparator());
    }

    void f10OpensTheFirstMenu()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->windowHandle(), Qt::Key_F10);
        // The menu is opened by an event, so the test waits for it instead of checking at once.
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == form->File; }));
        // Closes the popup, which would otherwise still hold the keyboard when the test ends.
        QTest::keyClick(form->File, Qt::Key_Escape);
    }

    void lists()
    {
        QCOMPARE(form->VersionCombo->count(), 5);
        const QStringList versions{"ID3v1", "ID3v1.1", "ID3v2.2", "ID3v2.3", "タグなし"};
        // The stored code matches the position except for the last entry, which sits at position 4
        // and carries 9. Code that reads the data and code that reads the index must not be mixed
        // up.
        const int codes[] = {0, 1, 2, 3, 9};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(form->VersionCombo->itemText(i), versions[i]);
            QCOMPARE(form->VersionCombo->itemData(i).toInt(), codes[i]);
        }
        QCOMPARE(form->GenreCombo->count(), 126);
        for (int i = 0; i < 126; ++i) QCOMPARE(form->GenreCombo->itemData(i).toInt(), i);
        const std::pair<int, const char16_t*> names[] = {
            {0, u"ブルース"},      {17, u"ロック"},         {29, u"ジャズ\uFF0Bファンク"}, {51, u"テクノ\uFF0Dインダストリアル"},
            {60, u"トップ\uFF14\uFF10"}, {62, u"ポップ\uFF0Fファンク"}, {69, u"ショートゥ\uFF0Dン"}, {85, u"\u3079ボブ"},
            {108, u"首相"},        {109, u"ポルノグル\uFF0Dヴ"}, {125, u"ダンスホール"},
        };
        for (const auto& [position, name] : names) QCOMPARE(form->GenreCombo->itemText(position), QString::fromUtf16(name));
        QCOMPARE(form->GenreCombo->itemText(46).size(), 13);
        QVERIFY(!form->GenreCombo->isEditable());
        QVERIFY(!form->VersionCombo->isEditable());
    }

    void layout()
    {
        QCOMPARE(form->centralWidget()->size(), QSize(375, 506));
        QCOMPARE(form->ID3v1Frame->geometry(), QRect(16, 56, 345, 169));
        // Both panels start at the same corner and take turns there. The taller one ends at 56 +
        // 441 = 497, inside the area's height of 506.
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
        // The size is fixed, so a request for 200 pixels more each way has no effect.
        form->resize(size + QSize(200, 200));
        QCOMPARE(form->size(), size);
        QCOMPARE(form->ID3v2Frame->geometry(), QRect(16, 56, 345, 441));
    }

    // The object names are more than labels: the drop tests look up their targets by them and
    // focusOrder compares them. The lookup is case-sensitive, so "Conductortext" has to stay as
    // spelled.
    void everyControlHasItsName()
    {
        const char* names[] = {"Label9", "FileNameText", "Label1", "VersionCombo", "ID3v1Frame", "ID3v2Frame",
                               "Label3", "TitleText", "Label2", "ArtistText", "Label4", "AlbumText", "Label6",
                               "TrackText", "Label5", "YearText", "Label7", "CommentText", "Label8", "GenreCombo",
                               "Label10", "SeriesText", "Label11", "TitleText2", "Label12", "SubtitleText", "Label13",
                               "PerformerText", "Label14", "BandText", "Label15", "Conductortext", "Label16",
                               "RemixText", "Label17", "AlbumText2", "Label18", "TrackText2", "Line3", "TrackText3",
                               "Label21", "YearText2", "Label19", "GenreText", "Label20", "CommentText2",
                               "CommentText3", "EncodingFrame", "OptionLatin", "OptionUnicode", "CompressCheck",
                               "UnsynchronisationCheck"};
        for (const char* name : names) QVERIFY2(form->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
    }

    void typedInputLimits()
    {
        // ID3v1.1 leaves the track box enabled, so it takes the keys sent to it below.
        form->VersionCombo->setCurrentIndex(1);
        const QString forty(40, u'x');
        for (QLineEdit* box : {form->TitleText, form->ArtistText, form->AlbumText, form->CommentText}) {
            QTest::keyClicks(box, forty);
            // Matches the 30 bytes that ID3v1 gives to these fields.
            QCOMPARE(box->text().size(), 30);
        }
        QTest::keyClicks(form->YearText, QStringLiteral("12345"));
        QCOMPARE(form->YearText->text(), QStringLiteral("1234"));
        QTest::keyClicks(form->TrackText, forty);
        // This box limits neither the length nor the kind of characters typed.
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
        form->VersionCombo->setCurrentIndex(1);
        for (QLineEdit* box : {form->TrackText, form->YearText, form->YearText2})
            QVERIFY2(!box->testAttribute(Qt::WA_InputMethodEnabled), qPrintable(box->objectName()));
        for (QLineEdit* box : {form->TitleText, form->TrackText2, form->GenreText})
            QVERIFY2(box->testAttribute(Qt::WA_InputMethodEnabled), qPrintable(box->objectName()));
    }

    void focusOrder_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("order");
        // The orders start and end at the version list, so a row covers the full circle.
        // ArtistText comes before TitleText here, which differs from the order in the list of
        // names above.
        QTest::newRow("ID3v1.1") << 1
                                 << QStringList{"VersionCombo", "ArtistText",  "TitleText",  "AlbumText",
                                                "YearText",     "TrackText",   "CommentText", "GenreCombo",
                                                "VersionCombo"};
        QTest::newRow("ID3v1 skips the disabled track") << 0
                                 << QStringList{"VersionCombo", "ArtistText", "TitleText", "AlbumText", "YearText",
                                                "CommentText", "GenreCombo", "VersionCombo"};
        // OptionUnicode is absent because Tab stops once at a group of radio buttons, at the
        // checked one. CommentText3 takes several lines of text, yet Tab must move on from it
        // instead of writing a tab character.
        QTest::newRow("ID3v2.3") << 3
                                 << QStringList{"VersionCombo",  "OptionLatin",  "CompressCheck", "SeriesText",
                                                "TitleText2",    "SubtitleText", "PerformerText", "BandText",
                                                "Conductortext", "RemixText",    "AlbumText2",    "TrackText2",
                                                "TrackText3",    "GenreText",    "CommentText3",  "CommentText2",
                                                "YearText2",     "UnsynchronisationCheck", "VersionCombo"};
    }

    void focusOrder()
    {
        QFETCH(int, position);
        QFETCH(QStringList, order);
        form->VersionCombo->setCurrentIndex(position);
        // Tab skips hidden and disabled widgets, so the version is chosen and the window active
        // before the walk begins.
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->VersionCombo->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < order.size(); ++i) {
            // Each key goes to the widget that has the focus at that moment, so one wrong step
            // shows up in the names that follow it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
