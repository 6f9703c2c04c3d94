// A straight line drawn corner to corner, from top right to bottom left.
#pragma once

#include <QWidget>

class SlashLine final : public QWidget {
public:
    explicit SlashLine(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
