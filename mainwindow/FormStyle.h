// The desktop's style, fitted to the window's fixed layout: option button
// and check box indicators fit the controls they sit in, a text box's
// padding gives way to its line, and text boxes, panels and indicators
// have outlines on whole device pixels that stand out from the panel.
#pragma once

#include <QHash>
#include <QProxyStyle>

class QAbstractButton;
class QLineEdit;
class QStyleOptionButton;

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
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;

    // The rows that the button's caption draws: its font's glyphs can reach
    // past the line that the form gave the button.
    int CaptionHeight(const QAbstractButton* button) const;

private:
    void FitTextMargins(QLineEdit* box) const;
    void DrawBoxEdge(const QStyleOption* option, QPainter* painter) const;
    void DrawCaption(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const;
    QRect CaptionRect(ControlElement element, const QStyleOptionButton& button, const QFont& font,
                      const QWidget* widget) const;
    std::pair<int, int> CaptionInk(ControlElement element, const QStyleOptionButton& button, const QFont& font,
                                   const QWidget* widget) const;

    bool highContrast_;
    mutable QHash<QString, QRect> captionRects_;
};
