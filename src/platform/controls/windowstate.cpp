#include "platform/controls/windowstate.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

// Set on each window that refuses the maximised state.
constexpr const char* refusesMaximised = "refusesMaximised";

class MaximisedRefusal : public QObject {
public:
    explicit MaximisedRefusal(QWidget& window) : QObject(&window)
    {
        window.setProperty(refusesMaximised, true);
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->windowState() & Qt::WindowMaximized)
                restoreLater(window);
        }
        return false;
    }

private:
    // Once the state change has been taken in: asking for another state from within its own
    // notification would be overtaken by it.
    static void restoreLater(QWidget* window)
    {
        QMetaObject::invokeMethod(
            window,
            [w = QPointer<QWidget>(window)] {
                if (w && (w->windowState() & Qt::WindowMaximized))
                    w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
            },
            Qt::QueuedConnection);
    }
};

// An X window manager may maximise in one direction only, which Qt does not report as a state of the
// window: the manager's state property is read wherever it changes, and any maximised direction in
// it is asked off again. A child of the application, which keeps the connection: it goes with it.
class ManagerMaximised : public QObject, public QAbstractNativeEventFilter {
public:
    ManagerMaximised(QGuiApplication& app, xcb_connection_t* connection)
        : QObject(&app), connection_(connection), state_(atom("_NET_WM_STATE")),
          vertical_(atom("_NET_WM_STATE_MAXIMIZED_VERT")), horizontal_(atom("_NET_WM_STATE_MAXIMIZED_HORZ"))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->atom == state_ && change->state == XCB_PROPERTY_NEW_VALUE && refused(change->window) &&
            maximised(change->window))
            askNormal(change->window);
        return false;
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        const auto cookie = xcb_intern_atom(connection_, false, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    static bool refused(xcb_window_t window)
    {
        const QWidget* widget = QWidget::find(WId(window));
        return widget && widget->property(refusesMaximised).toBool();
    }

    bool maximised(xcb_window_t window) const
    {
        const auto cookie = xcb_get_property(connection_, false, window, state_, XCB_ATOM_ATOM, 0, 64);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            if (atoms[i] == vertical_ || atoms[i] == horizontal_)
                return true;
        return false;
    }

    // The request of the window-manager conventions: remove both maximised states, from an application.
    void askNormal(xcb_window_t window) const
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), &std::free);
        if (!tree)
            return;
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = state_;
        request.data.data32[0] = 0; // remove
        request.data.data32[1] = vertical_;
        request.data.data32[2] = horizontal_;
        request.data.data32[3] = 1; // a normal application asks
        xcb_send_event(connection_, false, tree->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_;
    xcb_atom_t state_;
    xcb_atom_t vertical_;
    xcb_atom_t horizontal_;
};

void watchManagerStates()
{
    static QPointer<ManagerMaximised> watching;
    if (!qGuiApp || watching)
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    watching = new ManagerMaximised(*qGuiApp, x11->connection());
    qGuiApp->installNativeEventFilter(watching);
}

} // namespace

void refuseMaximised(QWidget& window)
{
    watchManagerStates();
    new MaximisedRefusal(window);
}
