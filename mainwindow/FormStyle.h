// The desktop's style, fitted to the window's fixed layout: option button
// and check box indicators shrink to the controls they sit in, and a text
// box whose frame the style draws too faint against the panel gets an edge
// that can be seen.
#pragma once

#include <QHash>
#include <QProxyStyle>

class QStyleOptionButton;

#include <functional>

class FormStyle final : public QProxyStyle {
public:
    // Wraps a fresh instance of the style named `key` (as QStyle::name()).
    explicit FormStyle(const QString& key);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    void DrawIndicator(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const;
    bool FitsItsPlace(PrimitiveElement element, const QStyleOption* option, const QWidget* widget) const;
    void DrawCaption(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const;
    int CaptionShift(ControlElement element, const QStyleOptionButton& button, const QFont& font,
                     const QWidget* widget) const;
    using DrawFrame = std::function<void(QPainter*)>;
    void DrawEdgeIfFaint(const QStyleOption* option, QPainter* painter, const DrawFrame& drawFrame) const;
    double StyleEdgeContrast(const QStyleOption* option, const DrawFrame& drawFrame) const;

    bool highContrast_;
    mutable bool drawingNaturalSize_ = false;
    mutable QHash<QString, double> edgeContrasts_;
    mutable QHash<QString, int> captionShifts_;
    mutable QHash<QString, bool> indicatorFits_;
};
