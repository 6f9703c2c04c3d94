// The label that shows the opened file's path. A path too long for it is
// cut on the left, so that the file's own name always shows; the label's
// text, its tooltip and its accessible description keep the whole path.
// A screen reader meets it as the window's status bar, named by the path.
// Its background is the colour of title-bar text, and its text a colour
// readable on that in any palette, light or dark.
#pragma once

#include <QColor>
#include <QLabel>

class FileNameLabel final : public QLabel {
public:
    explicit FileNameLabel(QWidget* parent = nullptr);
    void ShowPath(const QString& path);

    QColor BackgroundColour() const;
    QColor TextColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// WCAG's contrast ratio of two colours, from 1 (the same) to 21.
double ContrastRatio(const QColor& a, const QColor& b);
