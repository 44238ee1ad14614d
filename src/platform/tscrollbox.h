#pragma once

#include <QScrollArea>

// A scroll box with a sunken border two pixels wide, whose scroll range counts only its shapes; the
// picture in it fills the whole range, and at least the visible area. It routes the mouse of its
// contents (platform/mouse.h).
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
    bool eventFilter(QObject* watched, QEvent* event) override;
};
