// Measuring how the window is drawn: from the style's own metrics and from
// the pixels it paints. Each check answers the problems it found, one line
// each, empty when the window passes.
#pragma once

#include <QApplication>
#include <QColor>
#include <QStringList>
#include <QTest>

class MainForm;
class QImage;
class QWidget;

namespace LookChecks {

// Whether the style can be set.
bool IsInstalled(const QString& style);

// Styles that must be there, named in SONABEL_REQUIRED_STYLES (by scripts/test):
// a missing one fails rather than passing unmeasured.
bool IsRequired(const QString& style);

// Sets the row's style; a style that is not installed skips the row, or
// fails it where the style is required. A macro, as only the test function
// itself can skip or fail.
#define LOOKCHECKS_USE_STYLE(style)                                                                     \
    do {                                                                                                \
        if (!LookChecks::IsInstalled(style)) {                                                          \
            if (LookChecks::IsRequired(style))                                                          \
                QFAIL(qPrintable(style + QStringLiteral(" is required but not installed")));            \
            QSKIP(qPrintable(QStringLiteral("NOT CHECKED: the style %1 is not installed").arg(style))); \
        }                                                                                               \
        QVERIFY(QApplication::setStyle(style));                                                         \
    } while (false)

// WCAG 2 contrast of two colours by relative luminance, 1 to 21.
double Contrast(const QColor& a, const QColor& b);

// Puts text into every box and picks a genre, so that every control shows text.
void FillEveryBox(MainForm& form);

// The controls placed on the window and its panels that are now shown.
QList<QWidget*> ShownControls(MainForm& form);

// No option button's, check box's or label's drawing reaches outside its
// own rectangle or into a neighbour's, no indicator lies outside its
// control, and no two controls' drawings come closer than two pixels.
QStringList WholeAndApart(MainForm& form);

// Each option button's and check box's indicator stands out from the panel
// by `needed`, as a text box's edge does, whatever the style's own does.
// Measured, as the edges and frames are, in the window's device pixels.
QStringList IndicatorsVisible(MainForm& form, double needed);

// Each text box's edge, its outermost device pixels, stands out from the
// panel around it by `needed`.
QStringList EdgesVisible(MainForm& form, double needed);

// So does each panel's frame.
QStringList FramesVisible(MainForm& form, double needed);

// The text of every control stands out from its background by `needed`.
QStringList TextReadable(MainForm& form, double needed);

// Prints each problem whole, as a failure's message is cut short, and
// answers whether there were none.
bool NoneFound(const QStringList& problems);

// The window as shown, in device pixels.
QImage Shot(MainForm& form);

}  // namespace LookChecks
