// Code 128 pictures read back by a real barcode reader (zbarimg), as drawn and after the
// trip through the printer's raster bytes.
#include "Common.h"
#include "Print/EscPos.h"
#include "TestHome.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

QString readBack(const QString &path)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<zbarimg hung>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The picture the printer would print, rebuilt from the raster bands.
QImage fromRaster(const QByteArray &bytes)
{
    int at = 6;   // prologue
    QList<QByteArray> bands;
    int width = 0;
    while (at + 5 <= bytes.size() && bytes.mid(at, 3) == QByteArray("\x1b\x2a\x21", 3)) {
        width = uchar(bytes.at(at + 3)) + 256 * uchar(bytes.at(at + 4));
        bands << bytes.mid(at + 5, 3 * width);
        at += 5 + 3 * width + 1;
    }
    QImage image(width, 24 * bands.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int b = 0; b < bands.size(); ++b)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 24; ++k)
                if (uchar(bands.at(b).at(3 * x + k / 8)) & (0x80 >> (k % 8)))
                    image.setPixel(x, 24 * b + k, qRgb(0, 0, 0));
    return image;
}

} // namespace

class TestBarcode : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsBack_data();
    void readsBack();
    void refusesWhatCode128CannotHold_data();
    void refusesWhatCode128CannotHold();
};

void TestBarcode::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(),
             "zbarimg missing: scripts/setup.sh installs zbar-tools");
}

void TestBarcode::readsBack_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("even digits") << "20160301";
    QTest::newRow("odd digits") << "1234567";
    QTest::newRow("one digit") << "7";
    QTest::newRow("letters") << "COUPON";
    QTest::newRow("lower case") << "coupon-ab";
    QTest::newRow("letters then digits") << "QJ20160301";
    QTest::newRow("digits inside") << "A123456B7";
    QTest::newRow("punctuation") << "a+b=c/d %";
}

void TestBarcode::readsBack()
{
    QFETCH(QString, code);
    TestHome home;
    const QString bmp = home.filePath("code.bmp");
    QVERIFY(Common::BarCodeBMP(code, bmp, "128"));
    QCOMPARE(readBack(bmp), code);

    // Dark bars on a light ground, the narrowest at least two pixels wide.
    const QImage image(bmp);
    QVERIFY(!image.isNull());
    int narrowest = image.width();
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
        const bool dark = qRed(image.pixel(x, image.height() / 2)) < 128;
        if (dark) {
            ++run;
        } else if (run > 0) {
            narrowest = qMin(narrowest, run);
            run = 0;
        }
    }
    QVERIFY(narrowest >= 2);
    QCOMPARE(qRed(image.pixel(0, 0)), 255);

    const QString printed = home.filePath("printed.png");
    QVERIFY(fromRaster(EscPos::raster(bmp)).save(printed));
    QCOMPARE(readBack(printed), code);
}

void TestBarcode::refusesWhatCode128CannotHold_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("symbology");
    QTest::newRow("Chinese") << "券码一" << "128";
    QTest::newRow("control character") << "A\tB" << "128";
    QTest::newRow("empty") << "" << "128";
    QTest::newRow("other symbology") << "123" << "39";
}

void TestBarcode::refusesWhatCode128CannotHold()
{
    QFETCH(QString, code);
    QFETCH(QString, symbology);
    TestHome home;
    const QString bmp = home.filePath("code.bmp");
    QVERIFY(!Common::BarCodeBMP(code, bmp, symbology));
    QVERIFY(!QFile::exists(bmp));
}

QTEST_MAIN(TestBarcode)
#include "tst_barcode.moc"
