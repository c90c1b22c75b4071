// Promotions end to end against the embedded back office, through the real login windows
// and the selling window by object name: the demo store's gift activities (buy 2 get 1 of
// one product, a separate gift product that splits off a paid line), the per-activity and
// whole-bill reductions beside the checkout button, and a coupon-tied gift activity whose
// coupon, applied and withdrawn, moves the amount due.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "Sale/Sale.h"
#include "TestSeam.h"
#include "WidgetDriver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

// The cashier's clear key is not wired yet: the test empties the cart as it would.
template <>
struct TestSeam<Sale>
{
    static void clearCart(Sale &sale) { sale.clearSaleData(); }
};

class TestE2ePromotion : public QObject
{
    Q_OBJECT
private slots:
    void giftAndSplitLines();
    void reductionsFollowTheCart();
    void couponMovesAmountDue();
    void giftLinesLeaveTheGridItsSize_data();
    void giftLinesLeaveTheGridItsSize();

private:
    // Per line: barcode, quantity, after-discount price, subtotal, remark, activity price
    // type, related activity ("id" when set), in effect, met and the reduction's share.
    QStringList lines() const;
    QString text(const char *name) const;
    bool reductionShown() const;
    void bindCoupon(const QString &activityId, int type);
    void clearCart();
    void shot(const QString &name) const;

};

QStringList TestE2ePromotion::lines() const
{
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct")->model();
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 10).data().toString().isEmpty())
            continue;
        QStringList cells;
        for (int column : {1, 4, 7, 8, 9, 18, 28, 31, 32, 33}) {
            const QString cell = model->index(row, column).data().toString();
            cells << (column == 28 && !cell.isEmpty() ? QStringLiteral("id") : cell);
        }
        out << cells.join('|');
    }
    return out;
}

QString TestE2ePromotion::text(const char *name) const
{
    return WidgetDriver::findIn<QWidget>(AppProperty::MainWin, name)->property("text").toString();
}

bool TestE2ePromotion::reductionShown() const
{
    return WidgetDriver::findIn<QLabel>(AppProperty::MainWin, "lblfcrshow")->isVisible();
}

void TestE2ePromotion::bindCoupon(const QString &activityId, int type)
{
    const QJsonArray changes{QJsonObject{{"activityId", activityId}, {"type", type}}};
    QVERIFY(QMetaObject::invokeMethod(AppProperty::MainWin, "slot_bindCoupon", Q_ARG(QJsonArray, changes)));
}

void TestE2ePromotion::clearCart()
{
    TestSeam<Sale>::clearCart(*qobject_cast<Sale *>(AppProperty::MainWin.data()));
}

void TestE2ePromotion::shot(const QString &name) const
{
    QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!dir.isEmpty())
        AppProperty::MainWin->grab().save(dir + QLatin1Char('/') + name);
}

void TestE2ePromotion::giftAndSplitLines()
{
    CounterFixture till;
    // The administrator: a whole-bill discount is given on the way (1001 may not).
    QVERIFY(till.logIn("branch001", true, "1000"));

    // Milk, buy 2 get 1: the third box becomes the gift line; at five boxes four are paid.
    till.scan("6911000000010", 2);
    QCOMPARE(lines(), QStringList({"6911000000010|2.000|3.20|6.40||||0|0|"}));
    till.scan("6911000000010");
    QCOMPARE(lines(), QStringList({"6911000000010|2.000|3.20|6.40||1|id|1|1|",
                                   "6911000000010|1.000|0.00|0.00|【赠品】|3|id|1|1|"}));
    QCOMPARE(text("fareceAmt"), QString("6.40"));
    till.scan("6911000000010", 2);
    QCOMPARE(lines(), QStringList({"6911000000010|4.000|3.20|12.80||1|id|1|1|",
                                   "6911000000010|1.000|0.00|0.00|【赠品】|3|id|1|1|"}));

    // Two cases of water bring one cola free; a second cola splits off a paid line above it.
    till.scan("6902345678910", 2);
    till.scan("6901234567892");
    QCOMPARE(lines().mid(2), QStringList({"6902345678910|2.000|22.00|44.00|||id|1|1|",
                                          "6901234567892|1.000|0.00|0.00|【赠品】|3|id|1|1|"}));
    till.scan("6901234567892");
    QCOMPARE(lines().mid(2), QStringList({"6902345678910|2.000|22.00|44.00|||id|1|1|",
                                          "6901234567892|1.000|3.00|3.00||1|id|1|1|",
                                          "6901234567892|1.000|0.00|0.00|【赠品】|3|id|1|1|"}));
    QCOMPARE(text("totalAmt"), QString("59.80"));
    QCOMPARE(text("totalCount"), QString("9.000"));
    QCOMPARE(text("fareceAmt"), QString("59.80"));
    QVERIFY(!reductionShown());
    shot("gift_and_split_lines.png");

    // The engine parks the whole-bill discount while it runs and puts it back: a rate typed
    // before a scan still stands after it.
    QVERIFY(WidgetDriver::typeInto(AppProperty::MainWin, "discountRateOrAmt", "90"));
    till.scan("6911000000010");
    QCOMPARE(text("discountRateOrAmt"), QString("90"));
    QCOMPARE(text("totalAmt"), QString("59.80"));
    QCOMPARE(text("fareceAmt"), QString("53.82"));
    // The sixth box is the second gift.
    QCOMPARE(lines().mid(0, 2), QStringList({"6911000000010|4.000|3.20|12.80||1|id|1|1|",
                                             "6911000000010|2.000|0.00|0.00|【赠品】|3|id|1|1|"}));
    QVERIFY(till.dialogs.banners.isEmpty());
    QVERIFY(till.dialogs.alerts.isEmpty());
}

void TestE2ePromotion::reductionsFollowTheCart()
{
    CounterFixture till;
    QVERIFY(till.logIn("branch001"));
    const auto label = [this] { return reductionShown() ? text("lblfcrshow") : QString("hidden"); };

    // Apple chips: 5 off once they reach 30.
    till.scan("200032100500004904", 3);
    QCOMPARE(text("fareceAmt"), QString("26.40"));
    QCOMPARE(label(), QString("hidden"));
    till.scan("200032100500004904");
    QCOMPARE(text("totalAmt"), QString("35.20"));
    QCOMPARE(text("fareceAmt"), QString("30.20"));
    QCOMPARE(label(), QString("已减5.00元"));
    QCOMPARE(lines(), QStringList({"200032100500004904|4.000|8.80|35.20||0|id|1|1|5.00"}));

    // Milk by the case: 8 off per full 100, added to the chips' 5.
    till.scan("6911000000027", 2);
    QCOMPARE(label(), QString("已减13.00元"));
    QCOMPARE(text("fareceAmt"), QString("166.20"));
    till.scan("6911000000027");
    QCOMPARE(label(), QString("已减21.00元"));
    QCOMPARE(text("totalAmt"), QString("251.20"));
    QCOMPARE(text("fareceAmt"), QString("230.20"));
    QCOMPARE(lines().at(1), QString("6911000000027|3.000|72.00|216.00||0|id|1|1|16.00"));
    shot("reduction_label.png");

    TestSeam<Sale>::clearCart(*qobject_cast<Sale *>(AppProperty::MainWin.data()));
    QCOMPARE(label(), QString("hidden"));
    QCOMPARE(text("fareceAmt"), QString("0.00"));

    // Tissue brings the whole-bill rule: 10 off per full 100 of the bill.
    till.scan("6907890123458", 6);
    QCOMPARE(text("fareceAmt"), QString("95.40"));
    QCOMPARE(label(), QString("hidden"));
    till.scan("6907890123458");
    QCOMPARE(text("totalAmt"), QString("111.30"));
    QCOMPARE(text("fareceAmt"), QString("101.30"));
    QCOMPARE(label(), QString("已减10.00元"));
    shot("whole_bill_reduction.png");

    // Clearing the cart drops the rule: the next bill's 110 of water takes nothing off.
    TestSeam<Sale>::clearCart(*qobject_cast<Sale *>(AppProperty::MainWin.data()));
    till.scan("6902345678910", 5);
    QCOMPARE(text("totalAmt"), QString("110.00"));
    QCOMPARE(text("fareceAmt"), QString("110.00"));
    QCOMPARE(label(), QString("hidden"));
    QVERIFY(till.dialogs.banners.isEmpty());
}

void TestE2ePromotion::couponMovesAmountDue()
{
    CounterFixture till;
    QVERIFY(till.logIn("branch001"));
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct")->model();

    // Dish soap, buy 2 get 1 only with the activity's coupon: without it, no gift.
    till.scan("6912000000017", 3);
    QCOMPARE(lines(), QStringList({"6912000000017|3.000|8.50|25.50|||id|0|1|"}));
    QCOMPARE(text("fareceAmt"), QString("25.50"));
    const QString activity = model->index(0, 28).data().toString();
    QVERIFY(!activity.isEmpty());

    bindCoupon(activity, 1);
    const QStringList bound{"6912000000017|2.000|8.50|17.00||1|id|1|1|",
                            "6912000000017|1.000|0.00|0.00|【赠品】|3|id|1|1|"};
    QCOMPARE(lines(), bound);
    QCOMPARE(text("fareceAmt"), QString("17.00"));
    // The dialog may send a change twice: a second apply changes nothing.
    bindCoupon(activity, 1);
    QCOMPARE(lines(), bound);
    QCOMPARE(text("fareceAmt"), QString("17.00"));

    bindCoupon(activity, 2);
    QCOMPARE(lines(), QStringList({"6912000000017|3.000|8.50|25.50|||id|0|1|"}));
    QCOMPARE(text("fareceAmt"), QString("25.50"));
    bindCoupon(activity, 2);
    QCOMPARE(text("fareceAmt"), QString("25.50"));
    QVERIFY(till.dialogs.banners.isEmpty());
}

void TestE2ePromotion::giftLinesLeaveTheGridItsSize_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<int>("noCodeLines");   // typed amounts before the gift, each a line of its own
    QTest::newRow("single-store") << QStringLiteral("store001") << 0;
    QTest::newRow("chain-store") << QStringLiteral("branch001") << 0;
    QTest::newRow("chain-store, a bill of twelve lines first") << QStringLiteral("branch001") << 10;
}

// A gift line takes a blank row of the grid, and the grid stays the ten rows the 1024 x 768
// window shows: no scroll bar for a few lines, nor for the next bill's one line.
void TestE2ePromotion::giftLinesLeaveTheGridItsSize()
{
    QFETCH(QString, store);
    QFETCH(int, noCodeLines);
    CounterFixture till;
    QVERIFY(till.logIn(store));
    auto *table = WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct");
    auto *noCode = WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "noCodeCash");
    for (int i = 0; i < noCodeLines; ++i) {
        noCode->setFocus();
        QTest::keyClicks(noCode, QString::number(i + 1));
        QTest::keyClick(noCode, Qt::Key_Return);
    }
    const auto scrolls = [table] {
        QCoreApplication::processEvents();
        return table->verticalScrollBar()->isVisible();
    };
    QVERIFY(!scrolls());

    // Two cases of water bring one cola free: three lines, the gift one among them.
    till.scan("6902345678910", 2);
    till.scan("6901234567892");
    QCOMPARE(lines().size(), noCodeLines + 2);
    QVERIFY(lines().last().contains(QStringLiteral("【赠品】")));
    QCOMPARE(table->model()->rowCount(), qMax(10, noCodeLines + 2));
    QCOMPARE(scrolls(), noCodeLines + 2 > 10);
    shot(QStringLiteral("gift_line_grid_%1.png").arg(store));

    // Every line deleted (Ctrl+Delete), then the next customer's one cola.
    auto *scan = WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "scanBarcode");
    QTest::keyClick(scan, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(lines().isEmpty());
    till.scan("6901234567892");
    QCOMPARE(lines().size(), 1);
    QCOMPARE(table->model()->rowCount(), 10);
    QVERIFY(!scrolls());
}

QTEST_MAIN(TestE2ePromotion)
#include "tst_e2e_promotion.moc"
