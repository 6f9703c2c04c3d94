// The window in each of the desktops' styles: every control whole and
// apart, every text box's edge visible and every text readable.
#include "LookChecks.h"
#include "MainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace {

// WCAG's least contrast for text.
constexpr double readableText = 4.5;

bool IsInstalled(const QString& style)
{
    return QStyleFactory::keys().contains(style, Qt::CaseInsensitive);
}

// Styles that must be there, named in SONABEL_REQUIRED_STYLES (by scripts/test).
bool IsRequired(const QString& style)
{
    return qEnvironmentVariable("SONABEL_REQUIRED_STYLES").split(QLatin1Char(',')).contains(style, Qt::CaseInsensitive);
}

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

}  // namespace

class StyleTest : public QObject {
    Q_OBJECT

private slots:
    void everyStyleWholeAndReadable_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("edge");
        // Fusion's frames are as faint as a box's edge may be; high contrast
        // asks for what WCAG asks of a control's boundary.
        const std::pair<const char*, double> styles[] = {
            {"Fusion", 1.5},
            {"Windows", 1.5},
            {"Adwaita", 1.5},
            {"Adwaita-Dark", 1.5},
            {"Adwaita-HighContrast", 3.0},
            {"Adwaita-HighContrastInverse", 3.0},
            {"Breeze", 1.5},
        };
        for (const auto& [style, edge] : styles) QTest::newRow(style) << QString::fromLatin1(style) << edge;
    }

    void everyStyleWholeAndReadable()
    {
        QFETCH(QString, style);
        QFETCH(double, edge);
        if (!IsInstalled(style)) {
            if (IsRequired(style)) QFAIL(qPrintable(style + QStringLiteral(" is required but not installed")));
            QSKIP(qPrintable(QStringLiteral("NOT CHECKED: the style %1 is not installed").arg(style)));
        }
        QVERIFY(QApplication::setStyle(style));
        auto form = std::make_unique<MainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        LookChecks::FillEveryBox(*form);
        // Text on the focus's highlight is the palette's, not the style's.
        form->centralWidget()->setFocus();
        const std::pair<int, const char*> panels[] = {{1, "ID3v1"}, {3, "ID3v2"}};
        QStringList problems;
        for (const auto& [position, panel] : panels) {
            form->VersionCombo->setCurrentIndex(position);
            SaveShot(*form, style + QLatin1Char('-') + QLatin1String(panel));
            const QStringList found = LookChecks::WholeAndApart(*form) + LookChecks::EdgesVisible(*form, edge)
                                      + LookChecks::TextReadable(*form, readableText);
            for (const QString& problem : found) problems << QStringLiteral("%1 panel: %2").arg(panel, problem);
        }
        QVERIFY2(LookChecks::NoneFound(problems), "each problem is listed above");
    }
};

QTEST_MAIN(StyleTest)
#include "StyleTest.moc"
