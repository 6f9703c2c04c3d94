// Sessions with the toolkit's own file dialog, answered as a user would.
#include "WindowTesting.h"

#include "FileNameLabel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

using namespace testfiles;
using namespace windowtesting;

class FileDialogTest : public WindowTest {
    Q_OBJECT

private slots:
    void saveAsAsksNothingAboutAnExistingName()
    {
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        const Bytes content = Trailer("Kept", "", "", {}, {}, 0);
        const auto existing = folder->Write("existing.mp3", content);
        const QStringList before = Snapshot(real);
        bool typed = false;
        MessageCatcher question;  // answers a question, if one came, as はい would
        AnswerFileDialog(PathOf(existing), &typed);
        real.FileSaveAs->trigger();
        QVERIFY(typed);
        QCOMPARE(question.text, QString());
        QVERIFY(real.findChild<QFileDialog*>()->isHidden());
        std::ifstream stored(existing, std::ios::binary);
        QVERIFY(Bytes(std::istreambuf_iterator<char>(stored), {}) == content);
        QCOMPARE(Snapshot(real), before);
    }

    // Run on its own by the whole-session test, with fresh, empty home and
    // XDG folders that it checks afterwards; here it runs as any other.
    void aWholeSessionWithTheToolkitDialog()
    {
        auto real = std::make_unique<MainForm>();
        real->show();
        QVERIFY(QTest::qWaitForWindowActive(real.get()));
        const QString v23 = QFileInfo(Fixture("mutagen-v23.mp3")).canonicalFilePath();

        AnswerFileDialog(v23);
        real->Open->trigger();
        QCOMPARE(real->FileNameText->text(), v23);
        AnswerFileDialog({});
        real->FileSaveAs->trigger();
        AnswerFileDialog(PathOf(folder->Path() / "saved.mp3"));
        real->FileSaveAs->trigger();
        QVERIFY(!std::filesystem::exists(folder->Path() / "saved.mp3"));
        QVERIFY(DragAndDrop(real.get(), *UriList({FileUri(Fixture("mutagen-v1.mp3"))})));
        QCOMPARE(real->VersionCombo->currentText(), QStringLiteral("ID3v1.1"));
        {
            MessageCatcher catcher;
            AnswerFileDialog(Write("y.mp3", Trailer("", "", "", Ascii("4E99"), {}, 0)));
            real->Open->trigger();
            QVERIFY(!catcher.text.isEmpty());
        }
        real->Quit->trigger();
        real.reset();  // the dialog goes with the window
    }

    // Shown, the dialog follows its folder; built hidden, or kept hidden
    // between commands, it follows none, and the next Open lists what
    // changed meanwhile.
    void theHiddenDialogFollowsNoFolderAndTheNextOpenListsItAgain()
    {
        Write("a.mp3", {});
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        // Prepared, and as if the last Open had ended in the folder.
        QTest::keyPress(&real, Qt::Key_Control);
        QVERIFY(QTest::qWaitFor([&] { return real.findChild<QFileDialog*>() != nullptr; }));
        real.findChild<QFileDialog*>()->setDirectory(PathOf(folder->Path()));
        auto* model = real.findChild<QFileDialog*>()->findChild<QFileSystemModel*>();
        QVERIFY(model != nullptr);
        // The names that the dialog lists.
        const auto listing = [model] {
            QStringList names;
            const QModelIndex folder = model->index(model->rootPath());
            for (int row = 0; row < model->rowCount(folder); ++row)
                names << model->index(row, 0, folder).data().toString();
            names.sort();
            return names;
        };
        const auto names = [](std::initializer_list<const char*> written) {
            QStringList list;
            for (const char* name : written) list << QString::fromLatin1(name);
            return list;
        };
        // Once the folder is listed and the hidden dialog has stopped
        // following it.
        QVERIFY(QTest::qWaitFor([&] { return listing() == names({"a.mp3"}); }));
        QVERIFY(QTest::qWaitFor([&] { return model->testOption(QFileSystemModel::DontWatchForChanges); }));
        Write("b.mp3", {});
        QTest::qWait(1000);
        QCOMPARE(listing(), names({"a.mp3"}));
        // Opens the dialog, waits until it lists `first`, does `meanwhile`
        // and waits until it lists `then`; what it listed last is `seen`.
        QStringList seen;
        const auto open = [&](const QStringList& first, const std::function<void()>& meanwhile,
                              const QStringList& then) {
            QTimer::singleShot(0, [&] {
                static_cast<void>(QTest::qWaitFor([&] { return listing() == first; }, 5000));  // checked below
                meanwhile();
                static_cast<void>(QTest::qWaitFor([&] { return listing() == then; }, 5000));
                seen = listing();
                if (QWidget* shown = QApplication::activeModalWidget()) shown->close();
            });
            real.Open->trigger();
        };
        const auto writeC = [&] { Write("c.mp3", {}); };
        const auto nothing = [] {};
        open(names({"a.mp3", "b.mp3"}), writeC, names({"a.mp3", "b.mp3", "c.mp3"}));
        QCOMPARE(seen, names({"a.mp3", "b.mp3", "c.mp3"}));
        std::filesystem::remove(folder->Path() / "a.mp3");
        Write("d.mp3", {});
        QTest::qWait(1000);
        QCOMPARE(listing(), names({"a.mp3", "b.mp3", "c.mp3"}));
        open(names({"b.mp3", "c.mp3", "d.mp3"}), nothing, names({"b.mp3", "c.mp3", "d.mp3"}));
        QCOMPARE(seen, names({"b.mp3", "c.mp3", "d.mp3"}));
    }

    // Built at the first sign of a command, not before: it would hold back
    // the window's first picture and hold memory that may never be needed.
    void theToolkitDialogIsPreparedWhenACommandLooksNear_data()
    {
        QTest::addColumn<bool>("menu");  // else Ctrl, the first key of Ctrl+O
        QTest::newRow("Ctrl pressed") << false;
        QTest::newRow("a menu shown") << true;
    }

    void theToolkitDialogIsPreparedWhenACommandLooksNear()
    {
        QFETCH(bool, menu);
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        QTest::qWait(200);
        QVERIFY(real.findChildren<QFileDialog*>().isEmpty());
        if (menu) {
            QMenu* file = real.menuBar()->actions().constFirst()->menu();
            file->popup(real.mapToGlobal(QPoint()));
            QVERIFY(QTest::qWaitForWindowExposed(file));
            file->close();
        } else {
            QTest::keyPress(&real, Qt::Key_Control);
            QTest::keyRelease(&real, Qt::Key_Control);
        }
        QVERIFY(QTest::qWaitFor([&] { return real.findChildren<QFileDialog*>().size() == 1; }));
        QVERIFY(real.findChild<QFileDialog*>()->isHidden());
    }

    void theToolkitDialogIsBuiltOnFirstUseAndLeavesNothingOpen()
    {
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        QVERIFY(real.findChildren<QFileDialog*>().isEmpty());

        // As a user would: type the whole path into the name field, Return.
        const QString path = QFileInfo(Fixture("mutagen-v1.mp3")).canonicalFilePath();
        bool typed = false;
        // Whether the name field's completion list ever showed: the case
        // that leaves something behind.
        PopupWatcher listWatcher;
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
            static_cast<void>(QTest::qWaitFor([&] { return listWatcher.seen; }, 2000));  // checked below
            QTest::keyClick(nameField, Qt::Key_Return);
        });
        real.Open->trigger();
        QVERIFY(typed);
        QVERIFY(listWatcher.seen);
        QCOMPARE(real.FileNameText->text(), path);
        QCOMPARE(real.TitleText->text(), QStringLiteral("夜明けのうた"));
        QApplication::processEvents();
        for (const QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(window == &real || !window->isVisible(), qPrintable(window->metaObject()->className()));
        // The keyboard is back in the window, and Tab moves through it.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        QCOMPARE(focused->window(), &real);
        QTest::keyClick(real.windowHandle(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != focused);
        QCOMPARE(QApplication::focusWidget()->window(), &real);

        // The same one dialog serves the next command.
        QTimer::singleShot(0, [] {
            if (QWidget* shown = QApplication::activeModalWidget()) shown->close();
        });
        real.FileSaveAs->trigger();
        QCOMPARE(real.findChildren<QFileDialog*>().size(), 1);
    }
};

QTEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
