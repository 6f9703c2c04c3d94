// Sessions with the program's own file dialog, answered as a user would.
#include "WindowTesting.h"

#include "FileNameLabel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

using namespace testfiles;
using namespace windowtesting;

namespace {

// The window's one file dialog, once built.
QDialog* TheDialog(const MainForm& form)
{
    return form.findChild<QDialog*>(QStringLiteral("CommonDialog1"));
}

// The names a list of files shows, in its order.
QStringList Listed(const QTreeView& files)
{
    QStringList names;
    for (int row = 0; row < files.model()->rowCount(); ++row) names << files.model()->index(row, 0).data().toString();
    return names;
}

// Types `text` as a keyboard and input method deliver it, one character
// at a time; QTest's own typing knows ASCII only.
void TypeInto(QWidget* field, const QString& text)
{
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
}

// テスト.mp3 in Shift-JIS bytes, as an old archive unpacks it.
const std::string shiftJISName = "\x83\x65\x83\x58\x83\x67.mp3";

}  // namespace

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
        QVERIFY(TheDialog(real)->isHidden());
        std::ifstream stored(existing, std::ios::binary);
        QVERIFY(Bytes(std::istreambuf_iterator<char>(stored), {}) == content);
        QCOMPARE(Snapshot(real), before);
    }

    // Every file of a folder is listed, whatever its name's encoding, and
    // each opens, typed or picked from the list with the keys.
    void everyFileIsListedAndOpensWhateverItsNamesEncoding_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("picked");  // else typed
        QTest::addColumn<QString>("title");
        QTest::newRow("a plain name, typed") << "plain.mp3" << false << "ロック・ソング";
        QTest::newRow("a UTF-8 name, picked") << "日本語の歌.mp3" << true << "夜明けのうた";
        QTest::newRow("a Shift-JIS name, typed") << "テスト.mp3" << false << "ロック・ソング";
        QTest::newRow("a Shift-JIS name, picked") << "テスト.mp3" << true << "ロック・ソング";
    }

    void everyFileIsListedAndOpensWhateverItsNamesEncoding()
    {
        QFETCH(QString, shown);
        QFETCH(bool, picked);
        QFETCH(QString, title);
        const auto music = folder->Path() / "音楽";
        std::filesystem::create_directories(music / "アルバム");
        std::filesystem::copy_file(SONABEL_FIXTURES "/mutagen-v23.mp3", music / "plain.mp3");
        std::filesystem::copy_file(SONABEL_FIXTURES "/mutagen-v1.mp3", music / "日本語の歌.mp3");
        std::filesystem::copy_file(SONABEL_FIXTURES "/mutagen-v23.mp3", music / shiftJISName);
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        QStringList listed;
        bool columnsWhole = false;
        QTimer::singleShot(0, [&] {
            QDialog* chooser = TheDialog(real);
            auto* nameField = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* files = chooser->findChild<QTreeView*>(QStringLiteral("fileList"));
            TypeInto(nameField, PathOf(music));
            QTest::keyClick(nameField, Qt::Key_Return);
            listed = Listed(*files);
            // Each column as wide as its widest text, at the first size.
            columnsWhole = true;
            for (int column = 0; column < files->model()->columnCount(); ++column)
                columnsWhole = columnsWhole
                               && files->header()->sectionSize(column) >= files->header()->sectionSizeHint(column)
                               && files->header()->sectionSize(column)
                                      >= static_cast<QAbstractItemView*>(files)->sizeHintForColumn(column);
            if (picked) {
                files->setFocus();
                QTest::keyClick(files, Qt::Key_Home);
                while (files->currentIndex().data().toString() != shown
                       && files->currentIndex().row() < listed.size() - 1)
                    QTest::keyClick(files, Qt::Key_Down);
                QTest::keyClick(files, Qt::Key_Return);
            } else {
                TypeInto(nameField, shown);
                QTest::keyClick(nameField, Qt::Key_Return);
            }
            if (TheDialog(real)->isVisible()) TheDialog(real)->close();
        });
        real.Open->trigger();
        QCOMPARE(listed, (QStringList{"アルバム", "plain.mp3", "テスト.mp3", "日本語の歌.mp3"}));
        QVERIFY(columnsWhole);
        QCOMPARE(real.FileNameText->text(), PathOf(music) + u'/' + shown);
        QCOMPARE(real.TitleText->isVisible() ? real.TitleText->text() : real.TitleText2->text(), title);
    }

    // The keys that a keyboard user moves through folders with: Backspace
    // goes up, to the folder left, and Return goes in; Ctrl+H shows hidden
    // files. A typed name of no file is refused, with a message, and the
    // dialog stays.
    void theKeysMoveThroughFolders()
    {
        const auto music = folder->Path() / "音楽";
        std::filesystem::create_directories(music);
        std::filesystem::create_directories(folder->Path() / "a-first");  // listed before the folder left
        Write("音楽/a.mp3", {});
        Write("音楽/.hidden.mp3", {});
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        QStringList seen;
        QString refusal;
        QTimer::singleShot(0, [&] {
            QDialog* chooser = TheDialog(real);
            auto* nameField = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* files = chooser->findChild<QTreeView*>(QStringLiteral("fileList"));
            TypeInto(nameField, PathOf(music));
            QTest::keyClick(nameField, Qt::Key_Return);
            files->setFocus();
            static_cast<void>(QTest::qWaitFor([&] { return files->hasFocus(); }));  // checked by what follows
            QTest::keyClick(files, Qt::Key_Backspace);
            seen << files->currentIndex().data().toString();
            QTest::keyClick(files, Qt::Key_Return);
            seen << files->currentIndex().data().toString();
            QTest::keyClick(files, Qt::Key_H, Qt::ControlModifier);
            seen << Listed(*files).join(u' ');
            {
                MessageCatcher catcher;
                nameField->setFocus();
                QTest::keyClicks(nameField, "none.mp3");
                QTest::keyClick(nameField, Qt::Key_Return);
                refusal = catcher.text;
            }
            seen << QString::number(chooser->isVisible());
            chooser->close();
        });
        real.Open->trigger();
        QCOMPARE(seen, (QStringList{"音楽", "a.mp3", ".hidden.mp3 a.mp3", "1"}));
        QVERIFY2(refusal.contains("none.mp3"), qPrintable(refusal));
        QCOMPARE(real.FileNameText->text(), QString());
    }

    // The places to start from: the home folder, the user's own desktop
    // and music folders where they exist, and the whole file system.
    void thePlacesAreTheUsersOwnFolders()
    {
        const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
        });
        qputenv("HOME", QFile::encodeName(PathOf(folder->Path())));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(PathOf(folder->Path() / "config")));
        std::filesystem::create_directories(folder->Path() / "config");
        std::filesystem::create_directories(folder->Path() / "机の上");
        std::ofstream(folder->Path() / "config" / "user-dirs.dirs")
            << "XDG_DESKTOP_DIR=\"$HOME/机の上\"\nXDG_MUSIC_DIR=\"$HOME/ミュージック\"\n";
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        QStringList places, tips;
        QTimer::singleShot(0, [&] {
            const auto* list = TheDialog(real)->findChild<QListWidget*>(QStringLiteral("placesList"));
            for (int row = 0; row < list->count(); ++row) {
                places << list->item(row)->text();
                tips << list->item(row)->toolTip();
            }
            TheDialog(real)->close();
        });
        real.Open->trigger();
        QCOMPARE(places.mid(0, 3), (QStringList{"ホーム", "デスクトップ", "ファイルシステム"}));
        QCOMPARE(tips.mid(0, 3), (QStringList{PathOf(folder->Path()), PathOf(folder->Path() / "机の上"), "/"}));
    }

    // Run on its own by the whole-session test, with fresh, empty home and
    // XDG folders that it checks afterwards; here it runs as any other.
    void aWholeSessionWithTheFileDialog()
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
        const QString before = QDir::currentPath();
        QDir::setCurrent(PathOf(folder->Path()));  // where the dialog starts
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        // Prepared, and so listing the folder it starts in.
        QTest::keyPress(&real, Qt::Key_Control);
        QDir::setCurrent(before);
        QVERIFY(QTest::qWaitFor([&] { return TheDialog(real) != nullptr; }));
        const auto* files = TheDialog(real)->findChild<QTreeView*>(QStringLiteral("fileList"));
        const auto* watcher = TheDialog(real)->findChild<QFileSystemWatcher*>();
        QVERIFY(files != nullptr && watcher != nullptr);
        // The names that the dialog lists.
        const auto listing = [files] { return Listed(*files); };
        const auto names = [](std::initializer_list<const char*> written) {
            QStringList list;
            for (const char* name : written) list << QString::fromLatin1(name);
            return list;
        };
        QCOMPARE(listing(), names({"a.mp3"}));
        QVERIFY(watcher->directories().isEmpty());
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
        QVERIFY(watcher->directories().isEmpty());
        std::filesystem::remove(folder->Path() / "a.mp3");
        Write("d.mp3", {});
        QTest::qWait(1000);
        QCOMPARE(listing(), names({"a.mp3", "b.mp3", "c.mp3"}));
        open(names({"b.mp3", "c.mp3", "d.mp3"}), nothing, names({"b.mp3", "c.mp3", "d.mp3"}));
        QCOMPARE(seen, names({"b.mp3", "c.mp3", "d.mp3"}));
    }

    // Built at the first sign of a command, not before: it would hold back
    // the window's first picture and hold memory that may never be needed.
    void theDialogIsPreparedWhenACommandLooksNear_data()
    {
        QTest::addColumn<bool>("menu");  // else Ctrl, the first key of Ctrl+O
        QTest::newRow("Ctrl pressed") << false;
        QTest::newRow("a menu shown") << true;
    }

    void theDialogIsPreparedWhenACommandLooksNear()
    {
        QFETCH(bool, menu);
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        QTest::qWait(200);
        QVERIFY(TheDialog(real) == nullptr);
        if (menu) {
            QMenu* file = real.menuBar()->actions().constFirst()->menu();
            file->popup(real.mapToGlobal(QPoint()));
            QVERIFY(QTest::qWaitForWindowExposed(file));
            file->close();
        } else {
            QTest::keyPress(&real, Qt::Key_Control);
            QTest::keyRelease(&real, Qt::Key_Control);
        }
        QVERIFY(QTest::qWaitFor([&] { return TheDialog(real) != nullptr; }));
        QVERIFY(TheDialog(real)->isHidden());
    }

    void theDialogIsBuiltOnFirstUseAndLeavesNothingOpen()
    {
        MainForm real;
        real.show();
        QVERIFY(QTest::qWaitForWindowActive(&real));
        QVERIFY(TheDialog(real) == nullptr);

        // As a user would: type the folder's path into the name field,
        // Return, then the file's name, Return.
        const QString path = QFileInfo(Fixture("mutagen-v1.mp3")).canonicalFilePath();
        bool typed = false;
        // Whether the name field's completion list ever showed: the case
        // that leaves something behind.
        PopupWatcher listWatcher;
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown == nullptr || shown != TheDialog(real)) return;
            auto* nameField = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (nameField == nullptr || !QTest::qWaitFor([&] { return QApplication::focusWidget() == nameField; })) {
                shown->close();
                return;
            }
            QTest::keyClicks(nameField, QFileInfo(path).path());
            QTest::keyClick(nameField, Qt::Key_Return);
            QTest::keyClicks(nameField, QFileInfo(path).fileName());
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
        QCOMPARE(real.findChildren<QDialog*>(QStringLiteral("CommonDialog1")).size(), 1);
    }
};

QTEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
