// Which changes of a list move a screen reader's focus to its item, and the
// names captions are told with. The toolkit sends events only while a
// reader's bridge is on, so this runs in a session with the accessibility
// bus (run-session), not offscreen.
#include "FileChooser.h"
#include "WindowTesting.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include <functional>

using namespace windowtesting;

namespace {

// The names of the list items that took the reader's focus, caught on their
// way to the bridge; the items of the popup's own view are the toolkit's.
QStringList focusedItems;

void CatchFocusedItems(QAccessibleEvent* event)
{
    QAccessibleInterface* item = event->accessibleInterface();
    if (event->type() == QAccessible::Focus && item->role() == QAccessible::ListItem
        && item->parent()->role() == QAccessible::ComboBox)
        focusedItems << item->text(QAccessible::Name);
}

void WheelDown(QComboBox* list)
{
    const QPointF at(list->width() / 2, list->height() / 2);
    QWheelEvent wheel(at, list->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
}

void PickBelowInPopup(QComboBox* list)
{
    list->showPopup();
    QVERIFY(QTest::qWaitForWindowExposed(list->view()->window()));
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return !list->view()->isVisible() && list->hasFocus(); }));
}

}  // namespace

class ListPickEventsTest : public WindowTest {
    Q_OBJECT

private slots:
    void onlyAUsersPickMovesTheReadersFocusToTheItem()
    {
        // The bridge comes on once it has reached the accessibility bus.
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }),
                 "no accessibility bridge: run in run-session");
        const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler(CatchFocusedItems);
        const QString opened = Fixture("mutagen-v1.mp3");
        const auto key = [](Qt::Key key) { return [key](QComboBox* list) { QTest::keyClick(list, key); }; };
        // clang-format off
        const struct {
            const char* how;
            QComboBox* MainForm::*list;
            int start;
            std::function<void(QComboBox*)> change;
            QStringList heard;  // the items that take the reader's focus
        } cases[] = {
            {"the Up key",       &MainForm::VersionCombo, 4,  key(Qt::Key_Up),   {"ID3v2.3"}},
            {"the Down key",     &MainForm::GenreCombo,   0,  key(Qt::Key_Down), {"クラシックロック"}},
            {"the wheel",        &MainForm::VersionCombo, 0,  WheelDown,         {"ID3v1.1"}},
            {"the popup",        &MainForm::VersionCombo, 0,  PickBelowInPopup,  {"ID3v1.1"}},
            {"the program",      &MainForm::VersionCombo, 0,  [](QComboBox* list) { list->setCurrentIndex(3); }, {}},
            {"an Open, version", &MainForm::VersionCombo, 4,  [&](QComboBox*) { OpenFile(opened); }, {}},
            {"an Open, genre",   &MainForm::GenreCombo,   -1, [&](QComboBox*) { OpenFile(opened); }, {}},
        };
        // clang-format on
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        for (const auto& [how, member, start, change, heard] : cases) {
            QComboBox* list = form.get()->*member;
            form->VersionCombo->setCurrentIndex(1);  // the genre list shown
            list->setCurrentIndex(start);
            list->setFocus();
            QVERIFY2(QTest::qWaitFor([&] { return list->hasFocus(); }), how);
            const int position = list->currentIndex();
            focusedItems.clear();
            change(list);
            QVERIFY2(list->currentIndex() != position && list->hasFocus(), how);
            QVERIFY2(focusedItems == heard, qPrintable(QString::fromLatin1(how) + ": " + focusedItems.join(u',')));
        }
        QAccessible::installUpdateHandler(bridge);
    }

    void aCaptionIsToldItsNameWithoutItsShortcutMark()
    {
        // A reader keeps the name a caption is told as its text is set, so
        // that name must be the one spoken.
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }),
                 "no accessibility bridge: run in run-session");
        static QStringList told;
        told.clear();
        const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::NameChanged && qobject_cast<QLabel*>(event->object()) != nullptr)
                told << event->accessibleInterface()->text(QAccessible::Name);
        });
        {
            const FileChooser chooser(form.get());
        }
        QAccessible::installUpdateHandler(bridge);
        QVERIFY(told.contains(QStringLiteral("ファイル名(N):")));
        for (const QString& name : told) QVERIFY2(!name.contains(u'&'), qPrintable(name));
    }
};

QTEST_MAIN(ListPickEventsTest)
#include "ListPickEventsTest.moc"
