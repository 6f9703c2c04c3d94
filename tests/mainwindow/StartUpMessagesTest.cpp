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
// messages are held.
int StartAsTheProgram(int argc, char** argv, const char* message)
{
    auto startUp = std::make_unique<StartUpMessages>();
    QApplication application(argc, argv);
    if (std::strcmp(message, "warning") == 0) qWarning("a warning while starting");
    if (std::strcmp(message, "critical") == 0) qCritical("a critical message while starting");
    startUp.reset();
    return 0;
}

}  // namespace

class StartUpMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void aStartSaysWhatWentWrong_data()
    {
        QTest::addColumn<QStringList>("environment");  // NAME=VALUE, added to one without a display
        QTest::addColumn<QByteArray>("message");       // of the program's while held: warning, critical
        QTest::addColumn<QByteArray>("said");          // all of stderr, or the part of it after "..."
        QTest::addColumn<int>("status");               // -1: ended by a signal
        const QStringList offscreen{QStringLiteral("QT_QPA_PLATFORM=offscreen")};
        // clang-format off
        QTest::newRow("no display")
            << QStringList() << QByteArray()
            << QByteArray("sonabel: no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set)\n") << 1;
        QTest::newRow("a display that refuses")
            << QStringList{QStringLiteral("DISPLAY=/nonexistent/sonabel:0")} << QByteArray()
            << QByteArray("sonabel: no display could be opened (DISPLAY=/nonexistent/sonabel:0)\n") << 1;
        QTest::newRow("a platform plugin missing")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=nosuchplatform")} << QByteArray()
            << QByteArray("sonabel: the window system could not be used (QT_QPA_PLATFORM=nosuchplatform, neither "
                          "DISPLAY nor WAYLAND_DISPLAY is set): Could not find the Qt platform plugin "
                          "\"nosuchplatform\" in \"\"\n") << 1;
        QTest::newRow("the first platform missing, the next one without its display")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=nosuchplatform;xcb")} << QByteArray()
            << QByteArray("...: Could not find the Qt platform plugin \"nosuchplatform\" in \"\"\n") << 1;
        QTest::newRow("a warning, passed on")
            << offscreen << QByteArray("warning") << QByteArray("a warning while starting\n") << 0;
        QTest::newRow("a fatal warning")
            << offscreen + QStringList{QStringLiteral("QT_FATAL_WARNINGS=1")} << QByteArray("warning")
            << QByteArray("a warning while starting\n") << -1;
        QTest::newRow("a fatal critical message")
            << offscreen + QStringList{QStringLiteral("QT_FATAL_CRITICALS=1")} << QByteArray("critical")
            << QByteArray("a critical message while starting\n") << -1;
        QTest::newRow("no display, warnings fatal")
            << QStringList{QStringLiteral("QT_FATAL_WARNINGS=1")} << QByteArray()
            << QByteArray("...could not connect to display \n") << -1;
        // clang-format on
    }

    void aStartSaysWhatWentWrong()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, said);
        QFETCH(int, status);
        QProcessEnvironment started = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                                 "QT_FATAL_WARNINGS", "QT_FATAL_CRITICALS", "QT_MESSAGE_PATTERN", "QT_LOGGING_RULES"})
            started.remove(QString::fromLatin1(name));
        // A runtime folder and a UTF-8 locale, which the toolkit would warn
        // about otherwise (Qt 6.8 of a locale that is not UTF-8, such as a
        // user's C where LANG is unset).
        const QTemporaryDir runtime;
        started.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        started.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        for (const QString& setting : environment)
            started.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        QProcess program;
        program.setProcessEnvironment(started);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--start"), QString::fromLatin1(message)});
        QVERIFY(program.waitForFinished(20000));
        const QByteArray stderrText = program.readAllStandardError();
        if (said.startsWith("..."))
            QVERIFY2(stderrText.endsWith(said.mid(3)), stderrText.constData());
        else
            QCOMPARE(stderrText, said);
        if (status < 0)
            QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        else
            QCOMPARE(program.exitCode(), status);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0) return StartAsTheProgram(1, argv, argv[2]);
    QCoreApplication application(argc, argv);
    StartUpMessagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StartUpMessagesTest.moc"
