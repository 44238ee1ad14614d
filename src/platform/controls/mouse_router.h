#pragma once

#include <vector>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <Qt>

class QMouseEvent;
class QWidget;

namespace mouse {

// Who takes a mouse event in a scroll box: nobody, its picture, or one of the shapes laid above
// the picture, by its place among them (0 the lowest).
struct Receiver {
    enum Kind { nobody, picture, shape };
    Kind kind = nobody;
    int index = -1; // of the shape
    friend bool operator==(const Receiver&, const Receiver&) = default;
};

enum class Action { press, move, release };

struct Routing {
    Receiver to;   // who gets the event
    Receiver held; // who holds the mouse after it
    friend bool operator==(const Routing&, const Routing&) = default;
};

// Where one event goes. pictureArea is the part of the picture on screen, in the coordinates of
// `at`; shapes gives, in stacking order, the area each shape takes events over, empty for one that
// takes none (hidden, or without a positive width and height).
Routing route(Action action, QPoint at, Qt::MouseButton button, Receiver held, QRect pictureArea,
              const std::vector<QRect>& shapes);

// The mouse of a scroll box's contents: the picture and the shapes above it take no events of
// their own; this filter holds the capture of a left press and hands each event to its receiver.
class Router : public QObject {
public:
    explicit Router(QWidget& contents);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adopt(QObject* child);
    void handle(QMouseEvent& event, Action action);
    QWidget* widgetOf(Receiver receiver) const;
    QRect pictureArea() const;
    std::vector<QRect> shapeAreas() const;

    QWidget& contents_;
    Receiver held_;
};

} // namespace mouse
