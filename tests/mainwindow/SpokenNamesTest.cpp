// What a screen reader is told about the window's controls.
#include "WindowTesting.h"

#include "FileNameLabel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

using namespace testfiles;
using namespace windowtesting;

// Checks the window through Qt's accessibility interfaces, which is where a screen reader gets its
// information. One test compares names and roles with a table, then sweeps the input controls for
// missing or untidy names, and finally opens a file to see its path spoken. The other shows the
// window and follows keyboard focus through a drop-down list, reading the list and its items as
// accessible objects. The second test needs an active window, since focus states depend on it.
class SpokenNamesTest : public WindowTest {
    Q_OBJECT

private slots:
    void controlsHaveNamesAScreenReaderSpeaks()
    {
        // The band box and its label Label14 are both listed, with the same name but different
        // roles, so the two must be kept in step when the wording changes.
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
        // The search goes through all levels below the central widget, so controls inside the
        // group panels are included even while their panel is hidden.
        for (QWidget* widget : form->centralWidget()->findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
                || qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractButton*>(widget))
                controls << widget;
        // The fixed count keeps the loop below from passing on too few controls. Adding or
        // removing a box, list or button means changing this number.
        QCOMPARE(controls.size(), 26);
        for (QWidget* control : controls) {
            const QString name = SpokenName(control);
            // simplified() trims the ends and reduces each run of white space to one space. "バンド
            // オーケストラ" passes, while a name with a line break or two spaces in a row fails.
            QVERIFY2(!name.isEmpty() && name == name.simplified(), qPrintable(control->objectName() + ": " + name));
        }
        // The opened file's path is the file label's text, and spoken as it.
        const QString path = Fixture("mutagen-v1.mp3");
        OpenFile(path);
        // The table above expects an empty name for this label, so the path must have arrived with
        // the open.
        QCOMPARE(SpokenName(form->FileNameText), path);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->FileNameText)->text(QAccessible::Description), path);
    }

    void aListsItemReachesAScreenReader()
    {
        // What Orca reads of a list: its text when it takes the focus, and
        // the item picked as a focused child of its own.
        form->show();
        // Widgets gain keyboard focus only in an active window, so the test waits here and fails
        // if activation does not come in time.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        for (QComboBox* list : {form->VersionCombo, form->GenreCombo}) {
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(list);
            QVERIFY(spoken->textInterface() != nullptr);
            // There is one accessible child per list entry, which is why child(3) below can stand
            // for row 3.
            QCOMPARE(spoken->childCount(), list->count());
            QCOMPARE(spoken->child(list->count() - 1)->text(QAccessible::Name), list->itemText(list->count() - 1));
        }
        form->VersionCombo->setFocus();
        QAccessibleInterface* version = QAccessible::queryAccessibleInterface(form->VersionCombo);
        // Asks for the text again on each call, so the same lambda serves before and after the
        // selection moves.
        const auto spokenText = [&] {
            return version->textInterface()->text(0, version->textInterface()->characterCount());
        };
        QCOMPARE(spokenText(), QStringLiteral("タグなし"));
        // The key is sent to the window and not to the list, so it relies on the setFocus above.
        // Up moves from タグなし, row 4, to row 3.
        QTest::keyClick(form->windowHandle(), Qt::Key_Up);
        QCOMPARE(form->VersionCombo->currentIndex(), 3);
        QCOMPARE(spokenText(), QStringLiteral("ID3v2.3"));
        QAccessibleInterface* picked = version->child(3);
        QCOMPARE(picked->text(QAccessible::Name), QStringLiteral("ID3v2.3"));
        QCOMPARE(picked->role(), QAccessible::ListItem);
        // Parent and index must lead back to the same list and row, so a reader can move between
        // item and list in both directions.
        QCOMPARE(picked->parent(), version);
        QCOMPARE(version->indexOfChild(picked), 3);
        QVERIFY(picked->state().selected && picked->state().focused);
        // Row 4 was the selected item before the key press and must have given up both states.
        QVERIFY(!version->child(4)->state().selected && !version->child(4)->state().focused);
        form->TitleText2->setFocus();  // the focus elsewhere, the item is only selected
        // The item object obtained earlier is asked again, so its state has to follow the current
        // focus and not the moment it was fetched.
        QVERIFY(picked->state().selected && !picked->state().focused);
    }
};

QTEST_MAIN(SpokenNamesTest)
#include "SpokenNamesTest.moc"
