// The label that shows the opened file's path. A path too long for it is
// cut on the left, so that the file's own name always shows; the label's
// text, its tooltip and its accessible description keep the whole path.
#pragma once

#include <QLabel>

class FileNameLabel final : public QLabel {
public:
    explicit FileNameLabel(QWidget* parent = nullptr);
    void ShowPath(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
};
