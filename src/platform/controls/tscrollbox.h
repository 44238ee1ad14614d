#pragma once

#include <QScrollArea>

#include "platform/controls/tshape.h"

// A scroll box with a sunken border two pixels wide, whose scroll range counts only its shapes; the
// picture in it fills the whole range, and at least the visible area. It routes the mouse of its
// contents (platform/controls/mouse_router.h).
class TScrollBox : public QScrollArea, public ShapeHolder {
    Q_OBJECT

public:
    explicit TScrollBox(QWidget* parent = nullptr);

    // Recomputes the range from the visible shapes and stretches the fill-aligned picture.
    void updateRange() override;
    // How far the contents are scrolled.
    QPoint scrollOffset() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
