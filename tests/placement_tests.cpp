// Where the windows go: the views opened beside the main window on screens of several sizes, a
// remembered place used only on a present screen and moved off the others' when reopened on
// them, and a window kept on screen after its show until the user moves it.

#include "tests/support/offscreen.h"
#include "ui/placement.h"
#include "ui/view_window.h"
#include "ui/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// The main window: its client size and default place; openbox's frame around it (its default
// theme under Xvfb, as _NET_FRAME_EXTENTS reports it: 1 left and right, 20 above, 5 below).
constexpr QSize kMainClient(772, 324);
constexpr QPoint kMainDefault(1000, 457);
const QMargins kOpenboxFrame(1, 20, 1, 5);
// The views' wanted client sizes, and the least a view's layout takes: a 320 x 240 plot, the
// 6-pixel margins and a status line.
constexpr QSize kPlaneClient(720, 600);
constexpr QSize kFiClient(720, 560);
constexpr QSize kViewMinimum(332, 280);

QSize Grown(QSize client, QMargins frame) {
    return {client.width() + frame.left() + frame.right(),
            client.height() + frame.top() + frame.bottom()};
}

// The main window's frame where it lands from its default place: moved left and up just enough
// for the frame to end inside the area (and no further than its top-left corner).
QRect MainFrameOn(const QRect& available, QMargins frame) {
    const QSize size = Grown(kMainClient, frame);
    int x = std::min(kMainDefault.x(), available.x() + available.width() - size.width());
    int y = std::min(kMainDefault.y(), available.y() + available.height() - size.height());
    x = std::max(x, available.x());
    y = std::max(y, available.y());
    return {QPoint(x, y), size};
}

QString Text(const QRect& r) {
    return QStringLiteral("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

enum class Expect { Apart, ViewsApart, OnScreen };

} // namespace

Q_DECLARE_METATYPE(Expect)

class PlacementTests : public QObject {
    Q_OBJECT
public:
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

private:
    QTemporaryDir settingsDir;

private slots:
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("rsneuron-placement-tests"));
    }

    // The phase plane, then the f-I curve, opened beside the main window where it lands on the
    // screen: every frame wholly inside the available area, no view below its minimum size, and
    // where there is room no frame over another.
    void viewsBesideTheWindow_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<Expect>("expect");
        QTest::addColumn<bool>("planeFullSize");
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << Expect::Apart << true;
        QTest::newRow("1600x1000") << QRect(0, 0, 1600, 1000) << Expect::Apart << true;
        QTest::newRow("1280x800") << QRect(0, 0, 1280, 800) << Expect::Apart << false;
        QTest::newRow("1280x800, taskbar above")
            << QRect(0, 32, 1280, 768) << Expect::Apart << false;
        QTest::newRow("second screen, taskbar at its left")
            << QRect(1920 + 60, 0, 1920 - 60, 1080) << Expect::Apart << true;
        QTest::newRow("screen left of the primary, below its top")
            << QRect(-1680, 120, 1680, 1050) << Expect::Apart << true;
        // Two minimum-size views fit side by side (2 x 334 + 8 <= 800), but not beside the
        // window; they may cover a strip of it.
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << Expect::ViewsApart << false;
        QTest::newRow("640x480") << QRect(0, 0, 640, 480) << Expect::OnScreen << false;
    }
    void viewsBesideTheWindow() {
        QFETCH(QRect, available);
        QFETCH(Expect, expect);
        QFETCH(bool, planeFullSize);
        const QRect mainFrame = MainFrameOn(available, kOpenboxFrame);
        const QRect planeClient =
            rsn::PlaceBeside(available, mainFrame, {}, kPlaneClient, kOpenboxFrame, kViewMinimum);
        const QRect planeFrame = planeClient.marginsAdded(kOpenboxFrame);
        const QRect fiClient = rsn::PlaceBeside(available, mainFrame, {planeFrame}, kFiClient,
                                                kOpenboxFrame, kViewMinimum);
        const QRect fiFrame = fiClient.marginsAdded(kOpenboxFrame);
        const QString layout = QStringLiteral("main %1, plane %2, f-I %3")
                                   .arg(Text(mainFrame), Text(planeFrame), Text(fiFrame));

        QVERIFY2(available.contains(planeFrame), qPrintable(layout));
        QVERIFY2(available.contains(fiFrame), qPrintable(layout));
        if (expect == Expect::OnScreen) {
            return;
        }
        for (const QRect& client : {planeClient, fiClient}) {
            QVERIFY2(client.width() >= kViewMinimum.width() &&
                         client.height() >= kViewMinimum.height(),
                     qPrintable(layout));
            QVERIFY2(client.width() <= kPlaneClient.width(), qPrintable(layout));
        }
        QVERIFY2(!planeFrame.intersects(fiFrame), qPrintable(layout));
        if (expect == Expect::ViewsApart) {
            return;
        }
        QVERIFY2(!planeFrame.intersects(mainFrame), qPrintable(layout));
        QVERIFY2(!fiFrame.intersects(mainFrame), qPrintable(layout));
        QCOMPARE(planeClient.size() == kPlaneClient, planeFullSize);
        // Beside the window: the plane's frame comes within a few pixels of the window's.
        const QRect near = mainFrame.adjusted(-16, -16, 16, 16);
        QVERIFY2(near.intersects(planeFrame), qPrintable(layout));
    }

    // Where a view does not fit at its size beside the window and the other view, it shrinks
    // (keeping its minimum) before it covers either.
    void shrinksRatherThanCovers() {
        const QRect available(0, 0, 1280, 800);
        const QRect mainFrame(506, 451, 774, 349);
        const QRect otherFrame(0, 0, 500, 440);
        const QRect client = rsn::PlaceBeside(available, mainFrame, {otherFrame}, kPlaneClient,
                                              kOpenboxFrame, kViewMinimum);
        const QRect frame = client.marginsAdded(kOpenboxFrame);
        QVERIFY2(available.contains(frame), qPrintable(Text(frame)));
        QVERIFY2(!frame.intersects(mainFrame) && !frame.intersects(otherFrame),
                 qPrintable(Text(frame)));
        QVERIFY(client.width() < kPlaneClient.width() || client.height() < kPlaneClient.height());
        QVERIFY(client.width() >= kViewMinimum.width() && client.height() >= kViewMinimum.height());
    }

    // Where no free place holds even its minimum (the screen full of views), a view covers the
    // other views rather than the main window, as long as the screen has such a place.
    void coversViewsBeforeTheMainWindow() {
        const QRect available(0, 0, 1280, 800);
        const QRect mainFrame(506, 451, 774, 349);
        const QList<QRect> views{QRect(0, 0, 498, 800), QRect(506, 0, 774, 443)};
        const QRect client = rsn::PlaceBeside(available, mainFrame, views, kPlaneClient,
                                              kOpenboxFrame, kViewMinimum);
        const QRect frame = client.marginsAdded(kOpenboxFrame);
        QVERIFY2(available.contains(frame), qPrintable(Text(frame)));
        QVERIFY2(!frame.intersects(mainFrame), qPrintable(Text(frame)));
        QCOMPARE(client.size(), kViewMinimum);
    }

    // A remembered place counts when the frame lies mostly on the present screens with part of its
    // title bar to grab.
    void remembersOnlyPlacesOnScreens_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("onScreens");
        const QRect primary(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1280, 1024);
        QTest::newRow("on the one screen")
            << QList<QRect>{primary} << QRect(100, 100, 722, 625) << true;
        QTest::newRow("on the second screen")
            << QList<QRect>{primary, right} << QRect(2200, 100, 722, 625) << true;
        QTest::newRow("second screen gone")
            << QList<QRect>{primary} << QRect(2200, 100, 722, 625) << false;
        QTest::newRow("across two screens")
            << QList<QRect>{primary, right} << QRect(1600, 200, 722, 625) << true;
        QTest::newRow("title bar above the screen")
            << QList<QRect>{primary} << QRect(300, -60, 722, 625) << false;
        QTest::newRow("mostly past the right edge")
            << QList<QRect>{primary} << QRect(1880, 100, 722, 625) << false;
        QTest::newRow("a taskbar-offset screen, left of the primary")
            << QList<QRect>{QRect(-1680, 120, 1680, 1050), primary} << QRect(-1500, 200, 722, 625)
            << true;
        QTest::newRow("no screen") << QList<QRect>{} << QRect(100, 100, 722, 625) << false;
    }
    void remembersOnlyPlacesOnScreens() {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, frame);
        QFETCH(bool, onScreens);
        QCOMPARE(rsn::LiesOnScreens(frame, screens), onScreens);
    }

    // A view's place as the settings keep it (its frame and client area, not Qt's own record),
    // read back as written; a place on no present screen, or one that is not a frame around its
    // client area, is not used.
    void restoresOnlyPlacesOnPresentScreens() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const struct {
            QPoint at;
            bool restored;
        } places[] = {{screen.topLeft() + QPoint(40, 30), true},
                      {screen.topRight() + QPoint(2000, 30), false}};
        for (const auto& place : places) {
            QWidget saved;
            saved.setGeometry(QRect(place.at, QSize(400, 300)));
            saved.winId(); // a window the screen has had
            {
                QSettings settings;
                SaveViewState(settings, &saved, QStringLiteral("views/test"), true);
            }
            const SavedView read = ReadViewState(QStringLiteral("views/test"));
            QVERIFY(read.open);
            QCOMPARE(read.frame, saved.frameGeometry());
            QCOMPARE(read.client, saved.geometry());
            QCOMPARE(rsn::LiesOnPresentScreens(read.frame), place.restored);
        }
        // A view never shown keeps the place it had; a client area outside its frame is none.
        QWidget never;
        {
            QSettings settings;
            SaveViewState(settings, &never, QStringLiteral("views/test"), false);
        }
        QVERIFY(!ReadViewState(QStringLiteral("views/test")).open);
        QVERIFY(!ReadViewState(QStringLiteral("views/test")).frame.isEmpty());
        QSettings().setValue(QStringLiteral("views/test/client"), QRect(0, 0, 5000, 10));
        QVERIFY(ReadViewState(QStringLiteral("views/test")).frame.isEmpty());
    }

    // Views reopened at a start: remembered frames that cover nothing stay; one piled on the main
    // window or on a view kept before it moves beside the window, clear of the others where the
    // screen has room.
    void reopenedViewsAreUnpiled_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QList<QRect>>("frames");
        QTest::addColumn<QList<bool>>("kept");
        const QRect wide(0, 0, 1920, 1080);
        const QRect anchor = MainFrameOn(wide, kOpenboxFrame);
        const QRect left(0, 0, 722, 625);
        const QRect below(0, 640, 722, 400);
        QTest::newRow("apart") << wide << QList<QRect>{left, below} << QList<bool>{true, true};
        QTest::newRow("on each other")
            << wide << QList<QRect>{left, left.translated(30, 30)} << QList<bool>{true, false};
        QTest::newRow("on the main window")
            << wide << QList<QRect>{left, anchor.translated(-20, -20)} << QList<bool>{true, false};
        QTest::newRow("all in one place")
            << wide << QList<QRect>{left, left, left} << QList<bool>{true, false, false};
    }
    void reopenedViewsAreUnpiled() {
        QFETCH(QRect, available);
        QFETCH(QList<QRect>, frames);
        QFETCH(QList<bool>, kept);
        const QRect anchor = MainFrameOn(available, kOpenboxFrame);
        const QList<QSize> minimums(frames.size(), kViewMinimum);
        const QList<QRect> placed =
            rsn::Unpiled(available, anchor, frames, kOpenboxFrame, minimums);
        QCOMPARE(placed.size(), frames.size());
        for (qsizetype i = 0; i < placed.size(); ++i) {
            QCOMPARE(placed[i] == frames[i], kept[i]);
            QVERIFY2(available.contains(placed[i]), qPrintable(QStringLiteral("view %1").arg(i)));
            QVERIFY(!placed[i].intersects(anchor));
            for (qsizetype j = 0; j < i; ++j) {
                QVERIFY2(!placed[i].intersects(placed[j]),
                         qPrintable(QStringLiteral("views %1 and %2").arg(j).arg(i)));
            }
            const QSize client = placed[i].marginsRemoved(kOpenboxFrame).size();
            QVERIFY(client.width() >= kViewMinimum.width());
            QVERIFY(client.height() >= kViewMinimum.height());
        }
    }

    // Shown partly off the screen, the window comes on it, moved just enough; once on screen and
    // shown, a move by the user is theirs, off the screen or not.
    void keepsOnScreenUntilTheUserMovesIt() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.resize(300, 200);
        window.move(available.right() - 100, available.bottom() - 50);
        rsn::KeepOnScreen* keeper = rsn::KeepOnScreen::Install(&window);
        QCOMPARE(rsn::KeepOnScreen::Install(&window), keeper); // one per window
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY2(available.contains(window.frameGeometry()),
                     qPrintable(Text(window.frameGeometry())));
        QCOMPARE(window.frameGeometry().bottomRight(), available.bottomRight());
        QVERIFY(keeper->Watching());

        const QPoint byUser(available.left() - 120, available.top() + 40);
        window.move(byUser);
        QTRY_VERIFY(!keeper->Watching());
        QTest::qWait(50);
        QVERIFY2(window.frameGeometry().left() < available.left() - 100,
                 qPrintable(Text(window.frameGeometry())));

        // Shown again: on screen again.
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY2(available.contains(window.frameGeometry()),
                     qPrintable(Text(window.frameGeometry())));
    }

    // The watch ends by itself after a bounded number of geometry events, whatever the clock.
    void letsGoAfterBoundedEvents() {
        QWidget window;
        window.resize(300, 200);
        window.move(20, 20);
        rsn::KeepOnScreen* keeper = rsn::KeepOnScreen::Install(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i <= rsn::KeepOnScreen::kEventBudget && keeper->Watching(); ++i) {
            window.resize(300 + (i % 2), 200);
            QCoreApplication::processEvents();
        }
        QVERIFY(!keeper->Watching());
    }
};

QTEST_MAIN(PlacementTests)
#include "placement_tests.moc"
