// The label that shows the opened file's path.
#include "WindowTesting.h"

#include "FileNameLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QTest>

#include <algorithm>

using namespace testfiles;
using namespace windowtesting;

class FileNameLabelTest : public WindowTest {
    Q_OBJECT

private slots:
    void aLongPathKeepsTheFileNameInView()
    {
        const QString name = QStringLiteral("最後の曲.mp3");
        const QString path = QStringLiteral("/music/") + QString(80, u'd') + u'/' + name;
        form->FileNameText->ShowPath(path);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->FileNameText->geometry(), QRect(80, 8, 265, 17));  // its place and size kept
        QCOMPARE(form->FileNameText->text(), path);
        QCOMPARE(form->FileNameText->toolTip(), path);
        // What it draws is the longest end of the path that fits in the label
        // behind an ellipsis, worked out here from the font's own widths.
        const QFontMetrics metrics = form->FileNameText->fontMetrics();
        const int room = form->FileNameText->contentsRect().width();
        QString shown;
        for (qsizetype cut = 1; cut < path.size() && shown.isEmpty(); ++cut)
            if (const QString end = QStringLiteral("…") + path.mid(cut); metrics.horizontalAdvance(end) <= room)
                shown = end;
        QVERIFY(shown.endsWith(name) && shown.size() < path.size());
        // Drawn as a text that fits is drawn: on the label's background, in
        // its text colour, where its alignment puts it.
        const FileNameLabel& label = *form->FileNameText;
        QImage expected(label.size(), QImage::Format_RGB32);
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), label.BackgroundColour());
        painter.setFont(label.font());
        painter.setPen(label.TextColour());
        painter.drawText(label.contentsRect(), static_cast<int>(label.alignment()), shown);
        painter.end();
        QCOMPARE(form->FileNameText->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    }

    void theFileNameIsReadableInAnyPalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("the style's own") << QApplication::style()->standardPalette();
        // As Adwaita-Dark sets it: light text everywhere, a light title-bar text.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
        dark.setColor(QPalette::Highlight, QColor(0x21, 0x5d, 0x9c));
        dark.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
        QTest::newRow("dark") << dark;
        QPalette pale = dark;  // nothing of the theme's reads on a mid grey
        pale.setColor(QPalette::HighlightedText, QColor(0x80, 0x80, 0x80));
        pale.setColor(QPalette::WindowText, QColor(0x90, 0x90, 0x90));
        pale.setColor(QPalette::Highlight, QColor(0x70, 0x70, 0x70));
        QTest::newRow("mid grey") << pale;
    }

    void theFileNameIsReadableInAnyPalette()
    {
        QFETCH(QPalette, palette);
        form->setPalette(palette);
        form->FileNameText->ShowPath(QStringLiteral("/home/u/音楽/夜明けのうた.mp3"));
        const QImage drawn = form->FileNameText->grab().toImage();
        // The background keeps the title-bar text colour; the text is the
        // colour that contrasts most with it among the pixels drawn.
        const QColor background = drawn.pixelColor(0, 0);
        QCOMPARE(background, palette.color(QPalette::HighlightedText));
        double contrast = 1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                contrast = std::max(contrast, ContrastRatio(drawn.pixelColor(x, y), background));
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    // KDE's colours change the title-bar text of an inactive window; the
    // bar looks the same whichever window is active.
    void theBarKeepsItsColoursInAnInactiveWindow()
    {
        QPalette palette = QApplication::style()->standardPalette();
        palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0x23, 0x26, 0x29));
        palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        form->setPalette(palette);
        form->FileNameText->ShowPath(QStringLiteral("/home/u/音楽/夜明けのうた.mp3"));
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const QImage active = form->FileNameText->grab().toImage();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!form->isActiveWindow());
        const QImage inactive = form->FileNameText->grab().toImage();
        QCOMPARE(active.pixelColor(0, 0), QColor(0xff, 0xff, 0xff));
        QCOMPARE(inactive, active);
    }
};

QTEST_MAIN(FileNameLabelTest)
#include "FileNameLabelTest.moc"
