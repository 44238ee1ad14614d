/*
 * Keeps the contents as large as the visible area or the furthest visible shape, whichever reaches
 * further, and stretches the pictures over them. The range is recomputed when the box is resized
 * and when a shape calls updateRange through ShapeHolder.
 */
#include "platform/controls/tscrollbox.h"

#include <QChildEvent>
#include <QScrollBar>

#include "platform/controls/mouse_router.h"
#include "platform/controls/timage.h"
#include "platform/controls/tshape.h"

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(false);
    // A scroll box's border: sunken, two pixels.
    setFrameShape(QFrame::WinPanel);
    setFrameShadow(QFrame::Sunken);
    // The contents come after construction: the router is made when they arrive in the viewport.
    viewport()->installEventFilter(this);
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport() && event->type() == QEvent::ChildAdded)
        if (auto* contents = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            new mouse::Router(*contents);
    return QScrollArea::eventFilter(watched, event);
}

void TScrollBox::updateRange()
{
    QWidget* contents = widget();
    // A resize can come before any contents are set.
    if (!contents)
        return;
    QSize extent = viewport()->size();
    for (QObject* child : contents->children()) {
        // TShape's isVisible reads its own flag, not Qt's, so a shape counts even while the window
        // is not shown yet.
        auto* shape = qobject_cast<TShape*>(child);
        if (!shape || !shape->isVisible())
            continue;
        const QRect r = shape->coveredRect();
        // QRect::right() is the last pixel inside, hence the 1: a shape at 300 with width 50 has
        // right() 349 and needs an extent of 350.
        extent = extent.expandedTo(QSize(r.right() + 1, r.bottom() + 1));
    }
    if (contents->size() != extent)
        contents->resize(extent);
    for (QObject* child : contents->children())
        if (auto* picture = qobject_cast<TImage*>(child))
            picture->setGeometry(QRect(QPoint(0, 0), extent));
}

QPoint TScrollBox::scrollOffset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    updateRange();
}
