// Parking a bill (F8) and taking it back (F9) end to end on the embedded back office,
// through the real login windows and the selling window: the lines with a line discount,
// the whole-bill discount (an amount, then a rate), two coupon cards; parking the retrieved
// bill again; a swap whose parked bill cannot be fetched changes nothing. Also the line
// editor opened by a second click, and the product query (F4). A bill parked before the
// program restarts (or the cashier logs out or hands over) is taken back by F9 after it,
// coupon cards included; a second hang-up still warns that it replaces the parked bill.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "Product/queryproduct.h"
#include "Sale/ParkedCoupons.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "Seams.h"
#include "SysDataDBHelper.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TestE2eHangUp : public QObject
{
    Q_OBJECT
private slots:
    void parkAndTakeBack();
    void parkedBillSurvivesARestart();

private:
    // The program starts again into the selling window: a fresh window on the same home
    // folder and local database, the login record as it was.
    Sale *restart();
    void key(Qt::Key k);
    QStringList lines() const;
    QString text(const char *name) const;
    int storedCards() const;

};

void TestE2eHangUp::key(Qt::Key k)
{
    auto *field = WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "scanBarcode");
    field->setFocus();
    QTest::keyClick(field, k);
}

QStringList TestE2eHangUp::lines() const
{
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct")->model();
    QStringList out;
    for (int row = 0; !model->index(row, 10).data().toString().isEmpty(); ++row) {
        QStringList cells;
        for (int column = 0; column <= 9; ++column)
            cells << model->index(row, column).data().toString();
        out << cells.join('|');
    }
    return out;
}

QString TestE2eHangUp::text(const char *name) const
{
    return WidgetDriver::findIn<QWidget>(AppProperty::MainWin, name)->property("text").toString();
}

int TestE2eHangUp::storedCards() const
{
    SysDataDBHelper db;
    return ParkedCoupons::stored(db, AppProperty::userLoginInfo->UserId).size();
}

void TestE2eHangUp::parkAndTakeBack()
{
    CounterFixture till;
    // The administrator: the cashier 1001 may not give the whole-bill discount parked here.
    Sale *sale = till.logIn("branch001", true, "1000");
    QVERIFY(sale);
    auto *remind = WidgetDriver::findIn<QLabel>(sale, "quDanRemind");

    till.scan("6902345678903");
    till.scan("6902345678903");
    till.scan("6903456789014");
    // A second click on the water opens the line editor over the cart.
    auto *table = WidgetDriver::findIn<QTableView>(sale, "selectedProduct");
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 6)).center());
    auto *editor = sale->findChild<SaleEditProduct *>();
    QVERIFY(editor);
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!shots.isEmpty())
        sale->grab().save(shots + "/line_editor.png");
    QVERIFY(WidgetDriver::click(editor, "close"));
    QTRY_VERIFY(!sale->findChild<SaleEditProduct *>());
    // The water at 80 %, as the line editor answers.
    QVERIFY(QMetaObject::invokeMethod(sale, "confirmEditProductSaleInfo",
                                      Q_ARG(QJsonObject, (QJsonObject{{"Count", "2"}, {"ProductSalePrice", "2.00"},
                                                                      {"Discount", "80"}, {"AfterDiscountAmt", "1.6"},
                                                                      {"TotalAmt", "3.2"}, {"SelectRow", "0"}}))));
    // 5 off the whole bill.
    QVERIFY(WidgetDriver::click(sale, "billDiscount"));
    QVERIFY(WidgetDriver::typeInto(sale, "discountRateOrAmt", "5"));
    AppProperty::TICKETLIST = {QJsonObject{{"NO", 0}, {"CouponCode", "32200000001"}, {"ActivityId", "A"}, {"chose", true}},
                               QJsonObject{{"NO", 1}, {"CouponCode", "it's"}, {"ActivityId", "A"}, {"chose", false}}};
    const QStringList cart = lines();
    QCOMPARE(cart.size(), 2);
    QVERIFY(cart.at(0).endsWith("|2.000|2.00|80.00|1.60|3.20|【有改动】"));
    QCOMPARE(text("fareceAmt"), QString("0.70"));

    key(Qt::Key_F8);
    QCOMPARE(till.dialogs.confirms.size(), 1);
    QCOMPARE(till.dialogs.confirms.at(0), QString("确定进行挂单操作吗？"));
    QVERIFY(lines().isEmpty());
    QVERIFY(remind->isVisible());
    QVERIFY(AppProperty::TICKETLIST.isEmpty());
    QCOMPARE(storedCards(), 2);

    key(Qt::Key_F9);
    QCOMPARE(lines(), cart);
    QCOMPARE(text("discountRateOrAmt"), QString("5"));
    QCOMPARE(text("discountChar"), QString("元"));
    QCOMPARE(text("fareceAmt"), QString("0.70"));
    QVERIFY(!remind->isVisible());
    QCOMPARE(AppProperty::TICKETLIST.size(), 2);
    QCOMPARE(AppProperty::TICKETLIST.at(0).value("NO").toInt(), 0);
    QCOMPARE(AppProperty::TICKETLIST.at(1).value("NO").toInt(), 1);
    QCOMPARE(AppProperty::TICKETLIST.at(1).value("CouponCode").toString(), QString("it's"));
    QCOMPARE(storedCards(), 0);

    // Parked again and taken back: the same bill.
    key(Qt::Key_F8);
    QVERIFY(lines().isEmpty());
    key(Qt::Key_F9);
    QCOMPARE(lines(), cart);
    QCOMPARE(text("fareceAmt"), QString("0.70"));

    // A rate of 95 on the whole bill comes back as a rate.
    QVERIFY(WidgetDriver::click(sale, "billDiscount"));
    QVERIFY(WidgetDriver::typeInto(sale, "discountRateOrAmt", "95"));
    key(Qt::Key_F8);
    key(Qt::Key_F9);
    QCOMPARE(text("discountRateOrAmt"), QString("95"));
    QCOMPARE(text("discountChar"), QString());

    // A swap whose parked bill cannot be fetched keeps the cart and the parked bill.
    key(Qt::Key_F8);
    till.scan("6903456789014");
    const QStringList current = lines();
    WidgetDriver::findIn<QPushButton>(sale, "quDan")->setProperty("SaleId", "no-such-bill");
    QVERIFY(QMetaObject::invokeMethod(sale, "swapQuDan"));
    QVERIFY(till.dialogs.hasBanner(3, "取单失败"));
    QCOMPARE(lines(), current);
    QVERIFY(remind->isVisible());

    // F4: the product query over the window; Esc hands the focus back to the barcode.
    key(Qt::Key_F4);
    auto *query = sale->findChild<queryproduct *>();
    QVERIFY(query);
    QVERIFY(query->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!sale->findChild<queryproduct *>());
    QVERIFY(WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode")->hasFocus());
    till.logOut();
    AppProperty::TICKETLIST.clear();
}

Sale *TestE2eHangUp::restart()
{
    delete AppProperty::MainWin;
    AppProperty::MainWin = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A new process holds no coupon cards in memory: what F9 brings back has to come from
    // the stored rows.
    AppProperty::TICKETLIST.clear();
    // A first login's help would lie over the window.
    TestSeam<SaleTimers>::hold(SaleTimers::FirstLoginHelp);
    auto *sale = new Sale;
    AppProperty::MainWin = sale;
    sale->show();
    QApplication::setActiveWindow(sale);
    if (!QTest::qWaitForWindowActive(sale))
        return nullptr;
    return sale;
}

void TestE2eHangUp::parkedBillSurvivesARestart()
{
    CounterFixture till;
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    const auto remind = [] { return WidgetDriver::findIn<QLabel>(AppProperty::MainWin, "quDanRemind"); };

    till.scan("6901234567892");
    till.scan("6901234567892");
    till.scan("6903456789014");
    AppProperty::TICKETLIST = {QJsonObject{{"NO", 0}, {"CouponCode", "31000000002"}, {"ActivityId", "A"}, {"chose", true}},
                               QJsonObject{{"NO", 1}, {"CouponCode", "it's"}, {"ActivityId", "B"}, {"chose", false}}};
    const QStringList cart = lines();
    QCOMPARE(cart.size(), 2);
    const QString due = text("fareceAmt");
    QCOMPARE(due, QString("8.50"));

    key(Qt::Key_F8);
    QCOMPARE(till.dialogs.confirms.last(), QString("确定进行挂单操作吗？"));
    QVERIFY(lines().isEmpty());
    QVERIFY(remind()->isVisible());
    QCOMPARE(storedCards(), 2);

    // The program starts again: the window knows the bill is parked, and F9 takes it back.
    sale = restart();
    QVERIFY(sale);
    QVERIFY(remind()->isVisible());
    key(Qt::Key_F9);
    QVERIFY(!till.dialogs.hasBanner(2, "您还没有挂单"));
    QCOMPARE(lines(), cart);
    QCOMPARE(text("fareceAmt"), due);
    QVERIFY(!remind()->isVisible());
    QCOMPARE(AppProperty::TICKETLIST.size(), 2);
    QCOMPARE(AppProperty::TICKETLIST.at(0).value("CouponCode").toString(), QString("31000000002"));
    QCOMPARE(AppProperty::TICKETLIST.at(1).value("CouponCode").toString(), QString("it's"));
    QCOMPARE(AppProperty::TICKETLIST.at(1).value("NO").toInt(), 1);
    QCOMPARE(storedCards(), 0);

    // Parked again and the program restarts: a second hang-up still says that it replaces
    // the parked bill, and F9 then takes back the bill parked last.
    key(Qt::Key_F8);
    QVERIFY(lines().isEmpty());
    sale = restart();
    QVERIFY(sale);
    till.scan("6902345678903");
    const QStringList water = lines();
    till.dialogs.queueConfirmAnswer(1);
    key(Qt::Key_F8);
    QCOMPARE(till.dialogs.confirms.last(),
             QString("您现在有一挂单未处理，再次挂单会将上一挂单删除。是否继续挂单？"));
    QVERIFY(lines().isEmpty());
    sale = restart();
    QVERIFY(sale);
    key(Qt::Key_F9);
    QCOMPARE(lines(), water);
    QVERIFY(AppProperty::TICKETLIST.isEmpty());

    // Taken back: after the next start nothing is parked.
    sale = restart();
    QVERIFY(sale);
    QVERIFY(!remind()->isVisible());
    till.dialogs.clear();
    key(Qt::Key_F9);
    QVERIFY(till.dialogs.hasBanner(2, "您还没有挂单"));
    QVERIFY(lines().isEmpty());
    till.logOut();
    TestSeam<SaleTimers>::reset();
    AppProperty::TICKETLIST.clear();
}

QTEST_MAIN(TestE2eHangUp)
#include "tst_e2e_hangup.moc"
