// A coupon through the real windows on the embedded back office (store001): typed at
// checkout it lowers the amount due, the confirmation is refused offline, after the sale the
// coupon is used in the back office and a second use is refused; the sale over the coupon
// activity's threshold prints an earned coupon after the sale receipt.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/Ticket.h"
#include "Sale/coupon.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextCodec>
#include <QtTest>

class TestE2eCoupon : public QObject
{
    Q_OBJECT
private slots:
    void typedCouponLowersTheBillAndIsUsedOnce();
    void matchedCouponOfTheMemberLowersTheBill();

private:
    QByteArray printed() const;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
};

QByteArray TestE2eCoupon::printed() const
{
    return m_spooler->printed();
}

void TestE2eCoupon::typedCouponLowersTheBillAndIsUsedOnce()
{
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();

    Sale *sale = till.logIn("store001", 0);
    QVERIFY(sale);
    till.scan("6905678901236", 5);   // soda crackers 5 x 12.80
    QCOMPARE(WidgetDriver::findIn<QLabel>(sale, "totalAmt")->text(), QString("64.00"));
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text().toDouble(), 64.0);

    QVERIFY(WidgetDriver::click(dialog, "coupon"));
    QPointer<coupon> couponDialog = dialog->findChild<coupon *>();
    QVERIFY(couponDialog);
    auto *code = WidgetDriver::findIn<QLineEdit>(couponDialog, "CodeLine");
    code->setText("31000000002");
    QTest::keyClick(code, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return couponDialog.isNull(); }, 10000));
    QVERIFY(till.dialogs.hasBanner(1, "活动券已生效"));
    // 80 % with the coupon: the selling window and the dialog show the new amount due.
    QTRY_COMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text().toDouble(), 51.2);
    QTRY_COMPARE(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1")->text().toDouble(), 51.2);

    // Offline the coupon could not be marked used: refused.
    till.backOffice().setReachable(false);
    QTest::keyClick(dialog, Qt::Key_Return);
    QCOMPARE(till.dialogs.alerts.last(), QStringLiteral("使用活动券结算必须在联网环境下操作。"));
    QVERIFY(!dialog.isNull());
    till.backOffice().setReachable(true);

    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 10000));
    FilePeek db(till.officeDb());
    QVERIFY(WidgetDriver::waitFor(
        [&] { return db.value("SELECT coupon_state FROM coupon WHERE coupon_code = '31000000002'").toInt() == 3; },
        10000));
    const QJsonObject bill = StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill").toString());
    QCOMPARE(bill.value(wire::SaleDocument.amountKey).toDouble(), 51.2);
    // Over the activity's threshold of 50: one coupon earned, printed after the sale receipt.
    // The earned coupon is handed out after the used one is marked: wait for it too.
    QString earned;
    QVERIFY(WidgetDriver::waitFor(
        [&] {
            earned = db.value("SELECT coupon_code FROM coupon WHERE client_id = '' AND coupon_code NOT LIKE '3100000000%'"
                              " AND coupon_code NOT LIKE '322%'")
                         .toString();
            return !earned.isEmpty();
        },
        10000));
    QCOMPARE(earned.size(), 11);
    const QString saleNo = db.value("SELECT sale_no FROM sale_bill").toString();
    // The coupon receipt names the earned coupon's activity (its code is a barcode picture).
    const QByteArray desc = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("凭券购买苏打饼干享八折"));
    QVERIFY(WidgetDriver::waitFor([&] { return printed().contains(desc); }, 10000));
    QVERIFY(printed().indexOf(saleNo.toLatin1()) < printed().indexOf(desc));

    // The same coupon on the next bill is refused.
    till.scan("6905678901236");
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QVERIFY(WidgetDriver::click(dialog, "coupon"));
    couponDialog = dialog->findChild<coupon *>();
    code = WidgetDriver::findIn<QLineEdit>(couponDialog, "CodeLine");
    code->setText("31000000002");
    QTest::keyClick(code, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return till.dialogs.alerts.contains("该活动券已被使用，请检查"); }, 10000));
    QVERIFY(!couponDialog.isNull());
}

// The member on the bill has a coupon of the crackers' activity: the coupon page offers it,
// "确定" applies it, and the amount due falls in the dialog and in the selling window.
void TestE2eCoupon::matchedCouponOfTheMemberLowersTheBill()
{
    CounterFixture till;
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    till.scan("6905678901236", 2);   // soda crackers 2 x 12.80
    auto *member = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
    member->setFocus();
    member->setText("8800001");
    QTest::keyClick(member, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QWidget>(sale, "clientName")->property("text").toString(), QStringLiteral("张敏"));
    // 88 % for the gold card: 11.26 a box as the cart shows it, twice.
    const double before = WidgetDriver::findIn<QLineEdit>(sale, "fareceAmt")->text().toDouble();
    QCOMPARE(before, 22.52);

    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text().toDouble(), before);
    QVERIFY(WidgetDriver::click(dialog, "coupon"));
    QPointer<coupon> couponDialog = dialog->findChild<coupon *>();
    QVERIFY(couponDialog);
    Ticket *card = nullptr;
    QVERIFY(WidgetDriver::waitFor([&] {
        for (Ticket *t : couponDialog->findChildren<Ticket *>())
            if (t->couponCode == QLatin1String("31000000001"))
                card = t;
        return card != nullptr;
    }));
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!shots.isEmpty())
        sale->grab().save(shots + "/coupon_matched.png");
    QVERIFY(WidgetDriver::click(card, "choseTicket"));
    QVERIFY(WidgetDriver::click(couponDialog, "Mconfirm"));
    QTRY_VERIFY(couponDialog.isNull());
    // The coupon's 80 % folded onto the member's 88 %: 25.60 x 70.4 %.
    QTRY_COMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text().toDouble(), 18.02);
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(sale, "fareceAmt")->text(), QStringLiteral("18.02"));
    QCOMPARE(till.dialogs.confirms.size(), 0);
}

QTEST_MAIN(TestE2eCoupon)
#include "tst_e2e_coupon.moc"
