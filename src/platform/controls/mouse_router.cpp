#include "platform/controls/mouse_router.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/controls/mouse.h"
#include "platform/controls/timage.h"
#include "platform/controls/tshape.h"

namespace mouse {

namespace {

// Without capture the topmost control under the pointer takes the event: a shape over its own area,
// the picture elsewhere on screen.
Receiver topmost(QPoint at, QRect pictureArea, const std::vector<QRect>& shapes)
{
    if (!pictureArea.contains(at))
        return {};
    for (int i = static_cast<int>(shapes.size()) - 1; i >= 0; --i)
        if (shapes[i].contains(at))
            return {Receiver::shape, i};
    return {Receiver::picture};
}

} // namespace

Routing route(Action action, QPoint at, Qt::MouseButton button, Receiver held, QRect pictureArea,
              const std::vector<QRect>& shapes)
{
    if (action != Action::move && !toMouseButton(button))
        return {{}, held};
    const bool holding = held.kind != Receiver::nobody;
    const Receiver to = holding ? held : topmost(at, pictureArea, shapes);
    Receiver after = held;
    if (action == Action::press && button == Qt::LeftButton && !holding)
        after = to;
    else if (action == Action::release && button == Qt::LeftButton)
        after = {};
    return {to, after};
}

Router::Router(QWidget& contents) : QObject(&contents), contents_(contents)
{
    contents_.setMouseTracking(true);
    for (QObject* child : contents_.children())
        adopt(child);
    contents_.installEventFilter(this);
}

void Router::adopt(QObject* child)
{
    // Qt would give the picture and each shape the events over its own rectangle and hold the mouse
    // for whichever was pressed; here they all come to the contents and are routed by the rules.
    if (auto* w = qobject_cast<QWidget*>(child); w && (qobject_cast<TImage*>(w) || qobject_cast<TShape*>(w)))
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool Router::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &contents_)
        return false;
    switch (event->type()) {
    case QEvent::ChildAdded:
        adopt(static_cast<QChildEvent*>(event)->child());
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        handle(*static_cast<QMouseEvent*>(event), Action::press);
        return true;
    case QEvent::MouseMove:
        handle(*static_cast<QMouseEvent*>(event), Action::move);
        return true;
    case QEvent::MouseButtonRelease:
        handle(*static_cast<QMouseEvent*>(event), Action::release);
        return true;
    default:
        return false;
    }
}

void Router::handle(QMouseEvent& event, Action action)
{
    const Routing routing =
        route(action, event.position().toPoint(), event.button(), held_, pictureArea(), shapeAreas());
    held_ = routing.held;
    QWidget* receiver = widgetOf(routing.to);
    // The pointer takes the look of the control under it (the default arrow where that control has
    // none of its own), and keeps it while one holds the mouse.
    if (held_.kind == Receiver::nobody)
        contents_.setCursor(receiver && receiver->testAttribute(Qt::WA_SetCursor) ? receiver->cursor() : QCursor());
    if (!receiver || routing.to.kind != Receiver::picture)
        return;
    QMouseEvent passed(event.type(), receiver->mapFrom(&contents_, event.position()), event.scenePosition(),
                       event.globalPosition(), event.button(), event.buttons(), event.modifiers(),
                       event.pointingDevice());
    QCoreApplication::sendEvent(receiver, &passed);
}

QWidget* Router::widgetOf(Receiver receiver) const
{
    int shape = 0;
    for (QObject* child : contents_.children()) {
        if (receiver.kind == Receiver::picture && qobject_cast<TImage*>(child))
            return static_cast<QWidget*>(child);
        if (receiver.kind == Receiver::shape && qobject_cast<TShape*>(child) && shape++ == receiver.index)
            return static_cast<QWidget*>(child);
    }
    return nullptr;
}

QRect Router::pictureArea() const
{
    const QWidget* picture = widgetOf({Receiver::picture});
    if (!picture)
        return {};
    // Only what the scroll box shows of the picture can be pointed at.
    QRect area = picture->geometry();
    if (const QWidget* view = contents_.parentWidget())
        area &= QRect(-contents_.pos(), view->size());
    return area;
}

std::vector<QRect> Router::shapeAreas() const
{
    std::vector<QRect> areas;
    for (QObject* child : contents_.children())
        if (const auto* shape = qobject_cast<const TShape*>(child))
            areas.push_back(shape->takesMouse() ? shape->coveredRect() : QRect());
    return areas;
}

} // namespace mouse
