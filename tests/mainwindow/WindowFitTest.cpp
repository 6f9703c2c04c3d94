// The window fits a laptop's screen whole, title bar and all, below a
// desktop's top bar: its text and layout grow with the desktop's text only
// as far as the screen has room, and never shrink below the design. Run on
// a 1280×800 screen at 100 %, 125 % and 200 % (QT_SCALE_FACTOR), which
// reports no work area, as Wayland does not.
#include "MainForm.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

// GNOME's top bar, and its title bar as Qt draws it on Wayland, the
// tallest of the desktops'.
constexpr int topBar = 32, titleBar = 40;

}  // namespace

class WindowFitTest : public QObject {
    Q_OBJECT

    QFont desktopFont_;

private slots:
    void initTestCase() { desktopFont_ = QApplication::font(); }

    void cleanup() { QApplication::setFont(desktopFont_); }

    void fitsBelowTheTopBar_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("at100");  // the form's text in pixels, at each scale
        QTest::addColumn<int>("at125");
        QTest::addColumn<int>("at200");
        QTest::newRow("GNOME's 11 points") << 11.0 << 15 << 12 << 12;
        QTest::newRow("KDE's 10 points") << 10.0 << 13 << 12 << 12;
        QTest::newRow("the design's 9 points") << 9.0 << 12 << 12 << 12;
    }

    void fitsBelowTheTopBar()
    {
        QFETCH(double, points);
        QFETCH(int, at100);
        QFETCH(int, at125);
        QFETCH(int, at200);
        const QScreen* screen = QApplication::primaryScreen();
        QCOMPARE(screen->geometry().size() * screen->devicePixelRatio(), QSize(1280, 800));
        const int percent = qRound(screen->devicePixelRatio() * 100);
        QVERIFY2(percent == 100 || percent == 125 || percent == 200, qPrintable(QString::number(percent)));
        QFont desktop = desktopFont_;
        desktop.setPointSizeF(points);
        QApplication::setFont(desktop);
        auto form = std::make_unique<MainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const int pixels = form->font().pixelSize();
        QCOMPARE(pixels, percent == 100 ? at100 : percent == 125 ? at125 : at200);
        // The layout grows with the text.
        QCOMPARE(form->centralWidget()->height(), qRound(506 * pixels / 12.0));
        const int height = form->height() + titleBar;
        if (percent == 200) {
            // Even the design does not fit; it is kept.
            QCOMPARE_GT(height, screen->geometry().height() - topBar);
            return;
        }
        QCOMPARE_LE(height, screen->geometry().height() - topBar);
        QCOMPARE_LE(form->width(), screen->geometry().width());
    }
};

QTEST_MAIN(WindowFitTest)
#include "WindowFitTest.moc"
