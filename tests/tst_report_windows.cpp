// The shift screen, the sales query, the goods-notice window and the tip against a scripted
// back office: the period each sends and in which JSON type, what a failed reply shows,
// the handover that loads its figures again, the kept bills the handover asks about, the
// statistics tiles' readable colours, and the tip's ways of closing.
#include "AppProperty.h"
#include "GoodsNotice/GoodsNoticeTip.h"
#include "GoodsNotice/GoodsNotices.h"
#include "PrintFixture.h"
#include "ProportionRing.h"
#include "Report/SaleReportForm.h"
#include "Report/SaleStatisticForm.h"
#include "Ledger/PendingBills.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "Shift/TodaySale.h"
#include "Shift/UserShift.h"
#include "TestHome.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

QJsonObject summaryData(double total = 44.3)
{
    return QJsonObject{{"StartDate", "2026-12-13 08:00:00"}, {"EndDate", "2026-12-13 17:00:00"}, {"SaleCount", 3},
                       {"FAReceAmt", 50},   {"CashAmt", 20},     {"BankAmt", 24.3},   {"PreAmt", 0},
                       {"AlipayAmt", 0},    {"WeChatAmt", 0},    {"TotalAmt", total}, {"ReturnCount", 1},
                       {"ReturnTotalAmt", 5.7}, {"ClientTopUpAmt", 7}, {"ClientGivingAmt", 1},
                       {"PreCashAmt", 1},   {"PreBankAmt", 0},   {"PreAlipayAmt", 2}, {"PreWeChatAmt", 4}};
}

QString text(QWidget *root, const char *name)
{
    return WidgetDriver::findIn<QWidget>(root, name)->property("text").toString();
}

} // namespace

class TestReportWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void periodTypePerReader();
    void shiftFiguresOnScreen();
    void statisticsCaptionsReadable_data();
    void statisticsCaptionsReadable();
    void handoverLoadsFiguresFirst();
    void keptBillsAreNamedAndAsked();
    void billBookedAtTheHandoverIsInItsFigures_data();
    void billBookedAtTheHandoverIsInItsFigures();
    void queryFailuresAreShown();
    void noticeFailuresAreShown();
    void tipTextsAndClosing();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedBackOffice> m_office;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_window;
};

void TestReportWindows::init()
{
    m_home.reset(new TestHome);
    PrintFixture::logIn();
    AppProperty::userLoginInfo->SOBState = QStringLiteral("1");
    AppProperty::UserPerm = QJsonArray{AppProperty::SaleReturn};
    m_home->setStoreSettings({{"IsMemberStore", "1"}, {"IsAlipay", "0"}, {"IsWXpay", "1"}, {"AlipayType", "1"}});
    m_office.reset(new ScriptedBackOffice);
    m_office->install();
    m_dialogs.reset(new ScriptedDialogs);
    m_window.reset(new QWidget);
    m_window->resize(1024, 768);
    auto *scan = new QLineEdit(m_window.get());
    scan->setObjectName("scanBarcode");
    m_window->show();
}

void TestReportWindows::cleanup()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dialogs.reset();
    m_office.reset();
    m_home.reset();
}

void TestReportWindows::periodTypePerReader()
{
    m_office->onSuccess(wire::request::QueryTotalSaleDetail.method, summaryData());
    m_office->onSuccess(wire::request::GetTotalSaleAmt.method, 50);
    m_office->onSuccess(wire::request::QueryBillList.method, QJsonArray{QJsonObject{{"Count", 0}}});
    auto *shift = new UserShift("0", m_window.get());
    QTest::keyClick(shift, Qt::Key_F8);
    auto *query = new SaleReportForm(m_window.get());
    Q_UNUSED(query);
    QStringList shapes;
    for (const auto &r : m_office->requests())
        if (r.method == QLatin1String(wire::request::QueryTotalSaleDetail.method)
            || r.method == QLatin1String(wire::request::GetTotalSaleAmt.method)
            || r.method == QLatin1String(wire::request::QueryBillList.method)) {
            const QJsonValue type = r.paramsObject().value("Type");
            shapes << r.method + "=" + (type.isString() ? "text " + type.toString() : "number " + QString::number(type.toInt()));
        }
    // The shift screen, today's sales, the query's hidden statistics, its amount and list.
    QCOMPARE(shapes, (QStringList{"queryTotalSaleDetail=text 2", "queryTotalSaleDetail=text 1",
                                  "queryTotalSaleDetail=number 1", "getTotalSaleAmt=number 1",
                                  "queryBillList=number 1"}));
}

void TestReportWindows::shiftFiguresOnScreen()
{
    m_office->onSuccess(wire::request::QueryTotalSaleDetail.method, summaryData(0));
    auto *shift = new UserShift("1", m_window.get());
    QCOMPARE(text(shift, "label_6"), QStringLiteral("统计值为0或负数"));
    QCOMPARE(text(shift, "totalSaleAmt"), QStringLiteral("无法绘制图形"));
    QCOMPARE(text(shift, "lbl_totalamt"), QStringLiteral("￥21.00"));
    QCOMPARE(text(shift, "return_money"), QStringLiteral("退货金额：￥5.70"));
    // Alipay switched off without takings: its tile goes, WeChat Pay takes its cell.
    QVERIFY(WidgetDriver::findIn<QWidget>(shift, "alipayWidget")->isHidden());
    auto *grid = shift->findChild<QGridLayout *>("amtLayout");
    int row = -1, column = -1, span = 0;
    grid->getItemPosition(grid->indexOf(WidgetDriver::findIn<QWidget>(shift, "wehcatWidget")), &row, &column, &span, &span);
    QCOMPARE(QPoint(column, row), QPoint(1, 1));
    // Alipay top-ups of 2 keep their cell although Alipay is off; shares of 7 add up to 100.
    QVERIFY(!WidgetDriver::findIn<QWidget>(shift, "widget_6")->isHidden());
    QCOMPARE(text(shift, "cashVIP_proportion"), QStringLiteral("14.2%"));
    QCOMPARE(text(shift, "alipayVIP_proportion"), QStringLiteral("28.5%"));
    QCOMPARE(text(shift, "wechatVIP_proportion"), QStringLiteral("57.1%"));
    QCOMPARE(text(shift, "bankVIP_proportion"), QStringLiteral("0%"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(shift, "cashAmt")->styleSheet().contains("20px"), true);
}

void TestReportWindows::statisticsCaptionsReadable_data()
{
    QTest::addColumn<QString>("edition");
    QTest::newRow("single store") << "0";
    QTest::newRow("chain") << "1";
}

// Each channel tile of the statistics panel writes its caption and amount in a colour that
// stands out from the white panel at least as the palest of them (the WeChat green) does;
// the bank card's pale yellow stays the ring's and the tile's edge only.
void TestReportWindows::statisticsCaptionsReadable()
{
    QFETCH(QString, edition);
    AppProperty::IsManyStores = edition;
    m_office->onSuccess(wire::request::QueryTotalSaleDetail.method, summaryData());
    auto *query = new SaleReportForm(m_window.get());
    auto *panel = query->findChild<SaleStatisticForm *>();
    QVERIFY(panel);
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const auto contrastOnWhite = [&](QLabel *label) {
        label->ensurePolished();
        return 1.05 / (luminance(label->palette().color(label->foregroundRole())) + 0.05);
    };
    for (const char *name : {"constLabel05", "lblcaseamt", "constLabel06", "lblcardamt", "constLabel07", "lblvalueamt",
                             "constLabel08", "lblalipayamt", "constLabel09", "lblwechatamt"}) {
        const double contrast = contrastOnWhite(WidgetDriver::findIn<QLabel>(panel, name));
        QVERIFY2(contrast >= 2.0, qPrintable(QString("%1: %2").arg(name).arg(contrast)));
    }
}

void TestReportWindows::handoverLoadsFiguresFirst()
{
    m_office->onFailure(wire::request::QueryTotalSaleDetail.method, "统计服务暂停");
    m_office->onSuccess(wire::request::UserShift.method, QJsonValue());
    auto *shift = new UserShift("0", m_window.get());
    QVERIFY(m_dialogs->hasBanner(3, "统计服务暂停"));
    // The receipt is the end-to-end test's; here the toggle is switched off.
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(shift, "print"), Qt::LeftButton);
    shift->setFocus();
    QTest::keyClick(shift, Qt::Key_Return);
    // Still no figures: nothing is handed over.
    QCOMPARE(m_office->count(wire::request::QueryTotalSaleDetail.method), 2);
    QCOMPARE(m_office->count(wire::request::UserShift.method), 0);
    QCOMPARE(m_home->restarts(), 0);
    m_office->onSuccess(wire::request::QueryTotalSaleDetail.method, summaryData());
    // A refused handover: the message, no restart; the screen stays for another try.
    m_office->onFailure(wire::request::UserShift.method, "已交班");
    QTest::keyClick(shift, Qt::Key_Return);
    QVERIFY(m_dialogs->hasBanner(3, "已交班"));
    QCOMPARE(m_home->restarts(), 0);
    m_office->on(wire::request::UserShift.method, QJsonObject{{wire::SuccessKey, "true"}, {wire::MessageKey, "交班成功"}});
    QTest::keyClick(shift, Qt::Key_Return);
    QCOMPARE(m_office->count(wire::request::UserShift.method), 2);
    const QJsonObject sent = m_office->requestsFor(wire::request::UserShift.method).last().paramsObject();
    QCOMPARE(sent.value("TotalCashAmt").toDouble(), 21.0);
    QCOMPARE(sent.value("RechargeAmt").toDouble(), 7.0);
    QCOMPARE(sent.value("Type").toString(), QStringLiteral("2"));
    QCOMPARE(m_dialogs->alerts, QStringList{"交班成功"});
    QCOMPARE(m_home->restarts(), 1);
    // Handed over: another Return hands nothing over again and asks for no second restart.
    QTest::keyClick(shift, Qt::Key_Return);
    QCOMPARE(m_office->count(wire::request::UserShift.method), 2);
    QCOMPARE(m_dialogs->alerts.size(), 1);
    QCOMPARE(m_home->restarts(), 1);
}

void TestReportWindows::keptBillsAreNamedAndAsked()
{
    {
        PendingBills ledger;
        QJsonObject bill{{"ContactId", "c-001"}, {PendingBills::keyName(), PendingBills::newClientKey()},
                         {PendingBills::settleTimeName(), "2026-12-13 10:00:00"},
                         {wire::SaleDocument.amountKey, 5},
                         {"ProductList", QJsonArray{QJsonObject{{"ProductId", "p"}}}}};
        QVERIFY(ledger.keep(bill));
    }
    m_office->onFailure(wire::SaleDocument.method, "商品已停售");
    m_office->onSuccess(wire::request::QueryTotalSaleDetail.method, summaryData());
    m_office->onSuccess(wire::request::UserShift.method, QJsonValue());
    auto *shift = new UserShift("0", m_window.get());
    QCOMPARE(m_office->count(wire::SaleDocument.method), 1);
    // Refused: it will never be sent, so it is named as refused, never promised to a handover.
    QVERIFY(!WidgetDriver::findIn<QWidget>(shift, "keptBills")->isHidden());
    QCOMPARE(text(shift, "keptBills"), QStringLiteral("1张单据被后台拒收，不会上传，不计入交班"));
    m_dialogs->queueConfirmAnswer(2);
    shift->setFocus();
    QTest::keyClick(shift, Qt::Key_Return);
    QCOMPARE(m_dialogs->confirms.size(), 1);
    QVERIFY2(m_dialogs->confirms.first().contains(QStringLiteral("待传销售单（5.00元）被后台拒收：商品已停售，不会上传，不计入交班。"))
                 && !m_dialogs->confirms.first().contains(QStringLiteral("上传后计入下次交班")),
             qPrintable(m_dialogs->confirms.first()));
    QCOMPARE(m_office->count(wire::request::UserShift.method), 0);
    // Handed over, it was named once: the next handover neither names nor counts it.
    m_dialogs->queueConfirmAnswer(1);
    QTest::keyClick(shift, Qt::Key_Return);
    QCOMPARE(m_office->count(wire::request::UserShift.method), 1);
    auto *next = new UserShift("0", m_window.get());
    QVERIFY(WidgetDriver::findIn<QWidget>(next, "keptBills")->isHidden());
    delete next;
}

void TestReportWindows::billBookedAtTheHandoverIsInItsFigures_data()
{
    QTest::addColumn<bool>("keptBill");   // else the summary did not load as the screen opened
    QTest::addColumn<int>("answer");
    QTest::newRow("kept bill booked, confirmed") << true << 1;
    QTest::newRow("kept bill booked, looked at first") << true << 2;
    QTest::newRow("summary loaded at the handover") << false << 1;
}

// Figures read again as the cashier hands over (a kept bill that did not get through as the
// screen opened gets through now, or the summary loads only now) are the period's: the cash
// handed over and the slip go by them. The cashier pressed for the figures the screen showed,
// so the new ones are on the screen, note and all, before the handover goes out.
void TestReportWindows::billBookedAtTheHandoverIsInItsFigures()
{
    QFETCH(bool, keptBill);
    QFETCH(int, answer);
    if (keptBill) {
        PendingBills ledger;
        QJsonObject bill{{"ContactId", "c-001"}, {PendingBills::keyName(), PendingBills::newClientKey()},
                         {PendingBills::settleTimeName(), "2026-12-13 10:00:00"},
                         {wire::SaleDocument.amountKey, 5}, {"CashAmt", 5},
                         {"ProductList", QJsonArray{QJsonObject{{"ProductId", "p"}}}}};
        QVERIFY(ledger.keep(bill));
    }
    bool officeBack = false;
    m_office->onCall(wire::SaleDocument.method, [&](const ScriptedBackOffice::Request &) {
        return officeBack ? QStringLiteral("{\"IsSuccess\":\"true\",\"Data\":{\"SaleNo\":\"XS9\"}}") : QString();
    });
    m_office->onCall(wire::request::QueryTotalSaleDetail.method, [&](const ScriptedBackOffice::Request &) {
        if (!officeBack && !keptBill)
            return wire::failureText(QStringLiteral("网络异常"));
        QJsonObject figures = summaryData(officeBack ? 49.3 : 0);
        if (officeBack) {
            figures.insert("SaleCount", 4);
            figures.insert("CashAmt", 25);
        }
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, figures}}).toJson());
    });
    m_office->onSuccess(wire::request::UserShift.method, QJsonValue());
    auto *shift = new UserShift("0", m_window.get());
    if (keptBill) {
        QCOMPARE(text(shift, "keptBills"), QStringLiteral("还有1张单据未上传，上传后计入下次交班"));
        QCOMPARE(text(shift, "cashAmt"), QStringLiteral("￥20.00"));
        QCOMPARE(text(shift, "label_6"), QStringLiteral("统计值为0或负数"));
    } else {
        QCOMPARE(text(shift, "cashAmt"), QStringLiteral("--"));
    }
    QStringList seen;
    m_dialogs->watch = [&](const QString &shown) {
        if (!shown.startsWith(QStringLiteral("交班数据已更新")))
            return;
        seen = QStringList{text(shift, "lbl_totalamt"), text(shift, "totalCount"), text(shift, "cashAmt"),
                           text(shift, "label_6"), text(shift, "totalSaleAmt"),
                           WidgetDriver::findIn<QWidget>(shift, "keptBills")->isHidden() ? "no note" : "note",
                           QString::number(m_office->count(wire::request::UserShift.method))};
    };
    m_dialogs->queueConfirmAnswer(answer);
    officeBack = true;
    shift->setFocus();
    QTest::keyClick(shift, Qt::Key_Return);
    QCOMPARE(PendingBills().count(), 0);
    QCOMPARE(m_dialogs->confirms, QStringList{"交班数据已更新，请核对。确定继续交班吗？"});
    QCOMPARE(seen, (QStringList{"￥26.00", "4笔", "￥25.00", "收银合计(减去退货金额)", "￥49.30", "no note", "0"}));
    // One chart, of the figures shown.
    QCOMPARE(shift->findChildren<ProportionRing *>().size(), 1);
    m_dialogs->watch = nullptr;
    if (answer != 1) {
        QCOMPARE(m_office->count(wire::request::UserShift.method), 0);
        // Nothing changed since they were shown: the next Return hands over without a question.
        QTest::keyClick(shift, Qt::Key_Return);
        QCOMPARE(m_dialogs->confirms.size(), 1);
    }
    QCOMPARE(m_office->count(wire::request::UserShift.method), 1);
    QCOMPARE(m_office->requestsFor(wire::request::UserShift.method).last().paramsObject().value("TotalCashAmt").toDouble(), 26.0);
    QCOMPARE(m_home->restarts(), 1);
}

void TestReportWindows::queryFailuresAreShown()
{
    m_office->onSuccess(wire::request::QueryTotalSaleDetail.method, summaryData());
    m_office->onFailure(wire::request::GetTotalSaleAmt.method, "金额查询失败");
    m_office->onSuccess(wire::request::QueryBillList.method,
                        QJsonArray{QJsonObject{{"BillId", "s1"}, {"BillNo", "XS1"}, {"BillType", 1}, {"WriteBack", 0},
                                               {"BillState", "0"}, {"FAReceAmt", 3}, {"ReceAmt", 3}},
                                   QJsonObject{{"BillId", "s2"}, {"BillNo", "XS2"}, {"BillType", 1}, {"WriteBack", 0},
                                               {"BillState", "0"}, {"FAReceAmt", 4}, {"ReceAmt", 4}},
                                   QJsonObject{{"Count", 2}}});
    m_office->onCall(wire::request::QuerySaleDetail.method, [](const ScriptedBackOffice::Request &r) {
        if (r.paramsObject().value("SaleId") == QJsonValue("s2"))
            return wire::failureText(QStringLiteral("单据不存在"));
        return QStringLiteral("{\"IsSuccess\":\"true\",\"Data\":{\"BillType\":1,\"SaleAmt\":3,\"TotalAmt\":3,"
                              "\"CashAccountId\":\"c\",\"ProductList\":[]}}");
    });
    auto *query = new SaleReportForm(m_window.get());
    QVERIFY(m_dialogs->hasBanner(3, "金额查询失败"));
    QCOMPARE(text(query, "lbltotalamt"), QStringLiteral("3.00"));
    // The footer shows the tenders the bill used, and none without a bill.
    const auto tendersShown = [query] {
        QStringList shown;
        for (const char *name : {"label_19", "label_20", "label_21", "label", "label_3"})
            if (WidgetDriver::findIn<QLabel>(query, name)->isVisibleTo(query))
                shown << WidgetDriver::findIn<QLabel>(query, name)->text();
        return shown;
    };
    QCOMPARE(tendersShown().size(), 1);
    auto *list = WidgetDriver::findIn<QListWidget>(query, "listwidSaleList");
    list->setCurrentRow(1);
    QVERIFY(m_dialogs->hasBanner(3, "单据不存在"));
    QCOMPARE(tendersShown(), QStringList());
    // The previous bill is not reprinted in its place.
    QTest::keyClick(query, Qt::Key_F12);
    QVERIFY(!m_dialogs->hasBanner(1, "已提交打印"));
    QTest::keyClick(query, Qt::Key_F7);
    QVERIFY(m_dialogs->hasBanner(2, "请先选择要退货的销售单"));
    m_office->onFailure(wire::request::QueryBillList.method, "列表查询失败");
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(query, "pbThisWorkSale"), Qt::LeftButton);
    QVERIFY(m_dialogs->hasBanner(3, "列表查询失败"));
    // Opened while the list cannot be read: no bill, no tender rows.
    auto *unread = new SaleReportForm(m_window.get());
    QCOMPARE(WidgetDriver::findIn<QListWidget>(unread, "listwidSaleList")->count(), 0);
    for (const char *name : {"label_19", "label_20", "label_21", "label", "label_3"})
        QVERIFY2(!WidgetDriver::findIn<QLabel>(unread, name)->isVisibleTo(unread), name);
}

void TestReportWindows::noticeFailuresAreShown()
{
    m_office->onSuccess(wire::request::GetGoodsNoticeList.method,
                        QJsonArray{QJsonObject{{"BusiId", "n1"}, {"BusiType", 72}, {"BusiNo", "DC1"}, {"CSName", "东区"},
                                               {"AuditDate", "2026-12-13 09:00:00"}, {"BusiCount", 120}},
                                   QJsonObject{{"Count", 9}}});
    m_office->onFailure(wire::request::GetGoodsNoticeDetail.method, "明细失败");
    m_office->onFailure(wire::request::ConfirmGoods.method, "已确认");
    auto *notices = new GoodsNotices(m_window.get());
    QVERIFY(m_dialogs->hasBanner(3, "明细失败"));
    QCOMPARE(text(notices, "confirmGoodsBtn"), QStringLiteral("确认发货"));
    QCOMPARE(text(notices, "lblpagenum"), QStringLiteral("1/2"));
    auto *list = WidgetDriver::findIn<QListWidget>(notices, "noticelist");
    QCOMPARE(text(list->itemWidget(list->item(0)), "lblbusicount"), QStringLiteral("99+"));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(m_dialogs->confirms.first().startsWith("确定现在发货吗？"));
    QVERIFY(m_dialogs->hasBanner(3, "已确认"));
    m_office->onFailure(wire::request::GetGoodsNoticeList.method, "列表失败");
    notices->updataNoticeList();
    QVERIFY(m_dialogs->hasBanner(3, "列表失败"));
}

void TestReportWindows::tipTextsAndClosing()
{
    m_office->onSuccess(wire::request::EditNoticeState.method, QJsonValue());
    AppProperty::MainWin = m_window.get();
    QPointer<GoodsNoticeTip> tip = new GoodsNoticeTip(3, "", "", 1, m_window.get());
    QCOMPARE(text(tip, "tip_text"), QStringLiteral("条待处理的货流通知"));
    QCOMPARE(text(tip, "tip_count"), QStringLiteral("3"));
    tip->moveToCorner();
    QCOMPARE(tip->pos(), QPoint(744, 598));
    QCOMPARE(tip->parentWidget(), m_window.get());
    // With the notices window already open, "点击查看>" only closes the tip.
    QWidget open;
    AppProperty::GoodsNotice = &open;
    QSignalSpy asked(tip.data(), &GoodsNoticeTip::createGoodsNoticesWig);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(tip, "tip_btn"), Qt::LeftButton);
    QCOMPARE(asked.count(), 0);
    QCOMPARE(m_office->count(wire::request::EditNoticeState.method), 1);
    QVERIFY(!AppProperty::HasGoodsNoticeTip);
    AppProperty::GoodsNotice = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!tip);
    // Escape.
    tip = new GoodsNoticeTip(1, "JT0001", "2026-12-13 09:00:00", 2, m_window.get());
    QCOMPARE(text(tip, "tip_text"), QStringLiteral("条货流通知来自进货退货"));
    QVERIFY(AppProperty::HasGoodsNoticeTip);
    QTest::keyClick(tip.data(), Qt::Key_Escape);
    QVERIFY(!AppProperty::HasGoodsNoticeTip);
    QCOMPARE(m_office->count(wire::request::EditNoticeState.method), 2);
    // The close button gives the selling window's field the focus.
    tip = new GoodsNoticeTip(1, "JH0001", "", 9, m_window.get());
    QCOMPARE(text(tip, "tip_text"), QStringLiteral("条待处理的货流通知"));
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(tip, "pbclose"), Qt::LeftButton);
    QCOMPARE(m_office->count(wire::request::EditNoticeState.method), 3);
    AppProperty::MainWin = nullptr;
}

QTEST_MAIN(TestReportWindows)
#include "tst_report_windows.moc"
