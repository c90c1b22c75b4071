// The figures of the shift screen, today's sales, the statistics and the shift receipt in
// cents and hundredths of a percent; the sales query's pages, tenders, reprint and return
// refusals; the goods-notice texts. Replies given as data.
#include "AppProperty.h"
#include "Report/ReportRules.h"
#include "Shift/ShiftFigures.h"
#include "Wire.h"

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
    void unreadableSummaries_data();
    void unreadableSummaries();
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
    void pagesRead_data();
    void pagesRead();
    void billDetailsRead_data();
    void billDetailsRead();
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
                                              {"SaleCount", 3},
                                              {"PreCashAmt", 0.1},
                                              {"StartDate", "2026-12-13 08:00:00"},
                                              {"PreDetail", QJsonArray{QJsonObject{{"AccountType", 1}, {"AmtCurReceive", 50}},
                                                                       QJsonObject{{"AccountType", 2}, {"AmtCurReceive", 30}}}}});
    QVERIFY(s.loaded);
    QCOMPARE(s.cash, qint64(1230));
    QCOMPARE(s.bank, qint64(0));
    QCOMPARE(s.saleCount, qint64(3));
    QCOMPARE(s.total, qint64(0));
    QCOMPARE(s.totalCash(), qint64(1240));
    QCOMPARE(s.todayTotalCash(), qint64(1230 + 5000));
    QVERIFY(!s.hasTopUpAmt);
    QCOMPARE(s.startDate, QStringLiteral("2026-12-13 08:00:00"));
}

void TestShiftReportRules::unreadableSummaries_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("unreadable");   // empty: it loads
    const QJsonObject cash{{"CashAmt", 2}};
    auto with = [&cash](const char *key, const QJsonValue &v) {
        QJsonObject o = cash;
        o.insert(key, v);
        return QJsonValue(o);
    };
    QTest::newRow("no record") << QJsonValue(QJsonValue::Undefined) << wire::DataKey;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << wire::DataKey;
    QTest::newRow("text") << QJsonValue("abc") << wire::DataKey;
    QTest::newRow("flipped") << QJsonValue(QJsonArray{cash}) << wire::DataKey;
    QTest::newRow("no cash") << QJsonValue(QJsonObject{{"BankAmt", 1}}) << "CashAmt";
    QTest::newRow("cash 1e308") << with("CashAmt", 1e308) << "CashAmt";
    QTest::newRow("cash NaN") << with("CashAmt", "NaN") << "CashAmt";
    QTest::newRow("bank abc") << with("BankAmt", "abc") << "BankAmt";
    QTest::newRow("sales -1") << with("SaleCount", -1) << "SaleCount";
    QTest::newRow("top-ups -1") << with("ClientTopUpAmt", -1) << "ClientTopUpAmt";
    QTest::newRow("top-up entry true") << with("PreDetail", QJsonArray{QJsonObject{{"AccountType", 1}, {"AmtCurReceive", true}}})
                                       << "PreDetail.AmtCurReceive";
    QTest::newRow("entries not a list") << with("PreDetail", "abc") << "PreDetail";
    // Tenders are net of refunds: a shift of refunds only hands over less than nothing.
    QTest::newRow("cash -1 net of refunds") << with("CashAmt", -1) << "";
    QTest::newRow("figures as text") << QJsonValue(QJsonObject{{"CashAmt", "2.00"}, {"ClientTopUpAmt", "0.00"}}) << "";
}

void TestShiftReportRules::unreadableSummaries()
{
    QFETCH(QJsonValue, data);
    QFETCH(QString, unreadable);
    const Summary s = readSummary(data);
    QCOMPARE(s.unreadable, unreadable);
    QCOMPARE(s.loaded, unreadable.isEmpty());
    const QJsonObject reply{{wire::SuccessKey, "true"}};
    QCOMPARE(summaryFailure(reply, s).isEmpty(), s.loaded);
    if (!s.loaded) {
        QCOMPARE(s.cash, qint64(0));
        QCOMPARE(summaryFailure(reply, s), QStringLiteral("交班数据异常，请稍后重试"));
    }
    if (QTest::currentDataTag() == QLatin1String("figures as text")) {
        // A top-up figure sent as text is handed over as a figure, never as null.
        const QJsonObject p = handoverParams(s, "d", "u");
        QCOMPARE(p.value("TotalCashAmt").toDouble(), 2.0);
        QVERIFY(p.value("RechargeAmt").isDouble());
    }
    // A failed reply says why: its message, or that the back office was not reached.
    QCOMPARE(summaryFailure(wire::failure(QStringLiteral("账套已关闭")), s), QStringLiteral("账套已关闭"));
    QCOMPARE(summaryFailure(QJsonObject{}, s), QStringLiteral("交班数据加载失败，请检查网络后重试"));
    // No answer with the link's cause: the cause, never a bare "check the network".
    QCOMPARE(summaryFailure(QJsonObject{}, s, QStringLiteral("连接后台超时（x）")),
             QStringLiteral("交班数据加载失败：连接后台超时（x）"));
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
    // Return bills stored without their accounts: the amounts say which tenders refunded.
    QTest::newRow("stored value refund without ids") << QJsonObject{{"PreAmt", 68.4}, {"CashAmt", 0}} << "3";
    QTest::newRow("cash and card refund without ids") << QJsonObject{{"CashAmt", 5}, {"BankAmt", 7}} << "21";
    QTest::newRow("stored value and cash, ids empty")
        << QJsonObject{{"PreAmt", 10}, {"CashAmt", 1}, {"PreAccountId", ""}, {"CashAccountId", ""}} << "31";
    QTest::newRow("a cent is an amount") << QJsonObject{{"WeChatAmt", 0.01}} << "5";
    QTest::newRow("an account without an amount still shows") << QJsonObject{{"PreAccountId", "p"}} << "3";
    QTest::newRow("nothing anywhere is cash") << QJsonObject{{"CashAmt", 0}, {"PreAmt", 0.001}} << "1";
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

void TestShiftReportRules::pagesRead_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("total");
    const QJsonObject bill{{"BillId", "b"}, {"BillType", 1}, {"FAReceAmt", 2}, {"ReceAmt", 2}, {"WriteBack", 0}};
    auto page = [](const QJsonObject &row, int n, const QJsonValue &count) {
        QJsonArray a;
        for (int i = 0; i < n; ++i)
            a.append(row);
        a.append(QJsonObject{{"Count", count}});
        return QJsonValue(a);
    };
    QJsonObject asText = bill;
    asText.insert("FAReceAmt", "2.00");
    asText.insert("BillType", "1");
    QJsonObject huge = bill;
    huge.insert("ReceAmt", 1e308);
    QJsonObject negative = bill;
    negative.insert("FAReceAmt", -1);
    QJsonObject noType = bill;
    noType.remove("BillType");
    QTest::newRow("a page") << page(bill, 6, 13) << true << 6 << 13;
    QTest::newRow("empty") << QJsonValue(QJsonArray()) << true << 0 << 0;
    QTest::newRow("only the count") << page(bill, 0, 7) << true << 0 << 7;
    QTest::newRow("figures as text") << page(asText, 1, "1") << true << 1 << 1;
    QTest::newRow("more rows than asked") << page(bill, 7, 7) << false << 0 << 0;
    QTest::newRow("10,000 rows") << page(bill, 10000, 10000) << false << 0 << 0;
    QTest::newRow("count below the rows") << page(bill, 1, 0) << false << 0 << 0;
    QTest::newRow("count -1") << page(bill, 1, -1) << false << 0 << 0;
    QTest::newRow("count 1e308") << page(bill, 1, 1e308) << false << 0 << 0;
    QTest::newRow("count missing") << page(bill, 1, QJsonValue::Undefined) << false << 0 << 0;
    QTest::newRow("count 1.5") << page(bill, 1, 1.5) << false << 0 << 0;
    QTest::newRow("amount 1e308") << page(huge, 1, 1) << false << 0 << 0;
    QTest::newRow("amount -1") << page(negative, 1, 1) << false << 0 << 0;
    QTest::newRow("no bill type") << page(noType, 1, 1) << false << 0 << 0;
    QTest::newRow("not a list") << QJsonValue(QJsonObject{{"Count", 1}}) << false << 0 << 0;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << 0 << 0;
}

void TestShiftReportRules::pagesRead()
{
    QFETCH(QJsonValue, data);
    QFETCH(bool, readable);
    QFETCH(int, rows);
    QFETCH(int, total);
    const ReportRules::Page page = ReportRules::readPage(data, 6, &ReportRules::readBillRow);
    QCOMPARE(page.readable, readable);
    QCOMPARE(page.bad.isEmpty(), readable);
    QCOMPARE(page.rows.size(), rows);
    QCOMPARE(page.total, total);
    for (const QJsonValue &row : page.rows)
        for (const char *key : {"BillType", "FAReceAmt", "ReceAmt"})
            QVERIFY(row.toObject().value(key).isDouble());
    // A notice page of more than its 8 rows is no page either.
    QJsonArray notices;
    for (int i = 0; i < 9; ++i)
        notices.append(QJsonObject{{"BusiType", 1}, {"BusiCount", 3}});
    notices.append(QJsonObject{{"Count", 9}});
    QVERIFY(!ReportRules::readPage(notices, 8, &ReportRules::readNoticeRow).readable);
    notices.removeAt(0);
    QVERIFY(ReportRules::readPage(notices, 8, &ReportRules::readNoticeRow).readable);
}

void TestShiftReportRules::billDetailsRead_data()
{
    QTest::addColumn<bool>("returnBill");
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("bad");
    const QJsonObject saleLine{{"SaleCount", 2}, {"NoReturnCount", 2}, {"SalePrice", 3}, {"DiscountPrice", 3},
                               {"DiscountRate", 100}, {"SaleAmt", 6}};
    const QJsonObject returnLine{{"ReturnCount", 1}, {"ReturnPrice", 3}, {"DiscountPrice", 3}, {"ReturnAmt", 3}};
    auto bill = [](const QJsonObject &line, int lines, const char *key = nullptr, const QJsonValue &v = QJsonValue()) {
        QJsonArray list;
        for (int i = 0; i < lines; ++i)
            list.append(line);
        QJsonObject d{{"SaleAmt", 6}, {"FAReceAmt", 6}, {"CashAmt", 6}, {"FractionAmt", -0.2}, {"Balance", -12.5},
                      {"ProductList", list}};
        if (key)
            d.insert(key, v);
        return QJsonValue(d);
    };
    auto withLine = [](const QJsonObject &line, const char *key, const QJsonValue &v) {
        QJsonObject l = line;
        if (v.isUndefined())
            l.remove(key);
        else
            l.insert(key, v);
        return l;
    };
    QTest::newRow("sale") << false << bill(saleLine, 1) << "";
    QTest::newRow("return") << true << bill(returnLine, 1) << "";
    QTest::newRow("figures as text") << false << bill(withLine(saleLine, "SalePrice", "3.00"), 1, "CashAmt", "6.00") << "";
    QTest::newRow("not an object") << false << QJsonValue(QJsonArray()) << wire::DataKey;
    QTest::newRow("null") << false << QJsonValue(QJsonValue::Null) << wire::DataKey;
    QTest::newRow("no lines") << false << bill(saleLine, 0) << "";
    QTest::newRow("lines not a list") << false << bill(saleLine, 1, "ProductList", "abc") << "ProductList";
    QTest::newRow("10,000 lines") << false << bill(saleLine, 10000) << "ProductList";
    QTest::newRow("cash 1e308") << false << bill(saleLine, 1, "CashAmt", 1e308) << "CashAmt";
    QTest::newRow("rate NaN") << false << bill(saleLine, 1, "DiscountRate", "NaN") << "DiscountRate";
    QTest::newRow("amount -1") << false << bill(saleLine, 1, wire::SaleDocument.amountKey, -1)
                                 << wire::SaleDocument.amountKey;
    QTest::newRow("left owing on the account") << false << bill(saleLine, 1, "GivechangeAmt", -2) << "";
    QTest::newRow("change NaN") << false << bill(saleLine, 1, "GivechangeAmt", "NaN") << "GivechangeAmt";
    QTest::newRow("line price 1e308") << false << bill(withLine(saleLine, "SalePrice", 1e308), 1) << "SalePrice";
    QTest::newRow("line count missing") << false << bill(withLine(saleLine, "NoReturnCount", QJsonValue::Undefined), 1)
                                        << "NoReturnCount";
    QTest::newRow("line price true") << false << bill(withLine(saleLine, "DiscountPrice", true), 1) << "DiscountPrice";
    QTest::newRow("returned -1") << true << bill(withLine(returnLine, "ReturnCount", -1), 1) << "ReturnCount";
}

void TestShiftReportRules::billDetailsRead()
{
    QFETCH(bool, returnBill);
    QFETCH(QJsonValue, data);
    QFETCH(QString, bad);
    QJsonObject detail{{"left", "as it was"}};
    QCOMPARE(ReportRules::readBillDetail(data, returnBill, &detail), bad);
    if (!bad.isEmpty()) {
        QCOMPARE(detail, (QJsonObject{{"left", "as it was"}}));
        return;
    }
    // Read figures are numbers; a left-out rate is no discount.
    QVERIFY(detail.value("CashAmt").isDouble());
    QCOMPARE(detail.value("DiscountRate").toDouble(), 100.0);
    QCOMPARE(detail.value("Balance").toDouble(), -12.5);
    const QJsonArray lines = detail.value("ProductList").toArray();
    if (lines.isEmpty())
        return;
    const QJsonObject line = lines.first().toObject();
    QVERIFY(line.value(returnBill ? "ReturnPrice" : "SalePrice").isDouble());
    QCOMPARE(line.value("DiscountRate").toDouble(), 100.0);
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
