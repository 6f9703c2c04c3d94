// startup_bench [ROUNDS]: starts itself again and again, in turn showing
// Sonabel's window and a bare window of the same size with the same menus
// in the same font, and reports for each the median time from process start
// to the window's first paint and the median peak memory. Then it starts
// Sonabel alone ROUNDS times more and, in each, opens the file dialog on a
// folder of 100 files several times, a little after the window is first
// painted and then after each Cancel, as Ctrl+O does (Ctrl first, O a
// little later), and reports the time from the Open command (or from when
// O was due, if what Ctrl set going held it back) to the dialog painted,
// the first Open and the later ones apart, with the memory held
// while the window waits before the first Open; and the first Open when
// nothing announces it (no Ctrl before it: a chord typed by a program).
// Needs a display (Xvfb will do; timings need one).
#include "MainForm.h"
#include "ToolkitSettings.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QTranslator>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// Opening the dialog: how long from the Open command to the end of the
// event in which the dialog was first painted, which ends with the picture
// handed to the display.
class OpenTiming final : public QApplication {
public:
    using QApplication::QApplication;

    // Opens the dialog of `window`, times it, cancels it; `opens` times,
    // `pause` milliseconds apart, the first `pause` after this call. With a
    // `chord`, Ctrl is pressed that many milliseconds before each Open, as
    // in a user's Ctrl+O; without, Open comes with no sign before it.
    void Run(MainForm* window, int opens, int pause, int chord)
    {
        window_ = window;
        remaining_ = opens;
        pause_ = pause;
        chord_ = chord;
        QTimer::singleShot(pause_ - chord_, this, &OpenTiming::PressCtrl);
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (timing_ && event->type() == QEvent::Paint)
            if (const auto* widget = qobject_cast<QWidget*>(receiver);
                widget && widget->window()->objectName() == QLatin1String("CommonDialog1"))
                painted_ = true;
        ++depth_;
        const bool result = QApplication::notify(receiver, event);
        --depth_;
        if (timing_ && painted_ && depth_ == openDepth_) {
            timing_ = false;
            times_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - openStarted_).count());
            QMetaObject::invokeMethod(QApplication::activeModalWidget(), "reject", Qt::QueuedConnection);
        }
        return result;
    }

private:
    void PressCtrl()
    {
        if (times_.empty()) waitingMemory_ = ResidentKilobytes();
        // O comes when it comes, whatever Ctrl set going: an O that has to
        // wait for it waits as part of the Open.
        openDue_ = Clock::now() + std::chrono::milliseconds(chord_);
        if (chord_ > 0) {
            QWidget* focused = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window_;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
            QApplication::sendEvent(focused, &press);
            QApplication::sendEvent(focused, &release);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(openDue_ - Clock::now());
        QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), Qt::PreciseTimer, this, &OpenTiming::OpenOnce);
    }

    void OpenOnce()
    {
        painted_ = false;
        timing_ = true;
        openDepth_ = depth_;
        openStarted_ = std::min(Clock::now(), openDue_);
        window_->Open->trigger();
        if (--remaining_ > 0) {
            QTimer::singleShot(pause_ - chord_, this, &OpenTiming::PressCtrl);
            return;
        }
        for (const double time : times_) std::printf("%.3f ", time);
        std::printf("%ld\n", waitingMemory_);
        std::fflush(stdout);
        quit();
    }

    static long ResidentKilobytes()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        return 0;
    }

    MainForm* window_ = nullptr;
    int remaining_ = 0, pause_ = 0, chord_ = 0;
    bool timing_ = false, painted_ = false;
    int depth_ = 0, openDepth_ = 0;
    Clock::time_point openDue_, openStarted_;
    std::vector<double> times_;
    long waitingMemory_ = 0;
};

constexpr int opensPerStart = 6;

// Ctrl comes this long before O in a user's Ctrl+O, at the least.
constexpr int chordMilliseconds = 50;

int RunOpenChild(int argc, char** argv, const char* folder, bool chord)
{
    // The dialog first shows the working folder.
    if (::chdir(folder) != 0) return 1;
    // As the program starts, so that the dialog is the same and writes
    // nothing under the home folder.
    KeepTheDesktopFromRemembering();
    OpenTiming application(argc, argv);
    KeepNoToolkitSettings();
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);
    MainForm window;
    window.show();
    // A user's first Ctrl+O comes no sooner than this after the window shows.
    application.Run(&window, opensPerStart, 300, chord ? chordMilliseconds : 0);
    return application.exec();
}

int RunChild(int argc, char** argv, bool sonabel, Clock::rep started)
{
    if (sonabel) KeepTheDesktopFromRemembering();
    QApplication application(argc, argv);
    if (sonabel) KeepNoToolkitSettings();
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

struct Output {
    std::string text;  // what the child printed
    double peakMegabytes;
};

// One start of this program with `argument`, after `role`.
Output RunOnce(const char* self, const char* role, const std::string& argument)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* childArgv[] = {const_cast<char*>(self), const_cast<char*>(role), const_cast<char*>(argument.c_str()),
                         nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, childArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string text;
    char chunk[256];
    for (ssize_t got; spawned == 0 && (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, got);
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (spawned == 0) ::wait4(child, &status, 0, &usage);
    return {text, static_cast<double>(usage.ru_maxrss) / 1024};
}

struct Sample {
    double milliseconds, megabytes;
};

// One start as `role`, timed from just before the spawn.
Sample RunStart(const char* self, const char* role)
{
    const Output output = RunOnce(self, role, std::to_string(Clock::now().time_since_epoch().count()));
    if (output.text.empty()) return {0, 0};
    return {std::strtod(output.text.c_str(), nullptr) / 1e6, output.peakMegabytes};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Largest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The share of `values` within one frame at 60 Hz, in per cent.
double WithinAFrame(const std::vector<double>& values)
{
    const auto quick = std::count_if(values.begin(), values.end(), [](double value) { return value <= 16.0; });
    return values.empty() ? 0 : 100.0 * static_cast<double>(quick) / static_cast<double>(values.size());
}

// A folder of the size many music folders have.
std::filesystem::path MakeMusicFolder()
{
    char name[] = "/tmp/startup_bench.XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(name) ? name : "";
    for (int track = 1; !folder.empty() && track <= 100; ++track)
        std::ofstream(folder / ("track" + std::to_string(track) + ".mp3")) << "ID3";
    return folder;
}

void BenchOpens(const char* self, int rounds)
{
    const std::filesystem::path folder = MakeMusicFolder();
    std::vector<double> first, firstUnannounced, later, waiting;
    for (int round = 0; round < rounds; ++round) {
        for (const char* role : {"open", "open-unannounced"}) {
            std::istringstream numbers(RunOnce(self, role, folder.string()).text);
            std::vector<double> values;
            for (double value; numbers >> value;) values.push_back(value);
            if (values.size() != opensPerStart + 1) continue;
            const bool chord = std::strcmp(role, "open") == 0;
            (chord ? first : firstUnannounced).push_back(values.front());
            if (!chord) continue;
            later.insert(later.end(), values.begin() + 1, values.end() - 1);
            waiting.push_back(values.back() / 1024);
        }
    }
    std::filesystem::remove_all(folder);
    std::printf("\n%-34s %12s %14s %16s\n", "Open to the dialog painted", "median (ms)", "slowest (ms)",
                "within 16 ms");
    const auto row = [](const char* name, const std::vector<double>& values) {
        std::printf("%-34s %12.1f %14.1f %15.0f%%\n", name, Median(values), Largest(values), WithinAFrame(values));
    };
    row("first, Ctrl+O", first);
    row("first, Open with no Ctrl before", firstUnannounced);
    row("later, Ctrl+O", later);
    std::printf("waiting before the first Open: %.1f MB resident\n", Median(waiting));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "sonabel") == 0 || std::strcmp(argv[1], "bare") == 0))
        return RunChild(1, argv, std::strcmp(argv[1], "sonabel") == 0, std::strtoll(argv[2], nullptr, 10));
    if (argc == 3 && (std::strcmp(argv[1], "open") == 0 || std::strcmp(argv[1], "open-unannounced") == 0))
        return RunOpenChild(1, argv, argv[2], std::strcmp(argv[1], "open") == 0);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    std::vector<double> time[2], memory[2];
    const char* roles[2] = {"bare", "sonabel"};
    RunStart(argv[0], roles[0]);  // warm the caches
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 2; ++kind) {  // interleaved, so that both see the same machine
            const Sample sample = RunStart(argv[0], roles[(kind + round) % 2]);
            const int slot = (kind + round) % 2;
            time[slot].push_back(sample.milliseconds);
            memory[slot].push_back(sample.megabytes);
        }
    }
    std::printf("%-10s %18s %16s\n", "window", "first paint (ms)", "peak RSS (MB)");
    for (int kind = 0; kind < 2; ++kind)
        std::printf("%-10s %18.1f %16.1f\n", roles[kind], Median(time[kind]), Median(memory[kind]));
    std::printf("ratio %.2f, %+.1f MB\n", Median(time[1]) / Median(time[0]), Median(memory[1]) - Median(memory[0]));
    BenchOpens(argv[0], rounds);
    return 0;
}
