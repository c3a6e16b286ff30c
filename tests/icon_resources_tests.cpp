// The window icon compiled into the program: every size under the resource path that the program
// loads, at its own size, with transparent corners around the opaque tile, and showing the blue
// membrane-potential trace and the red input current.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTest>

namespace {

QString iconPath(int size) {
    return QStringLiteral(":/icons/rsneuron-%1.png").arg(size);
}

bool isTraceBlue(QColor c) {
    return c.alpha() == 255 && c.blue() >= 150 && c.red() <= 90 && c.green() <= 130;
}
bool isCurrentRed(QColor c) {
    return c.alpha() == 255 && c.red() >= 170 && c.green() <= 90 && c.blue() <= 100;
}

} // namespace

class IconResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void iconAtEachSize_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 256}) {
            QTest::addRow("%d px", size) << size;
        }
    }

    void iconAtEachSize() {
        QFETCH(int, size);
        const QImage image(iconPath(size));
        QVERIFY2(!image.isNull(), qPrintable(iconPath(size) + " does not load"));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());

        const int last = size - 1;
        for (QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
            QCOMPARE(image.pixelColor(corner).alpha(), 0);
        }
        QCOMPARE(image.pixelColor(size / 2, size / 2).alpha(), 255);

        int blue = 0;
        int red = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor c = image.pixelColor(x, y);
                blue += isTraceBlue(c) ? 1 : 0;
                red += isCurrentRed(c) ? 1 : 0;
            }
        }
        // At least a line across a third of the icon in each colour.
        QVERIFY2(blue >= size / 3, qPrintable(QStringLiteral("%1 blue pixels").arg(blue)));
        QVERIFY2(red >= size / 3, qPrintable(QStringLiteral("%1 red pixels").arg(red)));
    }
};

QTEST_MAIN(IconResourcesTest)
#include "icon_resources_tests.moc"
