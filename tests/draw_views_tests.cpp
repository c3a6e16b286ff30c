// The phase plane and the f-I curve as drawn: pixels found through the views' own mapping.
#include "draw/bifurcation_view.h"
#include "draw/fi_view.h"
#include "draw/phase_plane_view.h"
#include "dynamics/phase_plane.h"
#include "model/cell.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace rsn::dynamics;

namespace {

constexpr QSize kSize(720, 520);
const PlaneRange kRange{-80, 40, -100, 150};

QImage Draw(const PhasePlaneContents& contents) {
    QImage image(kSize, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawPhasePlane(painter, contents, kSize);
    return image;
}

PhasePlaneContents Plane(float current, const Trail* trail = nullptr) {
    PhasePlaneContents contents;
    contents.model = rsn::NeuronModel::StartingAt(current, -60, 0);
    contents.range = kRange;
    contents.trail = trail;
    return contents;
}

// The colour is within a pixel of where the mapping puts the point (lines are 2 px wide).
bool ColourNear(const QImage& image, QPointF at, QRgb colour) {
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const QPoint pixel = at.toPoint() + QPoint(dx, dy);
            if (image.valid(pixel) && image.pixel(pixel) == colour) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class DrawViewsTests : public QObject {
    Q_OBJECT
private slots:
    void nullclinesWhereTheMappingPutsThem_data();
    void nullclinesWhereTheMappingPutsThem();
    void resetIsADashedJump();
    void fiCurvesAndSliderMark();
    void bifurcationBranchesAndSliderWhereTheFormulasPutThem();
    void movingCutOffDrawnAsASlantedLine();
};

void DrawViewsTests::nullclinesWhereTheMappingPutsThem_data() {
    QTest::addColumn<float>("current");
    QTest::addColumn<double>("v");
    QTest::newRow("v-nullcline at 10 pA") << 10.0F << -50.0;     // u = 0.7 * 10 * -10 + 10 = -60
    QTest::newRow("v-nullcline at 40 pA") << 40.0F << -50.0;     // moved up with the current: -30
    QTest::newRow("v-nullcline near its foot") << 0.0F << -35.0; // u = 0.7 * 25 * 5 = 87.5
}

void DrawViewsTests::nullclinesWhereTheMappingPutsThem() {
    QFETCH(float, current);
    QFETCH(double, v);
    const PhasePlaneContents contents = Plane(current);
    const QImage image = Draw(contents);
    const ChartMapping map = PhasePlaneMapping(kRange, kSize);
    const double u = VNullcline(contents.model, v, current);
    QVERIFY(ColourNear(image, map.Map(v, u), phase_plane_colours::kVNullcline));
    // Not where the other current would put it.
    const double elsewhere = VNullcline(contents.model, v, current + 30);
    QVERIFY(!ColourNear(image, map.Map(v, elsewhere), phase_plane_colours::kVNullcline));
    // The u-nullcline does not move with the current: u = -2 (v + 60) at v = -20 is -80.
    QVERIFY(ColourNear(image, map.Map(-20, -80), phase_plane_colours::kUNullcline));
}

void DrawViewsTests::resetIsADashedJump() {
    Trail trail;
    trail.Start(-40, -20);
    trail.Add(30, -25, false); // the last point before the spike
    trail.Add(-50, 75, true);  // (c, u + d) after the reset
    const QImage image = Draw(Plane(60, &trail));
    const ChartMapping map = PhasePlaneMapping(kRange, kSize);
    const QPointF from = map.Map(30, -25);
    const QPointF to = map.Map(-50, 75);
    int dashes = 0;
    int solidTrail = 0;
    constexpr int kSamples = 200;
    for (int i = 10; i < kSamples - 10; ++i) {
        const QPoint pixel = (from + (to - from) * (double(i) / kSamples)).toPoint();
        const QRgb colour = image.pixel(pixel);
        dashes += colour == phase_plane_colours::kResetJump ? 1 : 0;
        solidTrail += qBlue(colour) > qRed(colour) + 60 && qBlue(colour) > qGreen(colour) + 60;
    }
    // Dashed: drawn over part of the way only, with gaps between.
    QVERIFY2(dashes > kSamples / 5 && dashes < kSamples * 4 / 5,
             qPrintable(QString::number(dashes)));
    QCOMPARE(solidTrail, 0);
    // No line from the last point to the cut-off and down: the jump is the only way across.
    const QPointF peak = map.Map(35, -25);
    const QPointF mid = (from + peak) / 2;
    QVERIFY(!ColourNear(image, mid + QPointF(0, 20), phase_plane_colours::kResetJump));
    // The step before the spike is a solid, blue segment.
    const QPoint solid = ((map.Map(-40, -20) + from) / 2).toPoint();
    bool blue = false;
    for (int dy = -1; dy <= 1; ++dy) {
        const QRgb colour = image.pixel(solid + QPoint(0, dy));
        blue = blue || qBlue(colour) > qRed(colour) + 60;
    }
    QVERIFY(blue);
}

void DrawViewsTests::fiCurvesAndSliderMark() {
    // Two positions with known intervals: 10 ms first (100 Hz), 20 ms last (50 Hz).
    FiPoint point;
    point.resets = 4;
    point.firstReset = 1;
    point.secondReset = 11;
    point.previousReset = 100;
    point.lastReset = 120;
    FiContents contents;
    contents.points = {point, point};
    contents.points[0].current = 0;
    contents.points[1].current = 70;
    contents.sliderCurrent = 20;
    QImage image(kSize, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawFi(painter, contents, kSize);
    painter.end();
    const ChartMapping map = FiMapping(contents, kSize);
    QVERIFY(ColourNear(image, map.Map(45, 100), fi_colours::kInitial));
    QVERIFY(ColourNear(image, map.Map(45, 50), fi_colours::kAdapted));
    QVERIFY(ColourNear(image, map.Map(20, 75), fi_colours::kSlider));
    QVERIFY(!ColourNear(image, map.Map(30, 75), fi_colours::kSlider));
}

void DrawViewsTests::bifurcationBranchesAndSliderWhereTheFormulasPutThem() {
    // The regular-spiking neuron: at 20 pA the rest and the saddle are the roots of
    // 0.7 x^2 - 12 x + 20 = 0 (x = v + 60), by the quadratic formula.
    BifurcationContents contents;
    const rsn::NeuronModel model = rsn::PresetNeuron(rsn::CellClass::RS);
    contents.diagram = EquilibriumDiagram(model, rsn::CurrentSliderScale());
    contents.computed = true;
    contents.sliderCurrent = 30;
    QImage image(kSize, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawBifurcation(painter, contents, kSize);
    painter.end();
    const ChartMapping map = BifurcationMapping(contents, kSize).equilibria;
    const double k = model.k;
    const double root = std::sqrt(12.0 * 12.0 - 4 * k * 20);
    const double rest = -60 + (12 - root) / (2 * k);
    const double saddle = -60 + (12 + root) / (2 * k);
    QVERIFY(ColourNear(image, map.Map(20, rest), bifurcation_colours::kStableNode));
    QVERIFY(!ColourNear(image, map.Map(20, rest), bifurcation_colours::kSaddle));
    // The saddle's piece is dashed: found at one of a few neighbouring currents.
    bool saddleSeen = false;
    for (const double I : {18.0, 19.0, 20.0, 21.0, 22.0}) {
        const double x = (12 + std::sqrt(144 - 4 * k * I)) / (2 * k);
        saddleSeen =
            saddleSeen || ColourNear(image, map.Map(I, -60 + x), bifurcation_colours::kSaddle);
    }
    QVERIFY(saddleSeen);
    QVERIFY(!ColourNear(image, map.Map(20, saddle), bifurcation_colours::kStableNode));
    const double middle = (map.y.RangeLow + map.y.RangeHigh) / 2;
    QVERIFY(ColourNear(image, map.Map(30, middle), bifurcation_colours::kSlider));
    QVERIFY(!ColourNear(image, map.Map(40, middle), bifurcation_colours::kSlider));
}

void DrawViewsTests::movingCutOffDrawnAsASlantedLine() {
    // The low-threshold spiking neuron's cut-off is vpeak - 0.1 u: at u = 100 it is at 30 mV,
    // at u = -50 at 45 mV; the reset c + 0.04 u at u = 100 is -49 mV.
    PhasePlaneContents contents;
    contents.model = rsn::PresetNeuron(rsn::CellClass::LTS);
    contents.range = {-80, 60, -100, 150};
    QImage image(kSize, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawPhasePlane(painter, contents, kSize);
    painter.end();
    const ChartMapping map = PhasePlaneMapping(contents.range, kSize);
    const auto near = [&](double v, double u) {
        // Dash-dotted: somewhere within a few pixels along the line.
        for (int du = -6; du <= 6; du += 2) {
            const double at = u + du * (contents.range.uHigh - contents.range.uLow) / 460;
            if (ColourNear(image, map.Map(v - 0.1 * (at - u), at), phase_plane_colours::kCutOff)) {
                return true;
            }
        }
        return false;
    };
    QVERIFY(near(30, 100));
    QVERIFY(near(45, -50));
    QVERIFY(!ColourNear(image, map.Map(40, 100), phase_plane_colours::kCutOff));
}

QTEST_MAIN(DrawViewsTests)
#include "draw_views_tests.moc"
