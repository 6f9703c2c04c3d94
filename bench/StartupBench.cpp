// startup_bench [ROUNDS]: starts itself again and again, in turn showing
// Sonabel's window and a bare window of the same size with the same menus
// in the same font, and reports for each the median time from process start
// to the window's first paint and the median peak memory. Needs a display
// (Xvfb will do) or QT_QPA_PLATFORM=offscreen.
#include "MainForm.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QTranslator>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What a plain Qt program of the same shape costs to show.
class BareWindow final : public QMainWindow {
public:
    BareWindow()
    {
        QFont formFont = font();
        formFont.setFamilies(
            {QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
        formFont.setPixelSize(12);
        setFont(formFont);
        auto* client = new QWidget(this);
        client->setFixedSize(375, 506);
        setCentralWidget(client);
        QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル"));
        file->addAction(QStringLiteral("開く..."));
        file->addSeparator();
        file->addAction(QStringLiteral("保存"));
        file->addAction(QStringLiteral("名前をつけて保存..."));
        file->addSeparator();
        file->addAction(QStringLiteral("終了"));
        QMenu* edit = menuBar()->addMenu(QStringLiteral("編集"));
        for (const char16_t* item : {u"切り取り", u"コピー", u"貼り付け"}) edit->addAction(QString::fromUtf16(item));
    }
};

// Quits at the window's first paint and prints how long after `started`.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(Clock::rep started) : started_(started) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            const auto elapsed = Clock::now().time_since_epoch().count() - started_;
            std::printf("%lld\n", static_cast<long long>(elapsed));
            std::fflush(stdout);
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    Clock::rep started_;
    bool done_ = false;
};

int RunChild(int argc, char** argv, bool sonabel, Clock::rep started)
{
    QApplication application(argc, argv);
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);
    FirstPaint firstPaint(started);
    std::unique_ptr<QMainWindow> window;
    if (sonabel)
        window = std::make_unique<MainForm>();
    else
        window = std::make_unique<BareWindow>();
    window->installEventFilter(&firstPaint);
    window->show();
    return application.exec();
}

struct Sample {
    double milliseconds, megabytes;
};

// One start of this program as `role`, timed from just before the spawn.
Sample RunOnce(const char* self, const char* role)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {0, 0};
    const std::string started = std::to_string(Clock::now().time_since_epoch().count());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* childArgv[] = {const_cast<char*>(self), const_cast<char*>(role), const_cast<char*>(started.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, childArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    char text[64] = {};
    const ssize_t got = spawned == 0 ? ::read(pipeEnds[0], text, sizeof text - 1) : -1;
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (spawned == 0) ::wait4(child, &status, 0, &usage);
    if (got <= 0) return {0, 0};
    return {std::strtod(text, nullptr) / 1e6, static_cast<double>(usage.ru_maxrss) / 1024};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "sonabel") == 0 || std::strcmp(argv[1], "bare") == 0))
        return RunChild(1, argv, std::strcmp(argv[1], "sonabel") == 0, std::strtoll(argv[2], nullptr, 10));

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    std::vector<double> time[2], memory[2];
    const char* roles[2] = {"bare", "sonabel"};
    RunOnce(argv[0], roles[0]);  // warm the caches
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 2; ++kind) {  // interleaved, so that both see the same machine
            const Sample sample = RunOnce(argv[0], roles[(kind + round) % 2]);
            const int slot = (kind + round) % 2;
            time[slot].push_back(sample.milliseconds);
            memory[slot].push_back(sample.megabytes);
        }
    }
    std::printf("%-10s %18s %16s\n", "window", "first paint (ms)", "peak RSS (MB)");
    for (int kind = 0; kind < 2; ++kind)
        std::printf("%-10s %18.1f %16.1f\n", roles[kind], Median(time[kind]), Median(memory[kind]));
    std::printf("ratio %.2f, %+.1f MB\n", Median(time[1]) / Median(time[0]), Median(memory[1]) - Median(memory[0]));
    return 0;
}
