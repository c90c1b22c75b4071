// The selling window's arithmetic without a window: cart column widths per edition, the
// blank rows a maximise appends, the store name on the title bar
// and the checkout key's caption.
#include "Sale/SaleRules.h"

#include <QtTest>

class TestSaleRules : public QObject
{
    Q_OBJECT

private slots:
    void columnWidths_data();
    void columnWidths();
    void fillerRows_data();
    void fillerRows();
    void storeName_data();
    void storeName();
    void checkoutCaption_data();
    void checkoutCaption();
    void fixedBillMark_data();
    void fixedBillMark();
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

void TestSaleRules::fillerRows_data()
{
    QTest::addColumn<int>("tableHeight");
    QTest::addColumn<int>("desktopHeight");
    QTest::addColumn<int>("cartRows");
    QTest::addColumn<int>("expected");
    // 430 + 1080 - 768 = 742 pixels: ceil(742 / 41) = 19 rows.
    QTest::newRow("empty cart, 1080 desktop") << 430 << 1080 << 0 << 10;
    QTest::newRow("9 lines") << 430 << 1080 << 9 << 10;
    QTest::newRow("12 lines, 19 rows fit") << 430 << 1080 << 12 << 19 - 11;
    QTest::newRow("19 lines fill the grid") << 430 << 1080 << 19 << 0;
    QTest::newRow("25 lines") << 430 << 1080 << 25 << 0;
    QTest::newRow("desktop as tall as the window") << 430 << 768 << 0 << 2;   // ceil(430/41)=11
}

void TestSaleRules::fillerRows()
{
    QFETCH(int, tableHeight);
    QFETCH(int, desktopHeight);
    QFETCH(int, cartRows);
    QFETCH(int, expected);
    QCOMPARE(SaleRules::fillerRowsToAppend(tableHeight, desktopHeight, 768, cartRows), expected);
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

QTEST_MAIN(TestSaleRules)
#include "tst_sale_rules.moc"
