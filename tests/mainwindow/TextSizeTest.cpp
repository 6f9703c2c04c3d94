// The window follows the desktop's text size: a larger user-interface font
// grows its text and its whole layout by the same ratio, with nothing cut
// or touching; at the design size it is as drawn.
#include "LookChecks.h"
#include "MainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double designPoints = 9;

// The desktop's font in points that gives `ratio` times the design's
// 12 pixels at the screen's font resolution.
double PointsFor(double ratio)
{
    return designPoints * ratio * 96 / QApplication::primaryScreen()->logicalDotsPerInchY();
}

QHash<QString, QRect> PlacesOf(MainForm& form)
{
    QHash<QString, QRect> places;
    for (QWidget* control : form.centralWidget()->findChildren<QWidget*>())
        if (!control->objectName().isEmpty() && !control->objectName().startsWith(QLatin1String("qt_")))
            places.insert(control->objectName(), control->geometry());
    return places;
}

// Problems of the window built with the desktop font at `points`: places
// not grown by `ratio` and controls cut or touching, on both panels.
QStringList CheckGrown(const QHash<QString, QRect>& design, double ratio)
{
    auto form = std::make_unique<MainForm>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return {QStringLiteral("the window was never shown")};
    QStringList problems;
    if (const int pixels = form->font().pixelSize(); pixels != qRound(12 * ratio))
        problems << QStringLiteral("text of %1 pixels, not %2").arg(pixels).arg(qRound(12 * ratio));
    const QSize client = form->centralWidget()->size();
    if (client != QSize(qRound(375 * ratio), qRound(506 * ratio)))
        problems << QStringLiteral("client area %1×%2").arg(client.width()).arg(client.height());
    const QHash<QString, QRect> grown = PlacesOf(*form);
    for (auto it = design.cbegin(); it != design.cend(); ++it) {
        const QRect was = it.value(), now = grown.value(it.key());
        // The option buttons' widths follow their captions; they and the
        // check boxes may grow down where a caption's glyphs reach past
        // their line, which the look checks below see whole and apart.
        const bool captionWidth = it.key().startsWith(QLatin1String("Option"));
        const bool captionHeight = captionWidth || it.key().endsWith(QLatin1String("Check"));
        const int right = captionWidth ? now.left() : now.right() + 1;
        const int bottom = qRound((was.bottom() + 1) * ratio);
        const int edges[][2] = {
            {now.left(), qRound(was.left() * ratio)},
            {now.top(), qRound(was.top() * ratio)},
            {captionHeight ? std::min(now.bottom() + 1, bottom) : now.bottom() + 1, bottom},
            {right, captionWidth ? now.left() : qRound((was.right() + 1) * ratio)},
        };
        for (const auto& [edge, expected] : edges)
            if (edge != expected) {
                problems << QStringLiteral("%1 at %2, grown from %3")
                                .arg(it.key(), QDebug::toString(now), QDebug::toString(was));
                break;
            }
    }
    LookChecks::FillEveryBox(*form);
    for (const int position : {1, 3}) {
        form->VersionCombo->setCurrentIndex(position);
        problems << LookChecks::WholeAndApart(*form);
    }
    return problems;
}

}  // namespace

class TextSizeTest : public QObject {
    Q_OBJECT

    QFont desktopFont_;
    QHash<QString, QRect> design_;

private slots:
    void initTestCase()
    {
        desktopFont_ = QApplication::font();
        // The design's 12 pixels whatever the screen's font resolution.
        QFont design = desktopFont_;
        design.setPixelSize(12);
        QApplication::setFont(design);
        MainForm form;
        design_ = PlacesOf(form);
        QVERIFY(design_.size() > 50);
    }

    void cleanup() { QApplication::setFont(desktopFont_); }

    void theLayoutGrowsWithTheText_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("ratio");
        for (const char* style : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark", "Adwaita-HighContrast",
                                  "Adwaita-HighContrastInverse", "Breeze"})
            for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
                // Named without addRow's format, which GCC takes for a null %s argument.
                const QByteArray name = QByteArray(style) + ' ' + QByteArray::number(int(ratio * 100)) + '%';
                QTest::newRow(name.constData()) << QString::fromLatin1(style) << ratio;
            }
    }

    void theLayoutGrowsWithTheText()
    {
        QFETCH(QString, style);
        QFETCH(double, ratio);
        LOOKCHECKS_USE_STYLE(style);
        QFont desktop = desktopFont_;
        desktop.setPointSizeF(PointsFor(ratio));
        QApplication::setFont(desktop);
        const QStringList problems = CheckGrown(design_, ratio);
        QVERIFY2(LookChecks::NoneFound(problems), "each problem is listed above");
    }

    // The desktop's font in pixels, as the desktop set it.
    void aFontInPixelsCountsAsWell()
    {
        QFont desktop = desktopFont_;
        desktop.setPixelSize(18);
        QApplication::setFont(desktop);
        const QStringList problems = CheckGrown(design_, 1.5);
        QVERIFY2(LookChecks::NoneFound(problems), "each problem is listed above");
    }

    // Smaller text than the design keeps the design.
    void aSmallerFontKeepsTheDesign()
    {
        QFont desktop = desktopFont_;
        desktop.setPointSizeF(PointsFor(7 / designPoints));
        QApplication::setFont(desktop);
        const QStringList problems = CheckGrown(design_, 1.0);
        QVERIFY2(LookChecks::NoneFound(problems), "each problem is listed above");
    }

    // Run with QT_FONT_DPI and no whole-screen scaling: the desktop's
    // 9-point font grows with the screen's font resolution.
    void followsTheFontResolution()
    {
        const int dpi = QApplication::primaryScreen()->logicalDotsPerInchY();
        if (const QString expected = qEnvironmentVariable("SONABEL_EXPECTED_FONT_DPI"); !expected.isEmpty())
            QCOMPARE(dpi, expected.toInt());
        QFont desktop = desktopFont_;
        desktop.setPointSizeF(designPoints);
        QApplication::setFont(desktop);
        const QStringList problems = CheckGrown(design_, dpi / 96.0);
        QVERIFY2(LookChecks::NoneFound(problems), "each problem is listed above");
    }
};

QTEST_MAIN(TextSizeTest)
#include "TextSizeTest.moc"
