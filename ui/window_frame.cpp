#include "window_frame.h"

#include "placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef RSNEURON_WITH_XCB
#include <xcb/xcb.h>
#endif

#include <cstdint>
#include <cstdlib>

namespace rsn {

Q_DECLARE_LOGGING_CATEGORY(placementLog)

namespace {

#ifdef RSNEURON_WITH_XCB
// The X connection when the windows are on X11 (other platforms may offer one for other uses).
xcb_connection_t* XConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t FrameExtentsAtom() {
    static const xcb_atom_t atom = [] {
        const char name[] = "_NET_FRAME_EXTENTS";
        xcb_connection_t* connection = XConnection();
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, sizeof name - 1, name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }();
    return atom;
}
#endif

} // namespace

std::optional<QMargins> WindowFrameMargins(const QWidget* window) {
#ifdef RSNEURON_WITH_XCB
    if (xcb_connection_t* connection = XConnection()) {
        const WId id = window->internalWinId();
        if (id == 0) {
            return std::nullopt;
        }
        const xcb_get_property_cookie_t cookie = xcb_get_property(
            connection, 0, xcb_window_t(id), FrameExtentsAtom(), XCB_ATOM_CARDINAL, 0, 4);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        std::optional<QMargins> margins;
        if (reply != nullptr && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
            xcb_get_property_value_length(reply) == 16) {
            const auto* extents = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // left, right, top, bottom
            margins = QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
        }
        std::free(reply);
        return margins;
    }
#endif
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// ---- Keeping a window on screen ---------------------------------------------------------------

KeepOnScreen* KeepOnScreen::Install(QWidget* window) {
    if (auto* existing = window->findChild<KeepOnScreen*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new KeepOnScreen(window);
}

KeepOnScreen::KeepOnScreen(QWidget* watchedWindow) : QObject(watchedWindow), window(watchedWindow) {
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (window->isVisible()) { // installed from its show event
        Arm();
        FitBeforeMapping();
    }
}

KeepOnScreen::~KeepOnScreen() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void KeepOnScreen::Arm() {
    watching = true;
    settled = false;
    requested.reset();
    eventsLeft = kEventBudget;
    // The platform window exists from the show on; its expose events tell when it is mapped.
    if (QWindow* handle = window->windowHandle()) {
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
        exposed = handle->isExposed();
    }
}

bool KeepOnScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window) {
        switch (event->type()) {
        case QEvent::Show:
            Arm();
            FitBeforeMapping();
            break;
        case QEvent::Hide:
            watching = false;
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::ActivationChange:
            Check();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Expose && watched == window->windowHandle()) {
        // Called before the window handles the event; the window already knows it.
        exposed = window->windowHandle()->isExposed();
        Check();
    }
    return QObject::eventFilter(watched, event);
}

bool KeepOnScreen::nativeEventFilter(const QByteArray& eventType, void* message,
                                     qintptr* /*result*/) {
#ifdef RSNEURON_WITH_XCB
    // The window manager sets the frame's extents on the window; Qt tells the window nothing.
    if (watching && eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
            if (change->window == xcb_window_t(window->internalWinId()) &&
                change->atom == FrameExtentsAtom()) {
                QMetaObject::invokeMethod(this, &KeepOnScreen::Check, Qt::QueuedConnection);
            }
        }
    }
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
#endif
    return false;
}

void KeepOnScreen::FitBeforeMapping() {
    // Where the program itself put the window, before any window manager had a say; its frame is
    // not known yet, so the client area stands for it.
    const QRect client = window->geometry();
    if (const QScreen* display = window->screen()) {
        const QPoint fitted = FitInside(display->availableGeometry(), client);
        if (fitted != client.topLeft()) {
            window->setGeometry(QRect(fitted, client.size()));
        }
    }
}

void KeepOnScreen::Check() {
    if (!watching) {
        return;
    }
    if (--eventsLeft < 0) {
        watching = false;
        return;
    }
    // Until the window is mapped the window manager is still framing and placing it: the places
    // reported meanwhile can be passing ones (the frame's, before it is moved into place).
    if (!exposed) {
        return;
    }
    if (window->windowState() &
        (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
        return; // the window manager's to place
    }
    // Until the window manager has told the frame's size, the client area stands for it.
    const std::optional<QMargins> margins = WindowFrameMargins(window);
    const QRect client = window->geometry();
    const QRect frame = client.marginsAdded(margins.value_or(QMargins()));
    // Once placed, a frame of the same size somewhere this helper did not ask for has been moved
    // by the user: theirs to place from now on. A frame that only changes size is the window
    // manager's new frame (or the user's resizing, which keeps to the screen anyway).
    const bool movedByUser = settled && frame.size() == lastFrame.size() &&
                             frame.topLeft() != lastFrame.topLeft() &&
                             (!requested || frame.topLeft() != *requested);
    if (movedByUser) {
        qCDebug(placementLog) << window->windowTitle() << "moved by the user to" << frame;
        watching = false;
        return;
    }
    lastFrame = frame;
    const QScreen* display = QGuiApplication::screenAt(frame.center());
    if (display == nullptr) {
        display = window->screen();
    }
    if (display == nullptr) {
        return;
    }
    const QPoint fitted = FitInside(display->availableGeometry(), frame);
    qCDebug(placementLog) << window->windowTitle() << "client" << client << "margins"
                          << (margins ? *margins : QMargins(-1, -1, -1, -1)) << "exposed" << exposed
                          << "available" << display->availableGeometry() << "->" << fitted;
    if (fitted != frame.topLeft()) {
        settled = false;
        requested = fitted;
        // Placed by its client area, which the window system puts exactly where asked, whatever
        // it believes the frame to be.
        window->setGeometry(QRect(client.topLeft() + (fitted - frame.topLeft()), client.size()));
        return;
    }
    // Framed, mapped and wholly on screen.
    settled = margins.has_value();
}

} // namespace rsn
