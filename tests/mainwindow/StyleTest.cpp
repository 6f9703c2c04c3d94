// The window in each of the desktops' styles: every control whole and
// apart, every text box's edge and every indicator visible and every text
// readable.
#include "FormStyle.h"
#include "LookChecks.h"
#include "MainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QProxyStyle>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include <memory>

namespace {

// WCAG's least contrast for text, and for a control's boundary.
constexpr double readableText = 4.5, boundary = 3.0;

// Where SONABEL_LOOK_DIR names a folder, each look checked is saved there.
void SaveShot(MainForm& form, const QString& name)
{
    const QString folder = qEnvironmentVariable("SONABEL_LOOK_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QImage shot = LookChecks::Shot(form);
    shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .copy(QRect(QPoint(0, shot.height() * 3 * 5 / 6), QSize(shot.width() * 3, shot.height() * 3 / 6)))
        .save(QDir(folder).filePath(name + QStringLiteral("-bottom-x3.png")));
}

// Draws its option buttons' circles at one size whatever the rectangle,
// centred on it, and faint, as some desktops' styles do.
class OneSizeStyle final : public QProxyStyle {
public:
    static constexpr int size = 22;

    OneSizeStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight) return size;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorRadioButton) return QProxyStyle::drawPrimitive(element, option, painter, widget);
        QRectF circle(0, 0, size, size);
        circle.moveCenter(QRectF(option->rect).center());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option->palette.color(QPalette::Midlight), 1));
        painter->setBrush(option->palette.color(QPalette::Base));
        painter->drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
};

}  // namespace

class StyleTest : public QObject {
    Q_OBJECT

    QFont desktopFont_;

private slots:
    void initTestCase()
    {
        desktopFont_ = QApplication::font();
        // Run under KDE's platform theme with a colour scheme in kdeglobals:
        // the scheme's colours, or the theme was not loaded and the rows
        // would measure the style's own.
        const QString scheme = qEnvironmentVariable("SONABEL_KDE_SCHEME");
        if (scheme.isEmpty()) return;
        const QSettings colours(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("kdeglobals")),
                                QSettings::IniFormat);
        const QStringList window = colours.value(QStringLiteral("Colors:Window/BackgroundNormal")).toStringList();
        const QColor expected =
            window.size() == 3 ? QColor(window[0].toInt(), window[1].toInt(), window[2].toInt()) : QColor();
        if (expected.isValid() && QApplication::palette().color(QPalette::Window) == expected) return;
        const QString problem = QStringLiteral("the colour scheme %1 under KDE's platform theme").arg(scheme);
        if (qEnvironmentVariable("SONABEL_REQUIRED_SETUPS").split(QLatin1Char(',')).contains(QLatin1String("kde")))
            QFAIL(qPrintable(problem + QStringLiteral(" is required but not in use")));
        QSKIP(qPrintable(QStringLiteral("NOT CHECKED: ") + problem + QStringLiteral(" is not installed")));
    }

    void cleanup() { QApplication::setFont(desktopFont_); }

    void everyStyleWholeAndReadable_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("ratio");
        // The design's 12 pixels and a desktop's larger text.
        for (const char* style : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark", "Adwaita-HighContrast",
                                  "Adwaita-HighContrastInverse", "Breeze"})
            for (const double ratio : {1.0, 1.25, 1.5, 2.0})
                QTest::addRow("%s %d%%", style, int(ratio * 100)) << QString::fromLatin1(style) << ratio;
    }

    // At the device-pixel ratio the test is run at (QT_SCALE_FACTOR).
    void everyStyleWholeAndReadable()
    {
        QFETCH(QString, style);
        QFETCH(double, ratio);
        LOOKCHECKS_USE_STYLE(style);
        QFont desktop = desktopFont_;
        desktop.setPixelSize(qRound(12 * ratio));
        QApplication::setFont(desktop);
        auto form = std::make_unique<MainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // As the user reads it: some styles dim a window in the background.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        LookChecks::FillEveryBox(*form);
        // Text on the focus's highlight is the palette's, not the style's.
        form->centralWidget()->setFocus();
        const std::pair<int, const char*> panels[] = {{1, "ID3v1"}, {3, "ID3v2"}};
        QStringList problems;
        for (const auto& [position, panel] : panels) {
            form->VersionCombo->setCurrentIndex(position);
            SaveShot(*form, QStringLiteral("%1-%2-dpr%3-%4")
                                .arg(style)
                                .arg(qRound(ratio * 100))
                                .arg(qRound(form->devicePixelRatio() * 100))
                                .arg(QLatin1String(panel)));
            const QStringList found = LookChecks::WholeAndApart(*form) + LookChecks::EdgesVisible(*form, boundary)
                                      + LookChecks::FramesVisible(*form, boundary)
                                      + LookChecks::IndicatorsVisible(*form, boundary)
                                      + LookChecks::TextReadable(*form, readableText);
            for (const QString& problem : found) problems << QStringLiteral("%1 panel: %2").arg(panel, problem);
        }
        QVERIFY2(LookChecks::NoneFound(problems), "each problem is listed above");
    }

    // Where the style draws at one size whatever the rectangle, the circle
    // still fills the control's place, no further, and stands out as a
    // boundary must, however faint the style's own.
    void aStyleOfOneSizeIsDrawnInItsPlace()
    {
        QRadioButton radio(QStringLiteral("Latin1"));
        auto* oneSize = new OneSizeStyle;
        auto* fitted = new FormStyle(oneSize, false);
        fitted->setParent(&radio);
        radio.setStyle(fitted);
        // Its own colours, whichever style the tests before it left.
        radio.setPalette(oneSize->standardPalette());
        radio.resize(120, 12);
        QStyleOptionButton option;
        option.initFrom(&radio);
        option.state |= QStyle::State_Off;
        const QColor panel = radio.palette().color(QPalette::Window);
        // Where `style` draws the circle given `place`, and how much its
        // strongest pixel stands out from the panel.
        const auto drawn = [&](const QStyle* style, const QRect& place) {
            const int margin = OneSizeStyle::size;
            QImage image(place.size() + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
            image.fill(panel);
            QStyleOptionButton given = option;
            given.rect = place;
            {
                QPainter painter(&image);
                painter.translate(QPoint(margin, margin) - place.topLeft());
                style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &given, &painter, &radio);
            }
            double strongest = 1;
            QRect ink;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (const double contrast = LookChecks::Contrast(image.pixelColor(x, y), panel); contrast > 1.2) {
                        ink |= QRect(x, y, 1, 1);
                        strongest = std::max(strongest, contrast);
                    }
            return std::pair(ink.translated(place.topLeft() - QPoint(margin, margin)), strongest);
        };
        const QRect place = fitted->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &radio);
        QVERIFY(radio.rect().contains(place));
        QCOMPARE_LT(place.height(), OneSizeStyle::size);
        const auto [ink, shown] = drawn(fitted, place);
        QVERIFY2(place.contains(ink),
                 qPrintable(QDebug::toString(ink) + QStringLiteral(" outside ") + QDebug::toString(place)));
        QCOMPARE_GE(ink.height(), place.height() - 1);
        QVERIFY2(shown >= boundary, qPrintable(QStringLiteral("outline %1:1").arg(shown)));
    }
};

QTEST_MAIN(StyleTest)
#include "StyleTest.moc"
