// text_units_bench: what a screen reader's questions on a long comment cost.
// The comment box holds a million characters, shown in the window; each
// benchmark reads it unit by unit, as a reader does, one question at a time
// from where the last unit ended. Lines of mixed Japanese and ASCII text, and
// the same text as one paragraph. Also a full title box (32,767 characters),
// and the first question after the text changed.
#include "MainForm.h"
#include "ToolkitSettings.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int commentLength = 1'000'000;

// At least `characters` characters, a surrogate pair counted as one.
QString LongText(int characters, bool lines)
{
    const QString line = QStringLiteral("東京の夜明け 第2番、Dawn song. 古いコメントです。 a\U0001F44D b")
                         + (lines ? QStringLiteral("\n") : QStringLiteral(" "));
    const auto lineCharacters = line.size() - 1;
    return line.repeated(characters / lineCharacters + 1);
}

struct Box {
    QWidget* widget;
    QAccessibleTextInterface* units;
};

MainForm* form = nullptr;

Box Comment(bool lines)
{
    static bool hasLines = false;
    static bool filled = false;
    if (!filled || hasLines != lines) {
        form->CommentText3->setPlainText(LongText(commentLength, lines));
        hasLines = lines;
        filled = true;
    }
    return {form->CommentText3, QAccessible::queryAccessibleInterface(form->CommentText3)->textInterface()};
}

void ReadUnitByUnit(benchmark::State& state, Box box, QAccessible::TextBoundaryType type)
{
    const int length = box.units->characterCount();
    int offset = 0, start = 0, end = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(box.units->textAtOffset(offset, type, &start, &end));
        offset = end > offset && end < length ? end : 0;
    }
    state.counters["characters"] = length;
}

void FirstQuestionAfterAChange(benchmark::State& state)
{
    QAccessibleTextInterface* units = Comment(true).units;
    int start = 0, end = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form->CommentText3->moveCursor(QTextCursor::End);
        form->CommentText3->insertPlainText(QStringLiteral("a"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(units->textAtOffset(commentLength / 2, QAccessible::WordBoundary, &start, &end));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    KeepNoToolkitSettings();
    QApplication application(argc, argv);
    auto window = std::make_unique<MainForm>();
    form = window.get();
    form->VersionCombo->setCurrentIndex(3);
    form->show();
    const struct {
        const char* name;
        QAccessible::TextBoundaryType type;
    } kinds[] = {{"character", QAccessible::CharBoundary},
                 {"word", QAccessible::WordBoundary},
                 {"sentence", QAccessible::SentenceBoundary},
                 {"line", QAccessible::LineBoundary},
                 {"paragraph", QAccessible::ParagraphBoundary}};
    for (const bool lines : {true, false})
        for (const auto& kind : kinds)
            benchmark::RegisterBenchmark(
                (std::string("comment_") + (lines ? "lines_" : "one_paragraph_") + kind.name).c_str(),
                [lines, type = kind.type](benchmark::State& state) { ReadUnitByUnit(state, Comment(lines), type); });
    for (const auto& kind : kinds)
        benchmark::RegisterBenchmark(
            (std::string("full_title_box_") + kind.name).c_str(), [type = kind.type](benchmark::State& state) {
                form->TitleText2->setText(LongText(32767, false).left(32767));
                ReadUnitByUnit(
                    state, {form->TitleText2, QAccessible::queryAccessibleInterface(form->TitleText2)->textInterface()},
                    type);
            });
    benchmark::RegisterBenchmark("comment_first_question_after_a_change", FirstQuestionAfterAChange);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
