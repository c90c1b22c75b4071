// The figures of the shift screen, today's sales, the statistics and the shift receipt in
// cents and hundredths of a percent; the sales query's pages, tenders, reprint and return
// refusals; the goods-notice texts. Replies given as data.
#include "AppProperty.h"
#include "Report/ReportRules.h"
#include "Shift/ShiftFigures.h"

#include <QJsonArray>
#include <QtTest>

using namespace ShiftFigures;

class TestShiftReportRules : public QObject
{
    Q_OBJECT
private slots:
    void centsOfAmounts_data();
    void centsOfAmounts();
    void summaryReadsMissingAsZero();
    void shares_data();
    void shares();
    void percentText_data();
    void percentText();
    void payTilesFollowSwitchesAndAmounts();
    void receiptRecord_data();
    void receiptRecord();
    void handoverCarriesTheLoadedFigures();
    void fontRulesByLength();
    void pageCount_data();
    void pageCount();
    void payType_data();
    void payType();
    void reprintBalanceAndArrears();
    void returnRefusals_data();
    void returnRefusals();
    void billRowsAndDetailRows();
    void amountButtonGrowsLeft();
    void noticeTexts();
};

void TestShiftReportRules::centsOfAmounts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.1") << 0.1 << qint64(10) << "0.10";
    QTest::newRow("0.1+0.2") << (0.1 + 0.2) << qint64(30) << "0.30";
    QTest::newRow("half cent up") << 0.125 << qint64(13) << "0.13";
    QTest::newRow("negative") << -12.5 << qint64(-1250) << "-12.50";
    QTest::newRow("zero") << 0.0 << qint64(0) << "0.00";
    QTest::newRow("big") << 123456.78 << qint64(12345678) << "123456.78";
}

void TestShiftReportRules::centsOfAmounts()
{
    QFETCH(double, amount);
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(centsOf(amount), cents);
    QCOMPARE(moneyText(cents), text);
}

void TestShiftReportRules::summaryReadsMissingAsZero()
{
    const Summary s = readSummary(QJsonObject{{"CashAmt", "12.30"},
                                              {"BankAmt", "abc"},
                                              {"SaleCount", 3},
                                              {"PreCashAmt", 0.1},
                                              {"StartDate", "2026-12-13 08:00:00"},
                                              {"PreDetail", QJsonArray{QJsonObject{{"AccountType", 1}, {"AmtCurReceive", 50}},
                                                                       QJsonObject{{"AccountType", 2}, {"AmtCurReceive", 30}}}}});
    QCOMPARE(s.cash, qint64(1230));
    QCOMPARE(s.bank, qint64(0));
    QCOMPARE(s.saleCount, qint64(3));
    QCOMPARE(s.total, qint64(0));
    QCOMPARE(s.totalCash(), qint64(1240));
    QCOMPARE(s.todayTotalCash(), qint64(1230 + 5000));
    QVERIFY(!s.hasTopUpAmt);
    QCOMPARE(s.startDate, QStringLiteral("2026-12-13 08:00:00"));
}

void TestShiftReportRules::shares_data()
{
    QTest::addColumn<QList<qint64>>("parts");   // cash, bank, Alipay, WeChat, whole
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("badges");    // cash, bank, Alipay, WeChat
    QTest::newRow("1,2,4 of 7") << QList<qint64>{100, 0, 200, 400, 700} << true
                                << QStringList{"14.2%", "0%", "28.5%", "57.1%"};
    QTest::newRow("half and half") << QList<qint64>{5000, 5000, 0, 0, 10000} << true
                                   << QStringList{"50%", "50%", "0%", "0%"};
    QTest::newRow("all cash") << QList<qint64>{10000, 0, 0, 0, 10000} << true
                              << QStringList{"100%", "0%", "0%", "0%"};
    QTest::newRow("thirds") << QList<qint64>{100, 0, 100, 100, 300} << true
                            << QStringList{"33.3%", "0.0%", "33.3%", "33.3%"};
    QTest::newRow("no top-ups") << QList<qint64>{0, 0, 0, 0, 0} << true << QStringList{"0%", "0%", "0%", "0%"};
    QTest::newRow("whole 0, part not") << QList<qint64>{500, 0, 0, 0, 0} << true
                                       << QStringList{"0%", "0%", "0%", "0%"};
    QTest::newRow("negative part") << QList<qint64>{-100, 200, 0, 0, 100} << false << QStringList{};
}

void TestShiftReportRules::shares()
{
    QFETCH(QList<qint64>, parts);
    QFETCH(bool, shown);
    QFETCH(QStringList, badges);
    Summary s;
    s.preCash = parts[0];
    s.preBank = parts[1];
    s.preAlipay = parts[2];
    s.preWechat = parts[3];
    s.topUp = parts[4];
    const Shares shares = topUpShares(s);
    QCOMPARE(shares.shown, shown);
    if (!shown)
        return;
    QCOMPARE((QStringList{ShiftFigures::percentText(shares.cash), ShiftFigures::percentText(shares.bank), ShiftFigures::percentText(shares.alipay),
                          ShiftFigures::percentText(shares.wechat)}),
             badges);
    if (shares.cash || shares.bank || shares.alipay || shares.wechat)
        QCOMPARE(shares.cash + shares.bank + shares.alipay + shares.wechat, 10000);
}

void TestShiftReportRules::percentText_data()
{
    QTest::addColumn<int>("hundredths");
    QTest::addColumn<QString>("text");
    QTest::newRow("33.33") << 3333 << "33.3%";
    QTest::newRow("66.67") << 6667 << "66.6%";
    QTest::newRow("100") << 10000 << "100%";
    QTest::newRow("0") << 0 << "0%";
    QTest::newRow("0.01") << 1 << "0.0%";
    QTest::newRow("50.5") << 5050 << "50.5%";
}

void TestShiftReportRules::percentText()
{
    QFETCH(int, hundredths);
    QFETCH(QString, text);
    QCOMPARE(ShiftFigures::percentText(hundredths), text);
}

void TestShiftReportRules::payTilesFollowSwitchesAndAmounts()
{
    Summary s;
    PayTiles t = payTiles(s, false, true);
    QVERIFY(!t.alipay && !t.alipayTopUp && t.wechat && t.wechatTopUp);
    s.alipay = 1250;
    t = payTiles(s, false, false);
    QVERIFY(t.alipay && !t.alipayTopUp && !t.wechat);
    s.preWechat = 1;
    QVERIFY(payTiles(s, false, false).wechatTopUp);
}

void TestShiftReportRules::receiptRecord_data()
{
    QTest::addColumn<bool>("memberStore");
    QTest::addColumn<bool>("alipayOn");
    QTest::addColumn<bool>("wechatOn");
    QTest::addColumn<QStringList>("empty");   // the keys that stay ""
    QTest::newRow("member store, all on") << true << true << true << QStringList{};
    QTest::newRow("no members") << false << true << true
                                << QStringList{"Value", "Save", "Gift", "CashSave", "BankSave", "AlipaySave", "WechatSave"};
    // Alipay off: its takings (12.50) still show on the screen and so print; its top-ups
    // (0) show neither.
    QTest::newRow("Alipay off with takings") << true << false << true << QStringList{"AlipaySave"};
    QTest::newRow("WeChat off, no takings") << true << true << false << QStringList{"Wechat", "WechatSave"};
}

void TestShiftReportRules::receiptRecord()
{
    QFETCH(bool, memberStore);
    QFETCH(bool, alipayOn);
    QFETCH(bool, wechatOn);
    QFETCH(QStringList, empty);
    Summary s = readSummary(QJsonObject{{"StartDate", "2026-12-13 08:00:00"}, {"EndDate", "2026-12-13 17:30:00"},
                                        {"CashAmt", 100.5}, {"BankAmt", 20}, {"PreAmt", 30}, {"AlipayAmt", 12.5},
                                        {"WeChatAmt", 0}, {"TotalAmt", 163}, {"ClientTopUpAmt", 70},
                                        {"ClientGivingAmt", 5}, {"PreCashAmt", 10}, {"PreBankAmt", 60},
                                        {"PreAlipayAmt", 0}, {"PreWeChatAmt", 0}});
    const QJsonObject set{{"NowPrint", 1}, {"WidthType", 1}};
    const QJsonObject r = shiftReceipt(s, memberStore, payTiles(s, alipayOn, wechatOn), set);
    QCOMPARE(r.value("BillType").toInt(), 5);
    QCOMPARE(r.value("Begin").toString(), QStringLiteral("2026-12-13 08:00:00"));
    QCOMPARE(r.value("Cash").toString(), QStringLiteral("100.50"));
    QCOMPARE(r.value("TotalAmt").toString(), QStringLiteral("163.00"));
    QCOMPARE(r.value("TotalCash").toString(), QStringLiteral("110.50"));
    QCOMPARE(r.value("PrintSet").toObject(), set);
    const QMap<QString, QString> full{{"Value", "30.00"},   {"Alipay", "12.50"},   {"Wechat", "0.00"},
                                      {"Save", "70.00"},    {"Gift", "5.00"},      {"CashSave", "10.00"},
                                      {"BankSave", "60.00"}, {"AlipaySave", "0.00"}, {"WechatSave", "0.00"}};
    for (auto it = full.begin(); it != full.end(); ++it) {
        QVERIFY2(r.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(r.value(it.key()).toString(), empty.contains(it.key()) ? QString() : it.value());
    }
}

void TestShiftReportRules::handoverCarriesTheLoadedFigures()
{
    const Summary s = readSummary(QJsonObject{{"CashAmt", 0.1}, {"PreCashAmt", 0.2}, {"ClientTopUpAmt", 7}});
    const QJsonObject p = handoverParams(s, "d-1", "u-1");
    QCOMPARE(p.value("Type").toString(), QStringLiteral("2"));
    QCOMPARE(p.value("TotalCashAmt").toDouble(), 0.3);
    QCOMPARE(p.value("RechargeAmt").toDouble(), 7.0);
    QCOMPARE(p.value("DeviceId").toString(), QStringLiteral("d-1"));
    QVERIFY(handoverParams(readSummary(QJsonObject{}), "d", "u").value("RechargeAmt").isNull());
}

void TestShiftReportRules::fontRulesByLength()
{
    QVERIFY(shiftTileStyle("12345678901").contains("20px"));
    QVERIFY(shiftTileStyle("123456789012").contains("14px"));
    QVERIFY(shiftTotalStyle("12345678901234").contains("20px"));
    QVERIFY(shiftTotalStyle("123456789012345").contains("14px"));
    QVERIFY(shiftValueStyle("12345678901234").contains("26px"));
    QVERIFY(shiftValueStyle("123456789012345").contains("22px"));
}

void TestShiftReportRules::pageCount_data()
{
    QTest::addColumn<int>("bills");
    QTest::addColumn<int>("pages");
    for (const auto &c : {std::pair<int, int>{0, 0}, {1, 1}, {6, 1}, {7, 2}, {12, 2}, {13, 3}})
        QTest::newRow(qPrintable(QString::number(c.first))) << c.first << c.second;
}

void TestShiftReportRules::pageCount()
{
    QFETCH(int, bills);
    QFETCH(int, pages);
    QCOMPARE(ReportRules::pageCount(bills, 6), pages);
}

void TestShiftReportRules::payType_data()
{
    QTest::addColumn<QJsonObject>("detail");
    QTest::addColumn<QString>("digits");
    QTest::newRow("bank card only") << QJsonObject{{"BankAccountId", "b"}, {"CashAccountId", ""}} << "2";
    QTest::newRow("no account") << QJsonObject{} << "1";
    QTest::newRow("bank and cash") << QJsonObject{{"BankAccountId", "b"}, {"CashAccountId", "c"}} << "21";
    QTest::newRow("all") << QJsonObject{{"BankAccountId", "b"}, {"PreAccountId", "p"}, {"AlipayAccountId", "a"},
                                        {"WeChatAccountId", "w"}, {"CashAccountId", "c"}}
                         << "23451";
}

void TestShiftReportRules::payType()
{
    QFETCH(QJsonObject, detail);
    QFETCH(QString, digits);
    QCOMPARE(ReportRules::payTypeOf(detail), digits);
}

void TestShiftReportRules::reprintBalanceAndArrears()
{
    const QJsonObject owing{{"Balance", -12.345}, {"SaleNo", "XS1"}};
    QJsonObject r = ReportRules::reprintRecord(owing, "21", false, 1, QJsonObject{{"NowPrint", 1}});
    QCOMPARE(r.value("ClientBalance").toDouble(), 0.0);
    QCOMPARE(r.value("ClientArrears").toDouble(), 12.35);
    QCOMPARE(r.value("payType").toString(), QStringLiteral("21"));
    QCOMPARE(r.value("IsFraction").toInt(), 1);
    QCOMPARE(r.value("isOpenClientPayVal").toInt(), 1);
    QCOMPARE(r.value("SaleNo").toString(), QStringLiteral("XS1"));
    r = ReportRules::reprintRecord(QJsonObject{{"Balance", 80}}, "1", true, 1, QJsonObject{});
    QCOMPARE(r.value("ClientBalance").toDouble(), 80.0);
    QCOMPARE(r.value("ClientArrears").toDouble(), 0.0);
    QCOMPARE(r.value("isOpenClientPayVal").toInt(), 0);
}

void TestShiftReportRules::returnRefusals_data()
{
    QTest::addColumn<QString>("sobState");
    QTest::addColumn<bool>("permitted");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("billType");
    QTest::addColumn<QString>("writeBack");
    QTest::addColumn<QString>("billState");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("allowed") << "1" << true << true << "1" << "0" << "1" << "";
    QTest::newRow("stocktaking") << "3" << true << true << "1" << "0" << "0" << "后台正在盘点，暂时无法执行退货操作。";
    QTest::newRow("no permission") << "1" << false << true << "1" << "0" << "0" << "对不起，您无权进行该操作";
    QTest::newRow("wholly returned") << "1" << true << true << "1" << "0" << "2" << "该单据已全部退货，不能继续退货。";
    QTest::newRow("void") << "1" << true << true << "1" << "1" << "0" << "该单据已作废，不能退货。";
    QTest::newRow("return bill") << "1" << true << true << "2" << "0" << "" << "退货单不能再退货";
    QTest::newRow("nothing loaded") << "1" << true << false << "1" << "0" << "0" << "请先选择要退货的销售单";
}

void TestShiftReportRules::returnRefusals()
{
    QFETCH(QString, sobState);
    QFETCH(bool, permitted);
    QFETCH(bool, loaded);
    QFETCH(QString, billType);
    QFETCH(QString, writeBack);
    QFETCH(QString, billState);
    QFETCH(QString, refusal);
    QCOMPARE(ReportRules::returnRefusal(sobState, permitted, loaded, billType, writeBack, billState), refusal);
}

void TestShiftReportRules::billRowsAndDetailRows()
{
    const QJsonObject bill{{"BillId", "id1"}, {"BillNo", "XS0001"}, {"BillType", 2},     {"CreateTime", "12:13"},
                           {"ClientName", 5}, {"FAReceAmt", 12.5},   {"ReceAmt", "x"},    {"WriteBack", 1},
                           {"BillState", "1"}};
    QCOMPARE(ReportRules::billRowTexts(bill),
             (QStringList{"XS0001", "2", "12:13", "", "12.50", "0.00", "1", "1"}));
    QCOMPARE(ReportRules::billItemData(bill), (QStringList{"id1", "XS0001", "2", "1", "1"}));
    const QJsonObject noCode{{"ProductId", "00000000-0000-0000-0000-000000000000"}, {"BarCode", ""},
                             {"ProductName", "无码商品"}, {"ReturnCount", 1.5}, {"ReturnPrice", 3}, {"DiscountRate", 95},
                             {"DiscountPrice", 2.85}, {"ReturnAmt", 4.275}, {"UnitName1", "瓶"}};
    QCOMPARE(ReportRules::detailRowTexts(noCode, "2", 3),
             (QStringList{"", "无码收银", "1.500", "3.00", "95.00", "2.85", "", "4.28", "瓶", "2"}));
}

void TestShiftReportRules::amountButtonGrowsLeft()
{
    const auto nine = ReportRules::amountButtonPlace("￥12345.67");
    QCOMPARE(QRect(nine.x, nine.y, nine.width, nine.height), QRect(176, 24, 79, 20));
    const auto five = ReportRules::amountButtonPlace("￥1.00");
    QCOMPARE(QRect(five.x, five.y, five.width, five.height), QRect(204, 24, 51, 20));
}

void TestShiftReportRules::noticeTexts()
{
    QCOMPARE(ReportRules::noticeTexts(1).button, QStringLiteral("确认收货"));
    QCOMPARE(ReportRules::noticeTexts(72).rowTitle, QStringLiteral("调拨出库单"));
    QCOMPARE(ReportRules::noticeTexts(9).detailLabel, QStringLiteral("调拨出库单:"));
    QCOMPARE(ReportRules::noticeTexts(2).detailWidth, 84);
    QCOMPARE(ReportRules::noticeTexts(1).detailWidth, 56);
    QVERIFY(ReportRules::confirmQuestion("确认发货").startsWith("确定现在发货吗？"));
    QVERIFY(ReportRules::confirmQuestion("确认收货").startsWith("确定现在收货吗？"));
    QCOMPARE(ReportRules::tipText(1, 71), QStringLiteral("条货流通知来自调拨-调入"));
    QCOMPARE(ReportRules::tipText(1, 9), QStringLiteral("条待处理的货流通知"));
    QCOMPARE(ReportRules::tipText(3, 1), QStringLiteral("条待处理的货流通知"));
    QCOMPARE(ReportRules::badgeText(99), QStringLiteral("99"));
    QCOMPARE(ReportRules::badgeText(100), QStringLiteral("99+"));
}

QTEST_GUILESS_MAIN(TestShiftReportRules)
#include "tst_shift_report_rules.moc"
