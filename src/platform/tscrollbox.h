#pragma once

#include <QScrollArea>

// A scroll box whose scroll range counts only its shapes; the picture in it fills the whole
// range, and at least the visible area.
class TScrollBox : public QScrollArea {
    Q_OBJECT

public:
    explicit TScrollBox(QWidget* parent = nullptr);

    // Recomputes the range from the visible shapes and stretches the fill-aligned picture.
    void updateRange();
    // How far the contents are scrolled.
    QPoint scrollOffset() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
