// What a screen reader is told of the text boxes: the text units at any
// offset, from a table, and the same through each box's accessible
// interface. Queries the toolkit's own answer never returns from are here,
// so a regression shows as this test's timeout.
#include "MainForm.h"
#include "TextUnits.h"
#include "ToolkitSettings.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <utility>

using TextUnits::Side;

// Lets QTest carry the type in a data column and QFETCH read it back; the same goes for Side
// below.
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)
Q_DECLARE_METATYPE(TextUnits::Side)

namespace {

// Offsets in the tables count UTF-16 units. This text has 5, without a space or a stop, so it is
// one word, one sentence and one line.
const QString dawn = QStringLiteral("夜明けの歌");
const QString dawnSong = QStringLiteral("Dawn song");
const QString oldComment = QStringLiteral("古いコメント");
// Six characters and a space, then three: the words are 0 to 7 and 7 to 10.
const QString tokyo = QStringLiteral("東京の夜明け 第2番");
// The ASCII stop is at 13 with a space behind it, the ideographic one at 23 with none, so the
// sentences begin at 0, 15 and 24, and the text ends at 27.
const QString mixed = QStringLiteral("Dawn 夜明け song. Next one。次の文");
// a, thumbs up with a skin tone (4 units), b, a family joined by ZWJs (8), space, c.
const QString emoji = QStringLiteral("a\U0001F44D\U0001F3FDb\U0001F468\u200D\U0001F469\u200D\U0001F467 c");
// Each line takes 4 units with its newline. The last newline ends the text, so an empty line
// begins at 8, which is also the length.
const QString twoLines = QStringLiteral("一行目\n二行目\n");

constexpr auto Char = QAccessible::CharBoundary;
constexpr auto Word = QAccessible::WordBoundary;
constexpr auto Sentence = QAccessible::SentenceBoundary;
constexpr auto Line = QAccessible::LineBoundary;
constexpr auto Paragraph = QAccessible::ParagraphBoundary;
// The toolkit's name for a query without boundaries, whose unit is the whole text.
constexpr auto Whole = QAccessible::NoBoundary;

// Joins the two steps under test: finding the boundaries near an offset, and picking from them the
// unit at, before or after it.
TextUnits::Range UnitOf(const QString& text, QAccessible::TextBoundaryType type, Side side, int offset)
{
    // Boundaries are looked up at the clamped offset, but the offset itself is passed on as given.
    // So 12 in the 9 units of "Dawn song" looks around 9, and the answer for a place outside the
    // text, here the empty 9 to 9, is left to TextUnits::UnitOf.
    const auto inside = std::clamp(offset, 0, static_cast<int>(text.size()));
    return TextUnits::UnitOf(text, TextUnits::BoundariesAround(text, type, inside), type, side, offset);
}

}  // namespace

// Checks the units in two layers. The first tests call TextUnits directly, against a table,
// against rules that hold for each offset, and against the boundaries of a whole text. The later
// ones ask the accessible interfaces of a real MainForm and compare the answers with what the
// keys, the hit test and the screen positions show.
class TextBoxSpeechTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { KeepNoToolkitSettings(); }

    // The rows share some conventions. A missing unit is an empty range: at the offset itself when
    // asked for before, at the text's end when asked for after. At the very end of a text the last
    // word, sentence or line still counts as the one there, but no character does, and behind a
    // final newline the line is the empty one.
    void unitsOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QAccessible::TextBoundaryType>("type");
        QTest::addColumn<Side>("side");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        const struct {
            const char* name;
            QString text;
            QAccessible::TextBoundaryType type;
            Side side;
            int offset, start, end;
        } cases[] = {
            // A word is what Ctrl+Right passes: Japanese without spaces is one.
            {"Japanese is one word to the caret", dawn, Word, Side::At, 0, 0, 5},
            {"word at the end of Japanese", dawn, Word, Side::At, 5, 0, 5},
            {"no word before the only one", dawn, Word, Side::Before, 5, 5, 5},
            {"word after the end of Japanese", dawn, Word, Side::After, 5, 5, 5},
            {"word before the start", dawn, Word, Side::Before, 0, 0, 0},
            {"no word after the only one", dawn, Word, Side::After, 0, 5, 5},
            {"kanji, kana and katakana", oldComment, Word, Side::At, 3, 0, 6},
            {"kanji, kana and katakana at the end", oldComment, Word, Side::At, 6, 0, 6},
            {"a Japanese word runs to the next one", tokyo, Word, Side::At, 0, 0, 7},
            {"a Japanese word from inside", tokyo, Word, Side::At, 3, 0, 7},
            {"the word after a Japanese word", tokyo, Word, Side::After, 0, 7, 10},
            {"the last word, at the end", tokyo, Word, Side::At, 10, 7, 10},
            {"the word passed by Ctrl+Left from the end", tokyo, Word, Side::At, 7, 7, 10},
            {"the word before the last", tokyo, Word, Side::Before, 10, 0, 7},
            {"character at the start", dawn, Char, Side::At, 0, 0, 1},
            {"no character at the end", dawn, Char, Side::At, 5, 5, 5},
            {"character before the end", dawn, Char, Side::Before, 5, 4, 5},
            {"character after the last", dawn, Char, Side::After, 4, 5, 5},
            {"sentence without a stop", dawn, Sentence, Side::At, 0, 0, 5},
            {"sentence at the end", dawn, Sentence, Side::At, 5, 0, 5},
            {"no sentence before the only one", dawn, Sentence, Side::Before, 5, 5, 5},
            {"single line", dawn, Line, Side::At, 2, 0, 5},
            {"single paragraph at the end", dawn, Paragraph, Side::At, 5, 0, 5},
            {"whole text", dawn, Whole, Side::At, 2, 0, 5},
            {"nothing before the whole text", dawn, Whole, Side::Before, 2, 2, 2},
            // ASCII: words and the space between them.
            {"word at the end of ASCII", dawnSong, Word, Side::At, 9, 5, 9},
            {"a word and the space behind it", dawnSong, Word, Side::At, 0, 0, 5},
            {"the space belongs to the word before", dawnSong, Word, Side::At, 4, 0, 5},
            {"word before the second", dawnSong, Word, Side::Before, 5, 0, 5},
            {"word before the end of ASCII", dawnSong, Word, Side::Before, 9, 0, 5},
            {"word after the first", dawnSong, Word, Side::After, 0, 5, 9},
            {"last character", dawnSong, Char, Side::At, 8, 8, 9},
            {"no character after the last", dawnSong, Char, Side::After, 8, 9, 9},
            {"a number is one word", QStringLiteral("2001"), Word, Side::At, 4, 0, 4},
            {"a number from its start", QStringLiteral("2001"), Word, Side::At, 0, 0, 4},
            {"past the end", dawnSong, Word, Side::At, 12, 9, 9},
            {"before the start", dawnSong, Word, Side::At, -1, 0, 0},
            // Surrogate pairs and joined emoji are one character each.
            {"emoji with a skin tone", emoji, Char, Side::At, 1, 1, 5},
            {"inside a surrogate pair", emoji, Char, Side::At, 2, 1, 5},
            {"character after an emoji", emoji, Char, Side::After, 1, 5, 6},
            {"joined family", emoji, Char, Side::At, 6, 6, 14},
            {"character before the space", emoji, Char, Side::Before, 14, 6, 14},
            {"word after emoji", emoji, Word, Side::At, 15, 15, 16},
            // Mixed scripts, with an ASCII and an ideographic full stop.
            {"first sentence", mixed, Sentence, Side::At, 0, 0, 15},
            {"sentence after the ASCII stop", mixed, Sentence, Side::At, 20, 15, 24},
            {"sentence after the ideographic stop", mixed, Sentence, Side::At, 27, 24, 27},
            {"sentence after the first", mixed, Sentence, Side::After, 0, 15, 24},
            {"sentence before the last", mixed, Sentence, Side::Before, 27, 15, 24},
            {"Japanese among ASCII", mixed, Word, Side::At, 5, 5, 9},
            {"an ASCII full stop is a word of its own", mixed, Word, Side::At, 13, 13, 15},
            {"an ideographic one is not", mixed, Word, Side::At, 23, 20, 27},
            // Lines end behind their newline; an empty line follows a final one.
            {"first line", twoLines, Line, Side::At, 0, 0, 4},
            {"the newline ends its line", twoLines, Line, Side::At, 3, 0, 4},
            {"second line", twoLines, Line, Side::At, 4, 4, 8},
            {"empty line at the end", twoLines, Line, Side::At, 8, 8, 8},
            {"line before the empty one", twoLines, Line, Side::Before, 8, 4, 8},
            {"line after the first", twoLines, Line, Side::After, 0, 4, 8},
            {"empty line after the last", twoLines, Line, Side::After, 4, 8, 8},
            {"second paragraph", twoLines, Paragraph, Side::At, 5, 4, 8},
            {"a CR LF pair ends one line", QStringLiteral("a\r\nb"), Line, Side::At, 0, 0, 3},
            {"line behind CR LF", QStringLiteral("a\r\nb"), Line, Side::At, 4, 3, 4},
            // Empty text.
            {"empty: character", QString(), Char, Side::At, 0, 0, 0},
            {"empty: word", QString(), Word, Side::At, 0, 0, 0},
            {"empty: word before", QString(), Word, Side::Before, 0, 0, 0},
            {"empty: sentence after", QString(), Sentence, Side::After, 0, 0, 0},
            {"empty: line", QString(), Line, Side::At, 0, 0, 0},
            {"empty: whole", QString(), Whole, Side::At, 0, 0, 0},
        };
        for (const auto& c : cases) QTest::newRow(c.name) << c.text << c.type << c.side << c.offset << c.start << c.end;
    }

    void unitsOfText()
    {
        QFETCH(QString, text);
        QFETCH(QAccessible::TextBoundaryType, type);
        QFETCH(Side, side);
        QFETCH(int, offset);
        QFETCH(int, start);
        QFETCH(int, end);
        // The brackets around the expected range keep the macro from taking the comma in its
        // braces as a separator of arguments.
        QCOMPARE(UnitOf(text, type, side, offset), (TextUnits::Range{start, end}));
    }

    void unitsTileEveryText()
    {
        // Every offset of every text lies in the unit "at" it, the units
        // before and after it touch that unit, and the boundaries found
        // around it rise and hold it.
        for (const QString& text : {dawn, dawnSong, oldComment, mixed, emoji, twoLines, QString()})
            for (const auto type : {Char, Word, Sentence, Line, Paragraph, Whole})
                for (int offset = 0; offset <= text.size(); ++offset) {
                    // The offset must lie within the boundaries found, both ends included, or no
                    // unit could be picked for it.
                    const QList<int> boundaries = TextUnits::BoundariesAround(text, type, offset);
                    QVERIFY(boundaries.front() <= offset && offset <= boundaries.back());
                    QVERIFY(boundaries.back() <= text.size());
                    // Looks for a neighbouring pair that does not rise; finding none proves the
                    // list strictly rising, so that no two boundaries enclose an empty unit. An
                    // empty text passes with a single boundary.
                    QVERIFY(std::adjacent_find(boundaries.begin(), boundaries.end(), std::greater_equal<>())
                            == boundaries.end());
                    // No unit can hold the end in the sense checked next, with its own end beyond
                    // the offset. What is answered there is in the table above.
                    if (offset == text.size()) continue;
                    const auto at = UnitOf(text, type, Side::At, offset);
                    QVERIFY(at.start <= offset && offset < at.end);
                    const auto before = UnitOf(text, type, Side::Before, offset);
                    const auto after = UnitOf(text, type, Side::After, offset);
                    // An empty unit before is allowed only where the unit at the offset is the
                    // first; otherwise the two must touch without a gap.
                    QVERIFY(before.start == before.end ? at.start == 0 : before.end == at.start);
                    // Holds for the last unit too, where the one after is empty but still placed
                    // at the end.
                    QVERIFY(after.start == at.end);
                }
    }

    void aLongTextHasTheUnitsOfTheWholeText()
    {
        // Units are found in a stretch around the offset: they must be those
        // that the breaker and the caret find in the whole text, near a
        // sentence's end, inside a word or a character (a letter with its
        // accents) longer than any stretch, and at the text's edges.
        const QString line =
            QStringLiteral("東京の夜明け 第2番、Dawn song. 古いコメントです。 Mr. Smith a\U0001F44D b ");
        // In the middle stand a word of 3000 letters and an "e" with 700 combining accents, which
        // together are one character of 701 units. The ordinary lines on both sides give sentences
        // and words of usual length.
        const QString text = line.repeated(40) + QString(3000, u'a') + QStringLiteral(". e")
                             + QString(700, QChar(0x301)) + line.repeated(40);
        // The caret's stops are taken from a layout of the complete text, which needs no window
        // and no line breaking.
        const QTextLayout layout(text);
        // Indexed by the cursor mode: SkipCharacters is 0 and SkipWords is 1. Both lists start
        // with 0, as the loop below adds only the stops that follow.
        QList<int> stops[2] = {{0}, {0}};
        for (const auto mode : {QTextLayout::SkipCharacters, QTextLayout::SkipWords})
            while (stops[mode].back() < text.size())
                stops[mode].push_back(layout.nextCursorPosition(stops[mode].back(), mode));
        // The finder begins at 0 and reports only later boundaries, so the first is put in by
        // hand. At the end of the text it answers -1, which ends the loop.
        QList<int> sentences{0};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
        while (finder.toNextBoundary() > 0) sentences.push_back(static_cast<int>(finder.position()));
        const std::pair<QAccessible::TextBoundaryType, QList<int>> wholeTexts[] = {
            {Char, stops[QTextLayout::SkipCharacters]}, {Word, stops[QTextLayout::SkipWords]}, {Sentence, sentences}};
        // Both sides of the comparison use the same TextUnits::UnitOf, once with the boundaries
        // found near the offset and once with those of the whole text, so a difference comes from
        // BoundariesAround. Words and sentences are compared at every offset, characters at every
        // seventh.
        for (const auto& [type, whole] : wholeTexts)
            for (int offset = 0; offset <= text.size(); offset += type == Char ? 7 : 1)
                for (const Side side : {Side::Before, Side::At, Side::After})
                    QCOMPARE(UnitOf(text, type, side, offset), TextUnits::UnitOf(text, whole, type, side, offset));
    }

    // Sets three texts in each box, one of them empty, and asks for every kind of unit but the
    // whole text at each offset, the end included.
    void everyBoxAnswersTextQueries()
    {
        MainForm form;
        QList<QWidget*> boxes;
        for (QLineEdit* box : form.findChildren<QLineEdit*>()) boxes << box;
        boxes << form.CommentText3;
        // 19 single-line boxes and the comment box. A text box added to the window changes this
        // number, and so shows that the loop below covers it.
        QCOMPARE(boxes.size(), 20);
        for (QWidget* box : boxes) {
            for (const QString& text : {dawn, dawnSong, QString()}) {
                if (auto* line = qobject_cast<QLineEdit*>(box)) {
                    line->setMaxLength(100);  // the year box takes 4 typed characters
                    line->setText(text);
                } else {
                    form.CommentText3->setPlainText(text);
                }
                // The interface is owned by the toolkit, so it is not deleted here.
                QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(box);
                QAccessibleTextInterface* units = spoken->textInterface();
                QVERIFY2(units != nullptr, qPrintable(box->objectName()));
                QCOMPARE(spoken->text(QAccessible::Value), text);
                // Equal only because none of these three texts holds a surrogate pair; the
                // interface counts such a pair as one character.
                QCOMPARE(units->characterCount(), text.size());
                const auto length = static_cast<int>(text.size());
                int start = -1, end = -1;
                // "Dawn song" gives its first word with the space behind it. The Japanese text is
                // one word, and the empty one answers with itself.
                QCOMPARE(units->textAtOffset(0, Word, &start, &end), text == dawnSong ? QStringLiteral("Dawn ") : text);
                QCOMPARE(start, 0);
                // The offset is behind the last character, yet the last word is expected: "song",
                // ending at 9.
                const QString last = units->textAtOffset(length, Word, &start, &end);
                QCOMPARE(last, text == dawnSong ? QStringLiteral("song") : text);
                QCOMPARE(end, length);
                for (const auto type : {Char, Word, Sentence, Line, Paragraph})
                    for (int offset = 0; offset <= length; ++offset) {
                        // The ranges before and after are not compared; what matters for them is
                        // that the calls return. Only the answer at the offset is checked, to lie
                        // within the text.
                        units->textBeforeOffset(offset, type, &start, &end);
                        units->textAtOffset(offset, type, &start, &end);
                        QVERIFY(0 <= start && start <= end && end <= length);
                        units->textAfterOffset(offset, type, &start, &end);
                    }
            }
        }
    }

    void wordsAreWhatTheCaretPasses()
    {
        // Ctrl+Right from the start and Ctrl+Left from the end stop where
        // words begin, in every box: each stop's word runs to the next stop.
        MainForm form;
        QList<QWidget*> boxes;
        for (QLineEdit* box : form.findChildren<QLineEdit*>()) boxes << box;
        boxes << form.CommentText3;
        for (QWidget* box : boxes)
            for (const QString& text :
                 {tokyo, dawnSong, mixed, emoji, QStringLiteral("Dawn song.\n夜明けの歌。 古い")}) {
                auto* line = qobject_cast<QLineEdit*>(box);
                if (line != nullptr) {
                    // Lifts the limit of the shorter boxes, which would otherwise cut the text.
                    line->setMaxLength(100);
                    line->setText(text);
                } else {
                    form.CommentText3->setPlainText(text);
                }
                QAccessibleTextInterface* units = QAccessible::queryAccessibleInterface(box)->textInterface();
                const int length = units->characterCount();
                for (const Qt::Key arrow : {Qt::Key_Right, Qt::Key_Left}) {
                    // The caret starts at the end it will move away from, and that place is the
                    // first stop.
                    units->setCursorPosition(arrow == Qt::Key_Right ? 0 : length);
                    QList<int> stops{units->cursorPosition()};
                    // No more key presses than there are characters, and fewer when a press no
                    // longer moves the caret, so the loop ends in any case.
                    for (int step = 0; step < length; ++step) {
                        QTest::keyClick(box, arrow, Qt::ControlModifier);
                        if (units->cursorPosition() == stops.back()) break;
                        stops << units->cursorPosition();
                    }
                    // The stops of Ctrl+Left come from the end backwards; turned round, both
                    // directions are checked by the same code.
                    if (arrow == Qt::Key_Left) std::reverse(stops.begin(), stops.end());
                    const QString where = box->objectName() + u' ' + text;
                    QVERIFY2(stops.front() == 0 && stops.back() == length, qPrintable(where));
                    for (int stop = 0; stop + 1 < stops.size(); ++stop) {
                        int start = -1, end = -1;
                        units->textAtOffset(stops[stop], Word, &start, &end);
                        // For the text with "第2番" the stops are 0, 7 and 10, so the word at 0 must
                        // be 0 to 7 and the word at 7 must be 7 to 10.
                        QCOMPARE(std::pair(start, end), std::pair(stops[stop], stops[stop + 1]));
                    }
                }
            }
    }

    void offsetsCountCharactersAsAReaderDoes()
    {
        // Each surrogate pair is one character to a reader: the emoji text
        // holds 16 UTF-16 units and 11 characters.
        MainForm form;
        // Position 3 of the list brings up the ID3v2 panel, to which the boxes used here belong.
        form.VersionCombo->setCurrentIndex(3);
        // The two kinds of box share no method for setting their text, so each row brings its own.
        // The functions refer to `form` and are called only while it lives.
        const struct {
            QWidget* box;
            std::function<void(const QString&)> set;
        } boxes[] = {{form.TitleText2, [&](const QString& t) { form.TitleText2->setText(t); }},
                     {form.CommentText3, [&](const QString& t) { form.CommentText3->setPlainText(t); }}};
        // Counted as a reader counts: "a" 0, the thumb with its skin tone 1 to 3, "b" 3, the
        // family 4 to 9, the space 9 and "c" 10, so the text ends at 11.
        const struct {
            QAccessible::TextBoundaryType type;
            int offset, start, end;
        } units[] = {
            {Char, 1, 1, 3},     // the thumb and its skin tone
            {Char, 2, 1, 3},     // the skin tone alone is no character of its own
            {Char, 3, 3, 4},     // b
            {Char, 4, 4, 9},     // the family: three people, two joiners
            {Word, 10, 10, 11},  // c
            {Whole, 0, 0, 11},
        };
        for (const auto& [box, set] : boxes) {
            set(emoji);
            QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(box)->textInterface();
            QCOMPARE(text->characterCount(), 11);
            // The end is exclusive, so two of the reader's characters are asked for, which are 4
            // units of the string.
            QCOMPARE(text->text(1, 3), emoji.mid(1, 4));
            // An end of -1 means the end of the text. The reader's offset 4 is unit 6 of the
            // string, where the family begins.
            QCOMPARE(text->text(4, -1), emoji.mid(6));
            for (const auto& unit : units) {
                int start = -1, end = -1;
                text->textAtOffset(unit.offset, unit.type, &start, &end);
                QCOMPARE(std::pair(start, end), std::pair(unit.start, unit.end));
            }
            text->setCursorPosition(4);
            QCOMPARE(text->cursorPosition(), 4);
            text->setSelection(0, 1, 3);
            int start = -1, end = -1;
            text->selection(0, &start, &end);
            QCOMPARE(std::pair(start, end), std::pair(1, 3));
            // Takes out the thumb, "b" and the family together. Were the offsets read as UTF-16
            // units, the cut would fall inside the family and leave part of it behind.
            QAccessible::queryAccessibleInterface(box)->editableTextInterface()->deleteText(1, 9);
            QCOMPARE(text->text(0, -1), QStringLiteral("a c"));
        }
    }

    // Compares role, name and states with those expected of a text box, then edits, selects and
    // moves the caret through the interface, and last finds characters by their place on the
    // screen.
    void aBoxIsDescribedAsTheToolkitDoes()
    {
        MainForm form;
        form.show();
        // The window has to be on the screen before the rectangles asked for below can mean
        // anything.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.VersionCombo->setCurrentIndex(3);
        const struct {
            QWidget* box;
            bool multiLine;
        } boxes[] = {{form.TitleText2, false}, {form.CommentText3, true}};
        for (const auto& [box, multiLine] : boxes) {
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(box);
            QCOMPARE(spoken->role(), QAccessible::EditableText);
            QVERIFY(!spoken->text(QAccessible::Name).isEmpty());
            QCOMPARE(spoken->state().multiLine, multiLine);
            QVERIFY(spoken->state().editable && !spoken->state().readOnly && spoken->state().selectableText);
            // A reader may edit, select and move the caret.
            spoken->editableTextInterface()->insertText(0, dawnSong);
            // Follows one text through the three edits: "Dawn song" is put in, its first four
            // characters make it "Dusk song", and removing 4 to 9 leaves "Dusk".
            spoken->editableTextInterface()->replaceText(0, 4, QStringLiteral("Dusk"));
            spoken->editableTextInterface()->deleteText(4, 9);
            QCOMPARE(spoken->text(QAccessible::Value), QStringLiteral("Dusk"));
            QAccessibleTextInterface* text = spoken->textInterface();
            text->setSelection(0, 1, 3);
            int start = -1, end = -1;
            text->selection(0, &start, &end);
            QCOMPARE(std::pair(start, end), std::pair(1, 3));
            QCOMPARE(text->selectionCount(), 1);
            text->removeSelection(0);
            QCOMPARE(text->selectionCount(), 0);
            text->setCursorPosition(2);
            QCOMPARE(text->cursorPosition(), 2);
            // Characters left of right, on the screen, and found again there.
            const QRect first = text->characterRect(0), second = text->characterRect(1);
            // QRect::right() is the last pixel inside the rectangle, so this allows two neighbours
            // to share one pixel column but no more.
            QVERIFY2(first.isValid() && second.left() >= first.right(), qPrintable(box->objectName()));
            QCOMPARE(text->offsetAtPoint(second.center()), 1);
            spoken->setText(QAccessible::Value, dawn);
            QCOMPARE(spoken->text(QAccessible::Value), dawn);
        }
    }

    // Goes from each offset to a rectangle and back to an offset, for Hebrew, Arabic and Latin
    // text in both kinds of box.
    void glyphRectanglesLieWhereTheGlyphsAre()
    {
        // The box's own hit test finds the character again at either side
        // of its rectangle, in both directions of writing.
        MainForm form;
        form.VersionCombo->setCurrentIndex(3);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const struct {
            QWidget* box;
            std::function<void(const QString&)> set;
        } boxes[] = {{form.TitleText2, [&](const QString& t) { form.TitleText2->setText(t); }},
                     {form.CommentText3, [&](const QString& t) { form.CommentText3->setPlainText(t); }}};
        for (const auto& [box, set] : boxes)
            for (const QString& text : {QStringLiteral("שלום עולם"), QStringLiteral("مرحبا بالعالم"), dawnSong}) {
                set(text);
                QAccessibleTextInterface* units = QAccessible::queryAccessibleInterface(box)->textInterface();
                // The string's size can serve as the count of characters here, since none of these
                // texts has a surrogate pair.
                for (int offset = 0; offset < text.size(); ++offset) {
                    const QRect glyph = units->characterRect(offset);
                    // The points lie a quarter of the width in from either edge, so each falls
                    // clearly in one half of the glyph.
                    const int y = glyph.center().y(), quarter = glyph.width() / 4;
                    const QList<int> found{units->offsetAtPoint({glyph.left() + quarter, y}),
                                           units->offsetAtPoint({glyph.left() + glyph.width() - quarter, y})};
                    const QString where = box->objectName() + u' ' + text + u' ' + QString::number(offset);
                    QVERIFY2(glyph.width() > 1, qPrintable(where));
                    // The hit test answers with the nearer caret position, so one half of a glyph
                    // gives its offset and the other half the next. For the "D" of "Dawn song"
                    // that is 0 on the left and 1 on the right; in Hebrew the sides are swapped,
                    // which is why the order is not checked.
                    QVERIFY2(found.contains(offset) && found.contains(offset + 1), qPrintable(where));
                }
            }
    }

    void aListsTextLiesInTheList()
    {
        // A reader's review of the window places the list's text on the
        // list's line, character by character from the left.
        MainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.VersionCombo->setCurrentIndex(3);
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(form.VersionCombo)->textInterface();
        // Characters are placed in screen coordinates, so the list's rectangle is brought into the
        // same ones.
        const QRect list(form.VersionCombo->mapToGlobal(QPoint(0, 0)), form.VersionCombo->size());
        QCOMPARE(text->characterCount(), 7);
        // Carries the right edge of the character before; the first is held against the list's own
        // left edge.
        int right = list.left();
        for (int offset = 0; offset < 7; ++offset) {
            const QRect glyph = text->characterRect(offset);
            QVERIFY2(list.contains(glyph) && glyph.left() >= right && glyph.width() > 1,
                     qPrintable(QString::number(offset)));
            right = glyph.right();
        }
        // Offset 7 is the end of the text, where there is no character and so no valid rectangle.
        QVERIFY(!text->characterRect(7).isValid());
    }

    void theCommentBoxSpeaksItsWrappedLines()
    {
        MainForm form;
        form.VersionCombo->setCurrentIndex(3);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // 12 letters, a space and 60 Japanese characters without a newline: a single paragraph,
        // whose lines come only from wrapping in the box's width.
        const QString comment = QString(12, u'a') + u' ' + QStringLiteral("夜明けの歌").repeated(12);
        form.CommentText3->setPlainText(comment);
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(form.CommentText3)->textInterface();
        int start = -1, end = -1;
        // One paragraph shown on several lines; the lines tile it.
        QCOMPARE(text->textAtOffset(0, Paragraph, &start, &end), comment);
        int lines = 0;
        // Each step goes on from the end of the line just answered, so a gap or an overlap shows
        // as a start that differs from the offset. The check that a line is not empty also keeps
        // the loop from standing still.
        for (int offset = 0; offset < comment.size(); offset = end, ++lines) {
            text->textAtOffset(offset, Line, &start, &end);
            QCOMPARE(start, offset);
            QVERIFY(end > start);
        }
        QVERIFY2(lines > 1, qPrintable(QString::number(lines)));
        // Without a newline at the end, the offset behind the last character still belongs to the
        // last shown line, so the answer must not be empty.
        QCOMPARE(text->textAtOffset(static_cast<int>(comment.size()), Line, &start, &end).isEmpty(), false);
    }
};

// Makes the application object before the tests run, which the widgets of MainForm need.
QTEST_MAIN(TextBoxSpeechTest)
#include "TextBoxSpeechTest.moc"
