// Measuring how the window is drawn: from the style's own metrics and from
// the pixels it paints. Each check answers the problems it found, one line
// each, empty when the window passes.
#pragma once

#include <QColor>
#include <QStringList>

class MainForm;
class QImage;
class QWidget;

namespace LookChecks {

// WCAG 2 contrast of two colours by relative luminance, 1 to 21.
double Contrast(const QColor& a, const QColor& b);

// Puts text into every box and picks a genre, so that every control shows text.
void FillEveryBox(MainForm& form);

// The controls placed on the window and its panels that are now shown.
QList<QWidget*> ShownControls(MainForm& form);

// No option button's, check box's or label's drawing reaches outside its
// own rectangle or into a neighbour's, no indicator lies outside its
// control, and no two controls' drawings touch.
QStringList WholeAndApart(MainForm& form);

// Each text box's edge stands out from the panel around it by `needed`.
QStringList EdgesVisible(MainForm& form, double needed);

// The text of every control stands out from its background by `needed`.
QStringList TextReadable(MainForm& form, double needed);

// Prints each problem whole, as a failure's message is cut short, and
// answers whether there were none.
bool NoneFound(const QStringList& problems);

// The client area as shown.
QImage Shot(MainForm& form);

}  // namespace LookChecks
