#pragma once
// What the window manager does to the program's top-level windows: the frame it puts around
// them (read from the window itself on X11) and, after each show, keeping a window's frame on its
// screen once the window manager has framed and placed it.

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

namespace rsn {

// The margins the window manager's frame adds around a top-level window's client area, once the
// window manager has told them (on X11: _NET_FRAME_EXTENTS, read afresh, as Qt may keep an
// earlier answer); nothing until then.
std::optional<QMargins> WindowFrameMargins(const QWidget* window);

// Keeps a top-level widget's frame on its screen's available area from each show until the
// window manager has framed and placed it and the user moves it, or until a bounded number of
// geometry events has passed. A window manager frames a window some time after it is shown,
// without telling it beforehand how large the frame will be, and may place it after that: each
// move, resize, expose and state change is checked, not a clock, so the outcome does not depend
// on how busy the machine is.
class KeepOnScreen : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    ~KeepOnScreen() override;

    // Installs the helper on `window` (once; owned by the window) and returns it.
    static KeepOnScreen* Install(QWidget* window);

    // Geometry events checked after each show before the helper lets go on its own.
    static constexpr int kEventBudget = 200;

    // True from a show until the helper lets go.
    bool Watching() const { return watching; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    explicit KeepOnScreen(QWidget* window);
    void Arm();
    void FitBeforeMapping();
    void Check();

    QWidget* window;
    bool watching = false;
    bool exposed = false;
    bool settled = false; // framed, exposed and wholly on screen
    int eventsLeft = 0;
    QRect lastFrame;
    std::optional<QPoint> requested; // where this helper last moved the frame
};

} // namespace rsn
