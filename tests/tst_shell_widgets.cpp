// The small shared widgets later windows place: the ring chart, the bill-state icon
// delegate, the empty-result panels and the start of the shift screen.
#include "AppProperty.h"
#include "AppStartup.h"
#include "BillStateIconDelegate.h"
#include "NoNoticeDataForm.h"
#include "ProportionRing.h"
#include "Shift/UserShift.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "noproductdataform.h"
#include "nosaledataform.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtMath>
#include <QtTest>

class TestShellWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void ringGeometry_data();
    void ringGeometry();
    void ringSpans_data();
    void ringSpans();
    void ringRender_data();
    void ringRender();
    void ringKeepsItsSize();
    void billStateDelegate_data();
    void billStateDelegate();
    void panelsKeepDesignedSize();
    void panelsFollowMaximisedWindow();
    void panelWithoutAncestors();
    void shiftScreenCoversParentAndGoesBack();
    void programFoldersMadeAtStart();
    void screenshots();

private:
    QString shotsDir() const;
};

void TestShellWidgets::init()
{
    AppProperty::resetToDefaults();
}

QString TestShellWidgets::shotsDir() const
{
    return qEnvironmentVariable("CASHIER_SHOTS_DIR");
}

void TestShellWidgets::ringGeometry_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("parentSize");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("full 200x100") << 1 << QSize(200, 100) << 10 << 80 << QPoint(60, 10);
    QTest::newRow("half 300x100, wide") << 2 << QSize(300, 100) << 14 << 186 << QPoint(57, 7);
    QTest::newRow("half 200x150, tall") << 2 << QSize(200, 150) << 21 << 179 << QPoint(10, 60);
    QTest::newRow("half 321x150, shift screen") << 2 << QSize(321, 150) << 21 << 279 << QPoint(21, 10);
}

void TestShellWidgets::ringGeometry()
{
    QFETCH(int, type);
    QFETCH(QSize, parentSize);
    QFETCH(int, penWidth);
    QFETCH(int, diameter);
    QFETCH(QPoint, corner);
    QWidget host;
    host.resize(parentSize);
    ProportionRing ring(&host, type, 1, 2, 3, 4, 5);
    QCOMPARE(ring.size(), parentSize);
    QCOMPARE(static_cast<int>(ring.penWidth), penWidth);
    QCOMPARE(static_cast<int>(ring.diameter), diameter);
    QCOMPARE(QPoint(ring.arcX, ring.arcY), corner);
    QCOMPARE(ring.fullAngle, type == 2 ? 180.0 : 360.0);
}

void TestShellWidgets::ringSpans_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QVector<double>>("spans");
    QTest::newRow("all zero") << 1 << QVector<double>{0, 0, 0, 0, 0} << true << QVector<double>{0, 0, 0, 0, 0};
    QTest::newRow("negative") << 1 << QVector<double>{5, -1, 0, 0, 0} << true << QVector<double>{0, 0, 0, 0, 0};
    QTest::newRow("first only") << 1 << QVector<double>{1, 0, 0, 0, 0} << false
                                << QVector<double>{5760, 0, 0, 0, 0};
    QTest::newRow("quarters, half ring") << 2 << QVector<double>{1, 1, 1, 1, 0} << false
                                         << QVector<double>{720, 720, 720, 720, 0};
    QTest::newRow("fifth takes the rest") << 1 << QVector<double>{1, 1, 1, 0, 0.5} << false
                                          << QVector<double>{5760 / 3.5, 5760 / 3.5, 5760 / 3.5, 0,
                                                             5760 - 3 * (5760 / 3.5)};
}

void TestShellWidgets::ringSpans()
{
    QFETCH(int, type);
    QFETCH(QVector<double>, values);
    QFETCH(bool, empty);
    QFETCH(QVector<double>, spans);
    ProportionRing ring(nullptr, type, values[0], values[1], values[2], values[3], values[4]);
    QCOMPARE(ring.size(), QSize(400, 300));
    QCOMPARE(ring.emptyRing, empty);
    double start = 0;
    for (int k = 0; k < 5; ++k) {
        QVERIFY2(qAbs(ring.spans[k] - spans[k]) < 1e-9, qPrintable(QString::number(k)));
        QVERIFY(qAbs(ring.starts[k] - (empty ? 0 : start)) < 1e-9);
        start += ring.spans[k];
    }
}

namespace {

// The colour on the ring's centre line at an angle (degrees, counter-clockwise from three
// o'clock), as painted.
QColor colourAt(const QImage &image, const ProportionRing &ring, double degrees)
{
    const double r = ring.diameter / 2;
    const QPointF centre(ring.arcX + r, ring.arcY + r);
    const double rad = qDegreesToRadians(degrees);
    const QPoint p = (centre + QPointF(r * qCos(rad), -r * qSin(rad))).toPoint();
    return image.pixelColor(p);
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

} // namespace

void TestShellWidgets::ringRender_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<double>>("values");
    // angle -> expected colour index (0..4 arcs, 5 empty ring, -1 background)
    QTest::addColumn<QVector<double>>("angles");
    QTest::addColumn<QVector<int>>("colours");
    // Arc 1 begins at three o'clock and runs counter-clockwise: the upper half first.
    QTest::newRow("full, two halves") << 1 << QVector<double>{1, 1, 0, 0, 0} << QVector<double>{45, 135, 225, 315}
                                      << QVector<int>{0, 0, 1, 1};
    QTest::newRow("full, four values") << 1 << QVector<double>{1, 1, 1, 1, 0}
                                       << QVector<double>{45, 135, 225, 315} << QVector<int>{0, 1, 2, 3};
    // The half ring runs from the right end over the top to the left end.
    QTest::newRow("half, right then left") << 2 << QVector<double>{0, 0, 1, 0, 1}
                                           << QVector<double>{30, 150} << QVector<int>{2, 4};
}

void TestShellWidgets::ringRender()
{
    QFETCH(int, type);
    QFETCH(QVector<double>, values);
    QFETCH(QVector<double>, angles);
    QFETCH(QVector<int>, colours);
    QWidget host;
    host.resize(300, type == 2 ? 150 : 300);
    ProportionRing ring(&host, type, values[0], values[1], values[2], values[3], values[4]);
    const QImage image = ring.grab().toImage();
    for (int i = 0; i < angles.size(); ++i) {
        const QColor got = colourAt(image, ring, angles[i]);
        QVERIFY2(near(got, ring.colours[colours[i]]),
                 qPrintable(QStringLiteral("angle %1: %2").arg(angles[i]).arg(got.name())));
    }
}

void TestShellWidgets::ringKeepsItsSize()
{
    QWidget host;
    host.resize(200, 100);
    ProportionRing ring(&host, 1, 0, 0, 0, 0, 0);
    host.resize(500, 400);
    QCOMPARE(ring.size(), QSize(200, 100));
    // The empty ring: a dashed ring in the empty colour, nothing in the arc colours.
    const QImage image = ring.grab().toImage();
    int emptyColour = 0;
    for (int deg = 0; deg < 360; deg += 3)
        if (near(colourAt(image, ring, deg), ring.colours[5]))
            ++emptyColour;
    QVERIFY2(emptyColour > 20 && emptyColour < 120, qPrintable(QString::number(emptyColour)));
}

void TestShellWidgets::billStateDelegate_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("icon");   // "" = painted as usual
    QTest::newRow("part returned") << "1" << 0 << ":/images/resource/images/returnPartIcon.png";
    QTest::newRow("all returned") << "2" << 0 << ":/images/resource/images/returnAllIcon.png";
    QTest::newRow("nothing returned") << "0" << 0 << "";
    QTest::newRow("empty state") << "" << 0 << "";
    QTest::newRow("other column of a marked row") << "2" << 3 << "";
}

void TestShellWidgets::billStateDelegate()
{
    QFETCH(QString, state);
    QFETCH(int, column);
    QFETCH(QString, icon);
    QStandardItemModel model(1, 7);
    const QStringList row{QStringLiteral("1"), QStringLiteral("XS0001"), QStringLiteral("2026-01-01"),
                          QStringLiteral("可乐"), QStringLiteral("3.00"), QStringLiteral("sale-1"), state};
    for (int c = 0; c < 7; ++c)
        model.setItem(0, c, new QStandardItem(row[c]));

    BillStateIconDelegate delegate(nullptr);
    QVERIFY(!delegate.returnAllIcon.isNull());
    QVERIFY(!delegate.returnPartIcon.isNull());
    QStyleOptionViewItem option;
    option.rect = QRect(10, 5, 81, 41);
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    option.font = QApplication::font();
    option.palette = QApplication::palette();

    auto paintWith = [&](const QAbstractItemDelegate &d) {
        QImage image(120, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        d.paint(&painter, option, model.index(0, column));
        return image;
    };
    const QImage got = paintWith(delegate);
    const QImage usual = paintWith(QItemDelegate());
    if (icon.isEmpty()) {
        QCOMPARE(got, usual);
        return;
    }
    // The icon alone, centred (whole-pixel halves), no text and no selection background.
    const QImage picture = QPixmap(icon).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage expected(120, 60, QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.drawImage(QPoint(10 + (81 / 2 - picture.width() / 2), 5 + (41 / 2 - picture.height() / 2)),
                          picture);
    }
    QCOMPARE(got, expected);
}

void TestShellWidgets::panelsKeepDesignedSize()
{
    QWidget window;
    window.resize(1024, 768);
    QWidget area(&window);
    area.resize(900, 700);
    nosaledataform sales(&area);
    NoNoticeDataForm notices(&area);
    noproductdataform products(&area);
    QCOMPARE(sales.size(), QSize(747, 675));
    QCOMPARE(notices.size(), QSize(747, 675));
    QCOMPARE(products.size(), QSize(774, 675));
    QVERIFY(!sales.layout());
    QCOMPARE(sales.findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("暂无销售记录"));
    QCOMPARE(notices.findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("暂无待处理货流"));
    QCOMPARE(products.findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("查询无结果"));
}

void TestShellWidgets::panelsFollowMaximisedWindow()
{
    AppProperty::maxMinValue = 1;
    QWidget window;
    window.resize(1366, 900);
    QWidget area(&window);
    area.resize(1000, 800);
    nosaledataform sales(&area);
    noproductdataform products(&area);
    QCOMPARE(sales.size(), QSize(1366, 900));
    QCOMPARE(products.size(), QSize(1366, 900));
    QVERIFY(sales.layout());
    QCOMPARE(sales.layout()->objectName(), QStringLiteral("verticalLayout"));
    QLabel *picture = sales.findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(picture->parentWidget(), &sales);
    sales.show();
    QTRY_COMPARE(picture->width(), 1366);
    // Later resizes of the window are not followed.
    window.resize(1500, 1000);
    QCOMPARE(sales.size(), QSize(1366, 900));
}

void TestShellWidgets::panelWithoutAncestors()
{
    AppProperty::maxMinValue = 1;
    nosaledataform alone(nullptr);
    QCOMPARE(alone.size(), QSize(747, 675));
    QWidget parentOnly;
    NoNoticeDataForm child(&parentOnly);
    QCOMPARE(child.size(), QSize(747, 675));
}

void TestShellWidgets::shiftScreenCoversParentAndGoesBack()
{
    TestHome home;
    AppProperty::userLoginInfo->UserLoginName = QStringLiteral("store001:1001");
    AppProperty::userLoginInfo->UserName = QStringLiteral("张三");
    QWidget sale;
    sale.resize(1280, 900);
    auto *scan = new QLineEdit(&sale);
    scan->setObjectName(QStringLiteral("scanBarcode"));
    sale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sale));

    QPointer<UserShift> shift = new UserShift(QStringLiteral("0"), &sale);
    QCOMPARE(shift->mode, QStringLiteral("0"));
    QCOMPARE(shift->geometry(), QRect(0, 0, 1280, 900));
    QCOMPARE(shift->findChild<QWidget *>(QStringLiteral("center"))->pos(), QPoint((1280 - 699) / 2, (900 - 700) / 2));
    QCOMPARE(shift->findChild<QLabel *>(QStringLiteral("userLoginName"))->text(), QStringLiteral("收银员：1001(张三)"));
    shift->show();
    shift->setFocus();
    QSignalSpy closed(shift.data(), &UserShift::sign_closeEvent);
    QTest::mouseClick(shift->findChild<QWidget *>(QStringLiteral("btnback")), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(shift.isNull());
    QTRY_VERIFY(scan->hasFocus());

    QCOMPARE(UserShift::workNumberOf(QStringLiteral("1001")), QStringLiteral("1001"));
    QCOMPARE(UserShift::workNumberOf(QStringLiteral("a:b:c")), QStringLiteral("b:c"));
}

// A home whose folders were deleted gets them back before anything is copied into them.
void TestShellWidgets::programFoldersMadeAtStart()
{
    TestHome home;
    QDir(home.filePath(QStringLiteral("assets"))).removeRecursively();
    createProgramFolders(home.path());
    for (const char *folder : {"assets", "logs", "Dump"})
        QVERIFY2(QFileInfo(home.filePath(QLatin1String(folder))).isDir(), folder);
    // Existing folders and their files stay.
    QFile kept(home.filePath(QStringLiteral("logs/keep.log")));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    createProgramFolders(home.path());
    QVERIFY(kept.exists());
}

// CASHIER_SHOTS_DIR names a folder for pictures a person looks at.
void TestShellWidgets::screenshots()
{
    const QString dir = shotsDir();
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    QWidget board;
    board.resize(1100, 420);
    board.setStyleSheet(QStringLiteral("background:white;"));
    QWidget fullHost(&board);
    fullHost.setGeometry(10, 10, 300, 300);
    new ProportionRing(&fullHost, 1, 500, 200, 120, 80, 100);
    QWidget halfHost(&board);
    halfHost.setGeometry(330, 10, 321, 150);
    new ProportionRing(&halfHost, 2, 500, 200, 120, 80, 100);
    QWidget emptyFull(&board);
    emptyFull.setGeometry(680, 10, 200, 200);
    new ProportionRing(&emptyFull, 1, 0, 0, 0, 0, 0);
    QWidget emptyHalf(&board);
    emptyHalf.setGeometry(330, 200, 321, 150);
    new ProportionRing(&emptyHalf, 2, 0, 0, 0, 0, 0);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    QVERIFY(board.grab().save(dir + QStringLiteral("/rings.png")));

    QWidget window;
    window.resize(760, 680);
    QWidget area(&window);
    area.resize(760, 680);
    for (int i = 0; i < 3; ++i) {
        QWidget *panel = i == 0 ? static_cast<QWidget *>(new nosaledataform(&area))
                         : i == 1 ? static_cast<QWidget *>(new NoNoticeDataForm(&area))
                                  : static_cast<QWidget *>(new noproductdataform(&area));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const char *names[] = {"panel_nosale.png", "panel_nonotice.png", "panel_noproduct.png"};
        QVERIFY(panel->grab().save(dir + QLatin1Char('/') + QLatin1String(names[i])));
        delete panel;
    }
}

QTEST_MAIN(TestShellWidgets)
#include "tst_shell_widgets.moc"
