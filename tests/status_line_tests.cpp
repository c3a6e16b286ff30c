// The main window's status line: a single step's time while the run is paused, and the newest
// point marked on the chart at the wide spans, where one step is narrower than a pixel column;
// the hint to the chart's menu until the menu has been opened once (kept in the settings); the
// window with its status line wholly on an 800 x 600 screen.
#include "draw/chart_drawing.h"
#include "session/timer.h"
#include "tests/support/offscreen.h"
#include "trace/tick.h"
#include "ui/chart_span.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/placement.h"
#include "widgets/data_chart.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

namespace {

// The data area at the default size, and where the fixed axis puts a potential on it.
constexpr int kLeft = 50;
constexpr int kRight = 494;
constexpr int kTop = 20;
constexpr int kBottom = 237;
const QColor kBlue(0, 0, 255);
const QColor kMagenta(255, 0, 255);

double RowOf(double mV) {
    return kBottom - (mV + 60.0) / 130.0 * (kBottom - kTop);
}

// Pixels of a colour within `reach` of a point.
int CountNear(const QImage& image, const QColor& colour, QPointF at, int reach) {
    int count = 0;
    const int x0 = static_cast<int>(std::lround(at.x()));
    const int y0 = static_cast<int>(std::lround(at.y()));
    for (int y = y0 - reach; y <= y0 + reach; ++y) {
        for (int x = x0 - reach; x <= x0 + reach; ++x) {
            if (image.valid(x, y) && image.pixelColor(x, y) == colour) {
                ++count;
            }
        }
    }
    return count;
}

int CountAll(const QImage& image, const QColor& colour) {
    return CountNear(image, colour, QPointF(image.width() / 2.0, image.height() / 2.0),
                     std::max(image.width(), image.height()));
}

} // namespace

class StatusLineTests : public QObject {
    Q_OBJECT
public:
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        rsn::SetReportSink([](const QString&, const QString& text) { QFAIL(qPrintable(text)); });
    }
    void init() { QSettings().clear(); }
    void cleanupTestCase() { rsn::SetReportSink(nullptr); }

    // The status line becomes selectable with the mouse when the mouse first enters it, not
    // before (a selectable label builds a text document, which the first frame does without).
    void statusLineIsSelectableFromTheMousesFirstVisit() {
        TfrmRSNeuron window;
        QVERIFY(!(window.lblStatus->textInteractionFlags() & Qt::TextSelectableByMouse));
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(window.lblStatus, &enter);
        QVERIFY(window.lblStatus->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // Three single steps at 60 pA: the status line gives the third's time, and the chart shows
    // the newest point: at the standard span as the trace's end (a step is 4.4 pixels wide),
    // at a wide span as a ring about it; the ring goes when the run goes on.
    void singleStepsShowThemselves_data() {
        QTest::addColumn<int>("span");
        QTest::newRow("standard") << rsn::kStandardSpan;
        QTest::newRow("250 ms") << 250;
        QTest::newRow("1 s") << 1000;
        QTest::newRow("5 s") << 5000;
    }
    void singleStepsShowThemselves() {
        QFETCH(int, span);
        TfrmRSNeuron window;
        window.Timer1->SetOnTimer(nullptr); // the test gives the ticks
        window.chartSpan->Choose(span);
        window.Session().SetCurrent(60);
        for (int i = 0; i < 3; ++i) {
            window.Session().SingleStep();
        }
        QCOMPARE(window.RunSteps(), 3U);
        QVERIFY2(window.lblStatus->text().startsWith(QStringLiteral("Paused at 3 ms (step 3)")),
                 qPrintable(window.lblStatus->text()));

        // Where the newest point lands: the standard span's steps end at X 0, 1, 2 of 0..100; a
        // wide span's at 1, 2, 3 of 0..span.
        const bool standard = span == rsn::kStandardSpan;
        const double xHigh = standard ? 100.0 : span;
        const double newestX = standard ? 2.0 : 3.0;
        const QPointF newest(kLeft + newestX / xHigh * (kRight - kLeft),
                             RowOf(window.Model().LastV));
        const QImage image = window.chartNeuron->RenderImage();
        if (standard) {
            QCOMPARE(CountAll(image, kMagenta), 0);
            QVERIFY(CountNear(image, kBlue, newest, 1) > 0);
        } else {
            QVERIFY(CountNear(image, kMagenta, newest, rsn::kNewestMarkRadius + 1) > 0);
            QCOMPARE(CountAll(image, kMagenta), CountNear(image, kMagenta, newest, 6));
        }

        window.Session().SetPaused(false);
        QCOMPARE(CountAll(window.chartNeuron->RenderImage(), kMagenta), 0);
        QVERIFY(!window.lblStatus->text().startsWith(QStringLiteral("Paused")));
    }

    // The hint to the chart's menu stands until the menu opens once, and not at the next start.
    void theMenuHintStandsUntilTheMenuOpens() {
        {
            TfrmRSNeuron window;
            QCOMPARE(window.lblStatus->text(), QString::fromLatin1(TfrmRSNeuron::kMenuHint));
            QCOMPARE(window.lblStatus->accessibleName(), QStringLiteral("Status"));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.PopupChartMenu(window.chartNeuron->geometry().center());
            QTRY_VERIFY(window.chartMenu->isVisible());
            QVERIFY(window.lblStatus->text().isEmpty());
            window.chartMenu->close();
        }
        TfrmRSNeuron next;
        QVERIFY(next.lblStatus->text().isEmpty());
    }

    // On an 800 x 600 screen the window's frame, moved as the program keeps windows on the
    // screen, lies wholly on it, and its status line with it.
    void theWindowWithItsStatusLineFitsAn800x600Screen() {
        TfrmRSNeuron window;
        const QRect screen(0, 0, 800, 600);
        const QMargins frame(1, 20, 1, 5); // openbox's, as the placement tests take it
        const QRect client(TfrmRSNeuron::kDefaultPosition, window.size());
        const QRect framed = client.marginsAdded(frame);
        const QPoint topLeft = rsn::FitInside(screen, framed);
        const QRect placed(topLeft, framed.size());
        QVERIFY(screen.contains(placed));
        const QRect status =
            window.lblStatus->geometry().translated(topLeft + QPoint(frame.left(), frame.top()));
        QVERIFY(window.rect().contains(window.lblStatus->geometry()));
        QVERIFY(screen.contains(status));
        QVERIFY(!window.lblStatus->geometry().intersects(window.chartNeuron->geometry()));
    }
};

QTEST_MAIN(StatusLineTests)
#include "status_line_tests.moc"
