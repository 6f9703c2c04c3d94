// The desktop's style, fitted to the window's fixed layout: option button
// and check box indicators shrink to the controls they sit in, a text box's
// padding gives way to its line, and a text box's frame or an indicator
// that the style draws too faint against the panel gets an edge that can be
// seen.
#pragma once

#include <QHash>
#include <QProxyStyle>

class QAbstractButton;
class QLineEdit;
class QStyleOptionButton;

#include <functional>
#include <optional>
#include <utility>

class FormStyle final : public QProxyStyle {
public:
    // Wraps a fresh instance of the style named `key` (as QStyle::name()).
    explicit FormStyle(const QString& key);
    // Wraps `style`, which it takes over.
    FormStyle(QStyle* style, bool highContrast);

    using QProxyStyle::polish;
    void polish(QWidget* widget) override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // The rows that the button's caption draws: its font's glyphs can reach
    // past the line that the form gave the button.
    int CaptionHeight(const QAbstractButton* button) const;

private:
    void FitTextMargins(QLineEdit* box) const;
    void DrawIndicator(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const;
    void OutlineIndicatorIfFaint(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const;
    QImage ScaledIndicator(PrimitiveElement element, const QStyleOptionButton& button, QSize natural, qreal pixelRatio,
                           const QWidget* widget) const;
    std::optional<QRect> StraightRect(PrimitiveElement element, const QStyleOptionButton& button, QSize natural,
                                      const QWidget* widget) const;
    void DrawCaption(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const;
    QRect CaptionRect(ControlElement element, const QStyleOptionButton& button, const QFont& font,
                      const QWidget* widget) const;
    std::pair<int, int> CaptionInk(ControlElement element, const QStyleOptionButton& button, const QFont& font,
                                   const QWidget* widget) const;
    using DrawFrame = std::function<void(QPainter*)>;
    void DrawEdgeIfFaint(const QStyleOption* option, QPainter* painter, const DrawFrame& drawFrame) const;
    double NeededContrast() const;
    double StyleEdgeContrast(const QStyleOption* option, const DrawFrame& drawFrame) const;

    bool highContrast_;
    mutable bool drawingNaturalSize_ = false;
    mutable QHash<QString, double> edgeContrasts_;
    mutable QHash<QString, QRect> captionRects_;
    mutable QHash<QString, std::optional<QMargins>> indicatorMargins_;
    // Each indicator as drawn: its strongest contrast with the panel, and its ink.
    mutable QHash<QString, std::pair<double, QRect>> indicatorLooks_;
};
