// What a start says on stderr, run as the program starts: this program
// again, with "--start", in the environment of each case.
#include "StartUpMessages.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

// As main() starts, with one message of the toolkit's kind while the
// messages are held, and plugins looked for only in `plugins` where given.
int StartAsTheProgram(int argc, char** argv, const char* message, const char* plugins)
{
    // The QApplication constructor below loads the platform plugin, so the search path has to be
    // replaced before it runs. A null `plugins` leaves the toolkit's own paths in force.
    if (plugins != nullptr) QCoreApplication::setLibraryPaths({QString::fromLocal8Bit(plugins)});
    // Built ahead of the application, so that it is already in place for what the QApplication
    // constructor prints. It is held by pointer so that its end can be chosen below, rather than
    // by the order in which locals are destroyed.
    auto startUp = std::make_unique<StartUpMessages>();
    QApplication application(argc, argv);
    // Each comparison stands by itself, so an empty `message` matches none of them and the start
    // says nothing of its own.
    if (std::strcmp(message, "warning") == 0) qWarning("a warning while starting");
    if (std::strcmp(message, "critical") == 0) qCritical("a critical message while starting");
    // As the Wayland plugin gives its reason: a context without a category.
    if (std::strcmp(message, "uncategorised") == 0)
        qt_message_output(QtWarningMsg, QMessageLogContext(), QStringLiteral("a message without a category"));
    // Ends the holding while the application still exists. Left to the end of the scope,
    // `application` would be destroyed first, being the later local.
    startUp.reset();
    return 0;
}

}  // namespace

// Runs each row as a child process, since a start that fails ends its whole process, by an exit
// code or by a signal. The rows give the environment and the expected end; the test compares
// stderr and the way the child ended.
class StartUpMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void aStartSaysWhatWentWrong_data()
    {
        QTest::addColumn<QStringList>("environment");  // NAME=VALUE, added to one without a display
        QTest::addColumn<QByteArray>("message");       // of the program's while held: warning, critical, uncategorised
        QTest::addColumn<bool>("noPlugins");           // no platform plugin can be found
        QTest::addColumn<QByteArray>("said");          // all of stderr, or the part of it after "..."
        QTest::addColumn<int>("status");               // -1: ended by a signal
        // The offscreen platform needs no display, so in these rows the start gets through and the
        // message sent while starting decides the outcome.
        const QStringList offscreen{QStringLiteral("QT_QPA_PLATFORM=offscreen")};
        // clang-format off
        QTest::newRow("no display")
            << QStringList() << QByteArray() << false
            << QByteArray("sonabel: no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set)\n") << 1;
        // The sentence is that of the row above, but the brackets must now show the setting that
        // was tried, with its value.
        QTest::newRow("a display that refuses")
            << QStringList{QStringLiteral("DISPLAY=/nonexistent/sonabel:0")} << QByteArray() << false
            << QByteArray("sonabel: no display could be opened (DISPLAY=/nonexistent/sonabel:0)\n") << 1;
        // Three parts are expected in one line: the program's own sentence, the settings that led
        // there, and the toolkit's reason behind the colon.
        QTest::newRow("a platform plugin missing")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=nosuchplatform")} << QByteArray() << false
            << QByteArray("sonabel: the window system could not be used (QT_QPA_PLATFORM=nosuchplatform, neither "
                          "DISPLAY nor WAYLAND_DISPLAY is set): Could not find the Qt platform plugin "
                          "\"nosuchplatform\" in \"\"\n") << 1;
        // QT_QPA_PLATFORM takes a list separated by semicolons, tried in turn. Both entries fail
        // here, and the text at the end of stderr must be the reason of the first.
        QTest::newRow("the first platform missing, the next one without its display")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=nosuchplatform;xcb")} << QByteArray() << false
            << QByteArray("...: Could not find the Qt platform plugin \"nosuchplatform\" in \"\"\n") << 1;
        QTest::newRow("a warning, passed on")
            << offscreen << QByteArray("warning") << false << QByteArray("a warning while starting\n") << 0;
        // The toolkit aborts on a warning under this setting, so the text must have reached stderr
        // before the signal ends the process.
        QTest::newRow("a fatal warning")
            << offscreen + QStringList{QStringLiteral("QT_FATAL_WARNINGS=1")} << QByteArray("warning") << false
            << QByteArray("a warning while starting\n") << -1;
        QTest::newRow("a fatal critical message")
            << offscreen + QStringList{QStringLiteral("QT_FATAL_CRITICALS=1")} << QByteArray("critical") << false
            << QByteArray("a critical message while starting\n") << -1;
        // The warning about the display is itself fatal here, so the process ends by a signal
        // instead of with status 1. The display's name is empty, hence the blank before the
        // newline.
        QTest::newRow("no display, warnings fatal")
            << QStringList{QStringLiteral("QT_FATAL_WARNINGS=1")} << QByteArray() << false
            << QByteArray("...could not connect to display \n") << -1;
        QTest::newRow("Wayland without its plugin")
            << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_DISPLAY=wayland-0")}
            << QByteArray() << true
            << QByteArray("sonabel: the window system could not be used (WAYLAND_DISPLAY=wayland-0): the Wayland "
                          "platform plugin is missing; the package qt6-wayland brings it\n") << 1;
        // The runtime folder is made fresh for each run and holds no socket of this name, which
        // gives the "No such file or directory" at the end.
        QTest::newRow("Wayland asked for, without a compositor")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("WAYLAND_DISPLAY=sonabel-none")}
            << QByteArray() << false
            << QByteArray("sonabel: the window system could not be used (QT_QPA_PLATFORM=wayland, "
                          "WAYLAND_DISPLAY=sonabel-none): Failed to create wl_display (No such file or directory)\n")
            << 1;
        // The session type alone names no display, so the answer must be the plain one of the
        // first row and not the one about a missing plugin.
        QTest::newRow("a Wayland session without a display")
            << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland")} << QByteArray() << false
            << QByteArray("sonabel: no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set)\n") << 1;
        QTest::newRow("a message without a category, passed on")
            << offscreen << QByteArray("uncategorised") << false << QByteArray("a message without a category\n") << 0;
        // clang-format on
    }

    void aStartSaysWhatWentWrong()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, message);
        QFETCH(bool, noPlugins);
        QFETCH(QByteArray, said);
        QFETCH(int, status);
        QProcessEnvironment started = QProcessEnvironment::systemEnvironment();
        // What the desktop running the tests has set must not decide a row. The order counts:
        // clear first, then the common settings, then the row's own, which so have the last word.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                                 "QT_FATAL_WARNINGS", "QT_FATAL_CRITICALS", "QT_MESSAGE_PATTERN", "QT_LOGGING_RULES"})
            started.remove(QString::fromLatin1(name));
        // A runtime folder and a UTF-8 locale, which the toolkit would warn
        // about otherwise (Qt 6.8 of a locale that is not UTF-8, such as a
        // user's C where LANG is unset).
        const QTemporaryDir runtime;
        started.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        started.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // Splits at the first equals sign only: "DISPLAY=/nonexistent/sonabel:0" gives the name
        // DISPLAY and the rest as value, and a value with a further equals sign would stay whole.
        for (const QString& setting : environment)
            started.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        QProcess program;
        program.setProcessEnvironment(started);
        const QTemporaryDir noPluginsHere;
        // An empty message is still passed as an argument of its own, so the child counts 3
        // arguments, or 4 with the plugin folder, as main() expects.
        QStringList arguments{QStringLiteral("--start"), QString::fromLatin1(message)};
        if (noPlugins) arguments << noPluginsHere.path();
        program.start(QCoreApplication::applicationFilePath(), arguments);
        // False when the child could not be started as well as when it is still running after 20
        // seconds.
        QVERIFY(program.waitForFinished(20000));
        const QByteArray stderrText = program.readAllStandardError();
        // The three dots are cut off and the rest must end stderr; what comes before it is left
        // open. Without the dots the whole text must match.
        if (said.startsWith("..."))
            QVERIFY2(stderrText.endsWith(said.mid(3)), stderrText.constData());
        else
            QCOMPARE(stderrText, said);
        // A child ended by a signal has no meaningful exit code, so there the kind of exit is
        // compared instead.
        if (status < 0)
            QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        else
            QCOMPARE(program.exitCode(), status);
    }
};

// The child's case is decided before any application object exists, since StartAsTheProgram makes
// its own. It passes on a count of 1, so the toolkit never sees "--start" as an argument. The test
// itself opens no window, and a QCoreApplication lets it run without a display.
int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--start") == 0)
        return StartAsTheProgram(1, argv, argv[2], argc == 4 ? argv[3] : nullptr);
    QCoreApplication application(argc, argv);
    StartUpMessagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StartUpMessagesTest.moc"
