#pragma once
// Where the program's windows go on the screen: a view opened beside the main window, clear of
// it and of the other open views; a remembered place used only while it is on a present screen;
// and a window kept on screen once the window manager has framed and placed it.

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace rsn {

// The client geometry for a new window of wantedClient beside the anchor's frame: its frame
// (the client plus frameMargins) wholly inside `available` and clear of the anchor and of the
// other frames, a few pixels apart. Where no free place holds the wanted size it takes the
// largest free place that holds minimumClient; where none does (a small screen) it takes the
// minimum size where it overlaps the other frames least, still wholly inside `available`.
QRect PlaceBeside(const QRect& available, const QRect& anchorFrame, const QList<QRect>& otherFrames,
                  QSize wantedClient, QMargins frameMargins, QSize minimumClient);

// Whether a window's frame lies mostly on the given screens: at least half of it, with a part of
// its title bar wide enough to grab.
bool LiesOnScreens(const QRect& frame, const QList<QRect>& screens);
// The same on the screens present now (QGuiApplication::screens()).
bool LiesOnPresentScreens(const QRect& frame);

// The frame geometry recorded in the bytes of QWidget::saveGeometry(); nothing when they are not
// such a record.
std::optional<QRect> SavedFrameGeometry(const QByteArray& saved);

// The top-left corner that moves `frame` as little as needed to lie inside `available`; a frame
// larger than the area keeps its top-left corner (and so its title bar) inside.
QPoint FitInside(const QRect& available, const QRect& frame);

// The margins the window manager's frame adds around a top-level window's client area, once the
// window manager has told them (on X11: _NET_FRAME_EXTENTS, read afresh, as Qt may keep an
// earlier answer); nothing until then.
std::optional<QMargins> WindowFrameMargins(const QWidget* window);

// Gives a hidden top-level view the place PlaceBeside finds beside `anchor`, clear of
// the visible windows among `others`, with the anchor's frame margins as the view's (the window
// manager frames both alike; the view's own are known only once it is shown).
void PlaceViewBeside(QWidget* view, const QWidget* anchor, const QList<const QWidget*>& others);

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
