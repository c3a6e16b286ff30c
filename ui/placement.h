#pragma once
// Where the program's windows go on the screen: a view opened beside the main window, clear of
// it and of the other open views; a remembered place used only while it is on a present screen
// and clear of the other windows. The geometry is pure; PlaceViewBeside applies it to widgets.
// (Keeping a window on screen once the window manager has framed it: window_frame.h.)

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace rsn {

// The client geometry for a new window of wantedClient beside the anchor's frame: its frame
// (the client plus frameMargins) wholly inside `available` and clear of the anchor and of the
// other frames, a few pixels apart. Where no free place holds the wanted size it takes the
// largest free place that holds minimumClient; where none does (a small screen) it takes the
// minimum size where it overlaps the other frames least (the anchor's above all), still wholly
// inside `available`.
QRect PlaceBeside(const QRect& available, const QRect& anchorFrame, const QList<QRect>& otherFrames,
                  QSize wantedClient, QMargins frameMargins, QSize minimumClient);

// Whether a window's frame lies mostly on the given screens: at least half of it, with a part of
// its title bar wide enough to grab.
bool LiesOnScreens(const QRect& frame, const QList<QRect>& screens);
// The same on the screens present now (QGuiApplication::screens()).
bool LiesOnPresentScreens(const QRect& frame);

// The frames of windows reopened at a start, in order: a remembered frame (its client size plus
// frameMargins) that meets neither the anchor's frame nor a frame kept before it stays; one that
// does goes where PlaceBeside puts it beside the anchor, clear of the frames kept before it, at
// its remembered size (or smaller, down to its minimum client size).
QList<QRect> Unpiled(const QRect& available, const QRect& anchorFrame, const QList<QRect>& frames,
                     QMargins frameMargins, const QList<QSize>& minimumClients);

// The top-left corner that moves `frame` as little as needed to lie inside `available`; a frame
// larger than the area keeps its top-left corner (and so its title bar) inside.
QPoint FitInside(const QRect& available, const QRect& frame);

// Gives a hidden top-level view the place PlaceBeside finds beside `anchor`, clear of
// the visible windows among `others`, with the anchor's frame margins as the view's (the window
// manager frames both alike; the view's own are known only once it is shown).
void PlaceViewBeside(QWidget* view, const QWidget* anchor, const QList<const QWidget*>& others);

} // namespace rsn
