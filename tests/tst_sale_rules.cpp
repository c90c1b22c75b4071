// The selling window's arithmetic without a window: cart column widths per edition, the
// rows of the cart's grid (never more than fit: no scroll bar for two or three lines), the
// store name on the title bar, the checkout key's caption, the mark of a paid bill not yet
// saved and whether a phone paid it, and what is said when such a bill cannot be kept.
#include "Sale/SaleRules.h"

#include <QJsonArray>
#include <QtTest>

class TestSaleRules : public QObject
{
    Q_OBJECT

private slots:
    void columnWidths_data();
    void columnWidths();
    void gridRows_data();
    void gridRows();
    void storeName_data();
    void storeName();
    void checkoutCaption_data();
    void checkoutCaption();
    void fixedBillMark_data();
    void fixedBillMark();
    void paidByPhone_data();
    void paidByPhone();
    void keptWhenOfficeAway_data();
    void keptWhenOfficeAway();
    void notKept();
};

void TestSaleRules::columnWidths_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("chain");
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("1024 single-store") << 1024.0 << false
                                       << QVector<int>{40, 122, 184, 61, 61, 102, 61, 102, 122, 163};
    QTest::newRow("1024 chain-store, unit hidden") << 1024.0 << true
                                                   << QVector<int>{40, 122, 204, -1, 81, 102, 61, 102, 122, 184};
    QTest::newRow("1920 single-store") << 1920.0 << false
                                       << QVector<int>{76, 230, 345, 115, 115, 192, 115, 192, 230, 307};
    QTest::newRow("1030 chain-store") << 1030.0 << true
                                      << QVector<int>{41, 123, 206, -1, 82, 103, 61, 103, 123, 185};
}

void TestSaleRules::columnWidths()
{
    QFETCH(double, width);
    QFETCH(bool, chain);
    QFETCH(QVector<int>, expected);
    QCOMPARE(SaleRules::cartColumnWidths(width, chain), expected);
}

void TestSaleRules::gridRows_data()
{
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<int>("cartRows");
    QTest::addColumn<int>("expected");
    // The restored window's rows area (415 pixels): its ten rows of 41.
    QTest::newRow("restored, empty cart") << 415 << 0 << 10;
    QTest::newRow("restored, 2 lines") << 415 << 2 << 10;
    QTest::newRow("restored, 3 lines and a gift line") << 415 << 4 << 10;
    QTest::newRow("restored, 12 lines scroll") << 415 << 12 << 12;
    // 409 pixels do not hold ten whole rows: nine, the last stretched.
    QTest::newRow("a pixel short of ten rows") << 409 << 2 << 9;
    QTest::newRow("exactly ten rows") << 410 << 0 << 10;
    // Maximised on 1080 pixels (a rows area of 727): 17 whole rows, not the 20 that scrolled.
    QTest::newRow("maximised, 2 lines") << 727 << 2 << 17;
    QTest::newRow("maximised, 17 lines") << 727 << 17 << 17;
    QTest::newRow("maximised, 25 lines") << 727 << 25 << 25;
    QTest::newRow("no height yet") << 0 << 3 << 3;
}

void TestSaleRules::gridRows()
{
    QFETCH(int, viewportHeight);
    QFETCH(int, cartRows);
    QFETCH(int, expected);
    QCOMPARE(SaleRules::cartGridRows(viewportHeight, cartRows), expected);
    // Whole rows of 41 never overrun the rows area unless the lines do.
    if (expected > cartRows)
        QVERIFY(expected * SaleRules::CartRowHeight <= viewportHeight);
}

void TestSaleRules::storeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    const QString twenty = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
    QTest::newRow("20 characters unchanged") << twenty << twenty;
    QTest::newRow("21 characters broken after the 14th")
        << twenty + QStringLiteral("A") << twenty.left(14) + QStringLiteral("\n") + twenty.mid(14) + QStringLiteral("A");
    QTest::newRow("empty") << QString() << QString();
}

void TestSaleRules::storeName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(SaleRules::wrapStoreName(name), shown);
}

void TestSaleRules::checkoutCaption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("default space key") << QStringLiteral("空格键") << QStringLiteral("(空格键)");
    QTest::newRow("unassigned") << QStringLiteral("NULL") << QStringLiteral("(无)");
    QTest::newRow("a combination") << QStringLiteral("Ctrl+F9") << QStringLiteral("(Ctrl+F9)");
}

void TestSaleRules::checkoutCaption()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QCOMPARE(SaleRules::checkoutKeyCaption(name), caption);
    // Centred on x 50 with integer halves: a 71 wide caption starts at 15.
    QCOMPARE(SaleRules::checkoutKeyX(71), 15);
    QCOMPARE(SaleRules::checkoutKeyX(70), 15);
}

void TestSaleRules::fixedBillMark_data()
{
    QTest::addColumn<bool>("phonePaid");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("mark");
    QTest::newRow("cash, Space") << false << "空格键" << "已收款，待保存：按空格键重新上传";
    QTest::newRow("phone, Space") << true << "空格键" << "已手机收款，待保存：按空格键重新上传";
    QTest::newRow("rebound") << false << "Ctrl+F12" << "已收款，待保存：按Ctrl+F12重新上传";
    QTest::newRow("no key") << true << "NULL" << "已手机收款，待保存：点结算重新上传";
    QTest::newRow("nothing stored") << false << "" << "已收款，待保存：点结算重新上传";
}

void TestSaleRules::fixedBillMark()
{
    QFETCH(bool, phonePaid);
    QFETCH(QString, key);
    QFETCH(QString, mark);
    QCOMPARE(SaleRules::fixedBillMarkText(phonePaid, key), mark);
}

void TestSaleRules::paidByPhone_data()
{
    QTest::addColumn<QJsonObject>("payment");
    QTest::addColumn<bool>("byPhone");
    QTest::newRow("cash") << QJsonObject{{"CashAmt", 30}, {"AlipayAmt", 0}, {"WeChatPayAmt", 0}} << false;
    QTest::newRow("nothing named") << QJsonObject() << false;
    QTest::newRow("Alipay") << QJsonObject{{"CashAmt", 0}, {"AlipayAmt", 12.5}} << true;
    QTest::newRow("WeChat Pay with cash") << QJsonObject{{"CashAmt", 10}, {"WeChatPayAmt", 0.01}} << true;
    QTest::newRow("bank card and stored value") << QJsonObject{{"BankAmt", 20}, {"PreAmt", 10}} << false;
}

void TestSaleRules::paidByPhone()
{
    QFETCH(QJsonObject, payment);
    QFETCH(bool, byPhone);
    QCOMPARE(SaleRules::paidByPhone(payment), byPhone);
}

void TestSaleRules::keptWhenOfficeAway_data()
{
    QTest::addColumn<QJsonObject>("payment");
    QTest::addColumn<bool>("kept");
    const QJsonArray none;
    QTest::newRow("cash with change") << QJsonObject{{"CashAmt", 42.5}, {"GivechangeAmt", 7.5}, {"FAReceAmt", 42.5},
                                                     {"ReceAmt", 42.5}, {"CouponIdList", none}} << true;
    QTest::newRow("bank card") << QJsonObject{{"BankAmt", 42.5}, {"FAReceAmt", 42.5}, {"ReceAmt", 42.5}} << true;
    QTest::newRow("cash and bank card") << QJsonObject{{"CashAmt", 20}, {"BankAmt", 22.5}, {"FAReceAmt", "42.50"},
                                                       {"ReceAmt", 42.5}} << true;
    // Still the cashier's: a refund through the gateway may void it while she is there.
    QTest::newRow("phone") << QJsonObject{{"AlipayAmt", 42.5}, {"FAReceAmt", 42.5}, {"ReceAmt", 42.5}} << false;
    QTest::newRow("cash and phone") << QJsonObject{{"CashAmt", 20}, {"WeChatPayAmt", 22.5}, {"FAReceAmt", 42.5},
                                                   {"ReceAmt", 42.5}} << false;
    QTest::newRow("an earlier debt, paid in full now")
        << QJsonObject{{"CashAmt", 10}, {"FAReceAmt", 10}, {"ReceAmt", 10}, {"RemainArrears", 30}} << true;
    QTest::newRow("stored value") << QJsonObject{{"PreAmt", 10}, {"CashAmt", 32.5}, {"FAReceAmt", 42.5},
                                                 {"ReceAmt", 42.5}} << false;
    QTest::newRow("a debt") << QJsonObject{{"CashAmt", 40}, {"FAReceAmt", 42.5}, {"ReceAmt", 40},
                                           {"RemainArrears", 2.5}} << false;
    QTest::newRow("a coupon") << QJsonObject{{"CashAmt", 42.5}, {"FAReceAmt", 42.5}, {"ReceAmt", 42.5},
                                             {"CouponIdList", QJsonArray{QJsonObject{{"CouponId", "cp-1"}}}}} << false;
}

void TestSaleRules::keptWhenOfficeAway()
{
    QFETCH(QJsonObject, payment);
    QFETCH(bool, kept);
    QCOMPARE(SaleRules::keptWhenOfficeAway(payment), kept);
}

void TestSaleRules::notKept()
{
    QCOMPARE(SaleRules::notKeptText(QStringLiteral("空格键")),
             QStringLiteral("本单未能保留：本机存储无法写入（磁盘已满或只读）。本单仍留在屏幕上，"
                            "请处理存储后再次保留，或按空格键重新上传。"));
    QVERIFY(SaleRules::notKeptText(QString()).endsWith(QStringLiteral("或点结算重新上传。")));
}

QTEST_MAIN(TestSaleRules)
#include "tst_sale_rules.moc"
