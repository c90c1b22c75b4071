// The shift screen, today's sales, the sales query and the goods notices over the real
// selling window, after the real logins against the embedded back office. The period's
// documents are written to the office first (sales through its own route, a return and
// member top-ups as its rows); every figure on the screens and on the shift receipt is
// compared with the test's own sums over the office's rows, in cents.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "GoodsNotice/GoodsNoticeTip.h"
#include "GoodsNotice/GoodsNotices.h"
#include "PrintFixture.h"
#include "Report/SaleReportForm.h"
#include "Report/SaleStatisticForm.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "Shift/ShiftFigures.h"
#include "Shift/TodaySale.h"
#include "Shift/UserShift.h"
#include "ShiftOffice.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

template <>
struct TestSeam<UserShift>
{
    static QJsonObject receipt(const UserShift &s) { return s.shiftReceiptRecord(); }
    static Print *printJob(const UserShift &s) { return s.printJob.data(); }
};

// The selling window's goods-notice reminder and the stamp its next poll sends.
template <>
struct TestSeam<Sale>
{
    static GoodsNoticeTip *noticeTip(const Sale &sale) { return sale.noticeTip.data(); }
    static QString lastNoticeQueryTime(const Sale &sale) { return sale.lastNoticeQueryTime; }
};

namespace {

using namespace ShiftOffice;

using ShiftFigures::moneyText;

// The test's own sums over the office's rows of the open period.
struct Sums
{
    qint64 sale[5] = {};
    qint64 refund[5] = {};
    qint64 saleAmt = 0;
    int sales = 0;
    int returns = 0;
    qint64 topUp[5] = {};
    qint64 gift = 0;
    qint64 net(int t) const { return sale[t] - refund[t]; }
    qint64 total() const { return net(0) + net(1) + net(2) + net(3) + net(4); }
    qint64 refunds() const { return refund[0] + refund[1] + refund[2] + refund[3] + refund[4]; }
    qint64 topUps() const { return topUp[1] + topUp[2] + topUp[3] + topUp[4]; }
};

const char *const TenderKeys[] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"};

Sums sumsOf(const QString &dbPath)
{
    FilePeek db(dbPath);
    const QString shift = db.value("SELECT shift_id FROM user_shift WHERE user_id = ? AND device_id = ? AND end_date IS NULL",
                                   {current.user, current.device}).toString();
    Sums s;
    const auto rows = [&db](const QString &sql, const QString &shiftId) { return db.rows(sql, {shiftId}); };
    for (const QVariantList &r : rows("SELECT bill_json FROM sale_bill WHERE shift_id = ? AND write_back = 0", shift)) {
        const QJsonObject bill = QJsonDocument::fromJson(r.at(0).toString().toUtf8()).object();
        for (int t = 0; t < 5; ++t)
            s.sale[t] += cents(bill.value(TenderKeys[t]).toDouble());
        s.saleAmt += cents(bill.value(wire::SaleDocument.amountKey).toDouble());
        ++s.sales;
    }
    for (const QVariantList &r : rows("SELECT return_json FROM sale_return WHERE shift_id = ?", shift)) {
        const QJsonObject bill = QJsonDocument::fromJson(r.at(0).toString().toUtf8()).object();
        for (int t = 0; t < 5; ++t)
            s.refund[t] += cents(bill.value(TenderKeys[t]).toDouble());
        ++s.returns;
    }
    for (const QVariantList &r :
         rows("SELECT (amt_cur_receive_cents / 100.0), (fav_amt_cents / 100.0), top_up_type FROM client_receive WHERE shift_id = ?", shift)) {
        s.topUp[r.at(2).toInt()] += cents(r.at(0).toDouble());
        s.gift += cents(r.at(1).toDouble());
    }
    return s;
}

QString yuan(qint64 cents)
{
    return QStringLiteral("￥") + moneyText(cents);
}

void clickCell(QTableView *table, int row, int column)
{
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

using WidgetDriver::textOf;

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestE2eShift : public QObject
{
    Q_OBJECT
private slots:
    void handoverFromTheSellingWindow_data();
    void handoverFromTheSellingWindow();
    void queryPagesDetailReprintAndReturn();
    void goodsNoticesAndTheTip();
    void commandsOfTheSellingWindow();
    void goodsNoticePoll();

private:
    void shot(QWidget *window, const QString &name) const;
    void logIn(CounterFixture &till, const QString &account);

    Sale *m_sale = nullptr;
};

void TestE2eShift::shot(QWidget *window, const QString &name) const
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + name);
}

void TestE2eShift::logIn(CounterFixture &till, const QString &account)
{
    m_sale = till.logIn(account);
    QVERIFY(m_sale);
    countForTheLogin();
}

void TestE2eShift::handoverFromTheSellingWindow_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("members");
    QTest::newRow("single store") << "store001" << true;
    QTest::newRow("chain branch") << "branch001" << true;
    QTest::newRow("store without members") << "store001" << false;
}

void TestE2eShift::handoverFromTheSellingWindow()
{
    QFETCH(QString, account);
    QFETCH(bool, members);
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    logIn(till, account);
    if (QTest::currentTestFailed())
        return;
    if (!members)
        till.home.setStoreSettings({{"IsMemberStore", "0"}, {"IsAlipay", "1"}, {"IsWXpay", "1"}, {"AlipayType", "1"},
                               {"PriceDecimalDigits", "2"}, {"Fraction", "1"}, {"PointRule", "10"}});
    const QString dbPath = till.home.filePath("office/backoffice.db");
    FilePeek db(dbPath);
    // A member whose balance pays the stored-value bill: the back office takes no more than that.
    const QString member = db.value("SELECT client_id FROM client WHERE contact_id = ? ORDER BY (pre_amt_cents - rece_amt_cents) / 100.0 DESC",
                                    {current.store})
                               .toString();

    // 1001 sells in cash, by bank card and from stored value, returns part in cash, tops up
    // in cash with a gift and by bank card.
    sell({12.5});
    sell({0, 20});
    sell({0, 0, 8.8}, member);
    const QString two = sell({6}, QString(), 2);
    giveBack(db, two, 1, {3});
    topUp(db, 100, 10, 1);
    topUp(db, 50, 0, 2);
    const Sums sums = sumsOf(dbPath);
    QCOMPARE(sums.sales, 4);

    // Esc on the selling window: the shift screen as the selling window opens it.
    auto *scan = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Escape);
    QPointer<UserShift> shift = m_sale->findChild<UserShift *>();
    QVERIFY(shift);
    QVERIFY(shift->isVisible());
    QCOMPARE(textOf(shift, "cashAmt"), yuan(sums.net(0)));
    QCOMPARE(textOf(shift, "bankAmt"), yuan(sums.net(1)));
    QCOMPARE(textOf(shift, "valuecardamt"), yuan(sums.net(2)));
    QCOMPARE(textOf(shift, "totalSaleAmt"), yuan(sums.total()));
    QCOMPARE(textOf(shift, "lbl_totalamt"), yuan(sums.net(0) + sums.topUp[1]));
    QCOMPARE(textOf(shift, "lbl_saleamt"), yuan(sums.saleAmt));
    QCOMPARE(textOf(shift, "totalCount"), QStringLiteral("%1笔").arg(sums.sales));
    QCOMPARE(textOf(shift, "return_count"), QStringLiteral("退货笔数：%1笔").arg(sums.returns));
    QCOMPARE(textOf(shift, "return_money"), QStringLiteral("退货金额：") + yuan(sums.refunds()));
    QCOMPARE(textOf(shift, "lbl_membertopupamt"), yuan(sums.topUps()));
    QCOMPARE(textOf(shift, "card_cash"), yuan(sums.topUp[1]));
    QCOMPARE(textOf(shift, "card_bank"), yuan(sums.topUp[2]));
    QCOMPARE(textOf(shift, "cashVIP_proportion"), QStringLiteral("66.6%"));
    QCOMPARE(textOf(shift, "bankVIP_proportion"), QStringLiteral("33.3%"));
    QCOMPARE(WidgetDriver::findIn<QWidget>(shift, "VIP_Widget")->isVisible(), members);
    QCOMPARE(WidgetDriver::findIn<QWidget>(shift, "cardWidget")->isVisible(), members);
    QVERIFY(!WidgetDriver::findIn<QWidget>(shift, "keptBills")->isVisible());
    shot(m_sale, QStringLiteral("shift_%1%2.png").arg(account, members ? "" : "_nomembers"));

    // F8: today's sales of this device.
    QTest::keyClick(shift.data(), Qt::Key_F8);
    QPointer<TodaySale> today = shift->findChild<TodaySale *>();
    QVERIFY(today);
    QCOMPARE(textOf(today, "alltotalamt"), yuan(sums.net(0) + sums.topUp[1]));
    QCOMPARE(textOf(today, "totalAmt"), yuan(sums.total()));
    QCOMPARE(textOf(today, "totalCount"), QString::number(sums.sales));
    QCOMPARE(WidgetDriver::findIn<QWidget>(today, "widget_11")->isVisible(), members && account == "store001");
    shot(m_sale, QStringLiteral("today_%1%2.png").arg(account, members ? "" : "_nomembers"));
    QTest::keyClick(today.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!today);

    // The receipt carries what the screen shows.
    const QJsonObject receipt = TestSeam<UserShift>::receipt(*shift);
    QCOMPARE(receipt.value("Cash").toString(), moneyText(sums.net(0)));
    QCOMPARE(receipt.value("Bank").toString(), moneyText(sums.net(1)));
    QCOMPARE(receipt.value("TotalAmt").toString(), moneyText(sums.total()));
    QCOMPARE(receipt.value("TotalCash").toString(), moneyText(sums.net(0) + sums.topUp[1]));
    QCOMPARE(receipt.value("Value").toString(), members ? moneyText(sums.net(2)) : QString());
    QCOMPARE(receipt.value("Save").toString(), members ? moneyText(sums.topUps()) : QString());
    QCOMPARE(receipt.value("Gift").toString(), members ? moneyText(sums.gift) : QString());
    QCOMPARE(receipt.value("Alipay").toString(), moneyText(0));

    // The statistics of this shift in the sales query.
    QVERIFY(WidgetDriver::click(m_sale, "querySale"));
    QPointer<SaleReportForm> query = m_sale->findChild<SaleReportForm *>();
    QVERIFY(query);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(query, "pbThisWorkSale"), Qt::LeftButton);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(query, "pbsalestatistic"), Qt::LeftButton);
    SaleStatisticForm *statistics = nullptr;
    for (SaleStatisticForm *s : query->findChildren<SaleStatisticForm *>())
        if (s->isVisible())
            statistics = s;
    QVERIFY(statistics);
    QCOMPARE(textOf(statistics, "lblcaseamt"), yuan(sums.net(0)));
    QCOMPARE(textOf(statistics, "lblcardamt"), yuan(sums.net(1)));
    QCOMPARE(textOf(statistics, "lbltotalamt"), yuan(sums.total()));
    QCOMPARE(textOf(statistics, "lblsalecount"), QString::number(sums.sales));
    QCOMPARE(textOf(query, "lblsaleamount"), yuan(sums.saleAmt));
    shot(m_sale, QStringLiteral("statistics_%1%2.png").arg(account, members ? "" : "_nomembers"));
    QTest::keyClick(query.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!query);

    // Return: the handover, the log, the restart; the next period starts empty.
    const QString period = db.value("SELECT shift_id FROM user_shift WHERE user_id = ? AND end_date IS NULL",
                                    {current.user}).toString();
    shift->setFocus();
    QTest::keyClick(shift.data(), Qt::Key_Return);
    QCOMPARE(till.home.restarts(), 1);
    QCOMPARE(till.dialogs.alerts.size(), 1);
    QVERIFY(db.value("SELECT end_date FROM user_shift WHERE shift_id = ?", {period}).isValid());
    QCOMPARE(db.value("SELECT COUNT(*) FROM shift_handover WHERE shift_id = ?", {period}).toInt(), 1);
    QCOMPARE(cents(db.value("SELECT total_cash_amt_cents / 100.0 FROM user_shift WHERE shift_id = ?", {period}).toDouble()),
             sums.net(0) + sums.topUp[1]);
    QCOMPARE(cents(db.value("SELECT recharge_amt_cents / 100.0 FROM user_shift WHERE shift_id = ?", {period}).toDouble()), sums.topUps());
    QCOMPARE(db.value("SELECT COUNT(*) FROM operation_log WHERE action = '交班' AND user_id = ?", {current.user}).toInt(), 1);
    QTRY_VERIFY(!spooler->jobs().isEmpty());
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QVERIFY(gbk->toUnicode(spooler->printed()).contains(moneyText(sums.net(0) + sums.topUp[1])));
    // The screen's print thread lets go once its job is done.
    QTRY_VERIFY(!TestSeam<UserShift>::printJob(*shift));
    QVERIFY(openPeriod() != period);
    const QJsonObject next = summary("2").value(wire::DataKey).toObject();
    QCOMPARE(next.value("SaleCount").toInt(), 0);
    QCOMPARE(next.value("TotalAmt").toDouble(), 0.0);

    delete shift;
    PrintProbe::setSpooler(nullptr);
}

void TestE2eShift::queryPagesDetailReprintAndReturn()
{
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    logIn(till, "store001");
    if (QTest::currentTestFailed())
        return;
    const QString dbPath = till.home.filePath("office/backoffice.db");
    FilePeek db(dbPath);

    // No bill yet: the empty panel.
    QPointer<SaleReportForm> query = new SaleReportForm(m_sale);
    query->show();
    QVERIFY(WidgetDriver::findIn<QWidget>(query, "nosaledataform")->isVisible());
    QCOMPARE(textOf(query, "lblpagenum"), QStringLiteral("0/0"));
    shot(m_sale, "query_empty.png");
    QTest::keyClick(query.data(), Qt::Key_Escape);
    settle();

    const QString member = db.value("SELECT client_id FROM client WHERE contact_id = ?", {current.store}).toString();
    QStringList sales;
    for (int i = 0; i < 5; ++i)
        sales << sell({double(i + 1)});
    const QString bankOnly = sell({0, 25});
    const QString mixed = sell({1, 9}, member, 2);   // newest: bank card and cash
    // One second apart, in the order sold.
    QStringList order = sales;
    order << bankOnly << mixed;
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    for (int i = 0; i < order.size(); ++i)
        db.exec("UPDATE sale_bill SET create_date = ? WHERE sale_id = ?",
                {QStringLiteral("%1T00:00:%2").arg(today).arg(i + 1, 2, 10, QLatin1Char('0')), order.at(i)});
    query = new SaleReportForm(m_sale);
    query->show();
    auto *list = WidgetDriver::findIn<QListWidget>(query, "listwidSaleList");
    QCOMPARE(list->count(), 6);
    QCOMPARE(textOf(query, "lblpagenum"), QStringLiteral("1/2"));
    QCOMPARE(textOf(query, "lblSaleCount"), QStringLiteral("7"));
    QVERIFY(!WidgetDriver::findIn<QPushButton>(query, "btnprevpage")->isEnabled());
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(query, "btnnextpage"), Qt::LeftButton);
    QCOMPARE(list->count(), 1);
    QCOMPARE(textOf(query, "lblpagenum"), QStringLiteral("2/2"));
    QVERIFY(!WidgetDriver::findIn<QPushButton>(query, "btnnextpage")->isEnabled());
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(query, "btnprevpage"), Qt::LeftButton);

    // The newest bill's detail: member, both tenders; F12 reprints it with "21".
    QCOMPARE(list->currentItem()->data(Qt::UserRole).toStringList().value(0), mixed);
    QCOMPARE(textOf(query, "lbltotalamt"), QStringLiteral("10.00"));
    QVERIFY(WidgetDriver::findIn<QWidget>(query, "lblcardamt")->isVisible());
    QVERIFY(WidgetDriver::findIn<QWidget>(query, "lblcashamt")->isVisible());
    QVERIFY(!WidgetDriver::findIn<QWidget>(query, "lblpreamt")->isVisible());
    QVERIFY(textOf(query, "lblcardno") != QStringLiteral("来宾"));
    QVERIFY(WidgetDriver::findIn<QWidget>(query, "lblmembername")->isVisible());
    shot(m_sale, "query_detail.png");
    QTest::keyClick(query.data(), Qt::Key_F12);
    QVERIFY(till.dialogs.hasBanner(1, "已提交打印"));
    QTRY_VERIFY(!spooler->jobs().isEmpty());

    // A bill paid by bank card only.
    list->setCurrentRow(1);
    QCOMPARE(list->currentItem()->data(Qt::UserRole).toStringList().value(0), bankOnly);
    QVERIFY(!WidgetDriver::findIn<QWidget>(query, "lblcashamt")->isVisible());
    QCOMPARE(textOf(query, "lblcardno"), QStringLiteral("来宾"));
    // A guest's name is not shown a second time without its caption.
    QVERIFY(!WidgetDriver::findIn<QWidget>(query, "lblmembername")->isVisible());

    // F7 on the newest bill: the return window over the query, with that bill; one of its
    // two pieces goes back, and the list shows the return and the bill partly returned.
    list->setCurrentRow(0);
    QTest::keyClick(query.data(), Qt::Key_F7);
    QPointer<AddSaleReturnBySale> returnWindow = query->findChild<AddSaleReturnBySale *>();
    QVERIFY(returnWindow);
    QVERIFY(returnWindow->isVisible());
    auto *table = WidgetDriver::findIn<QTableView>(returnWindow, "selectedProduct");
    QTRY_COMPARE(table->model()->index(0, 4).data().toString(), QStringLiteral("2.000"));
    shot(m_sale, "query_return_window.png");
    clickCell(table, 0, 4);
    clickCell(table, 0, 4);
    auto *editor = returnWindow->findChild<SaleEditProduct *>();
    QVERIFY(editor);
    WidgetDriver::typeInto(editor, "count", "1");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(table->model()->index(0, 4).data().toString(), QStringLiteral("1.000"));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(returnWindow, "scanBarcodeOrBillNo"), Qt::Key_Space);
    auto *refund = returnWindow->findChild<SaleReturnCheckOut *>();
    QVERIFY(refund);
    shot(m_sale, "query_return_refund.png");
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(refund, "pushButton_cash_checkout"), Qt::LeftButton);
    QTRY_VERIFY(!returnWindow);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE sale_id = ?", {mixed}).toInt(), 1);
    QTRY_COMPARE(textOf(query, "lblSaleCount"), QStringLiteral("8"));
    bool partly = false;
    for (int i = 0; i < list->count(); ++i) {
        QWidget *row = list->itemWidget(list->item(i));
        if (row && textOf(row, "lblBusiNo") == db.value("SELECT sale_no FROM sale_bill WHERE sale_id = ?", {mixed}).toString())
            partly = textOf(row, "lblBillState") == QStringLiteral("部分退货") && WidgetDriver::findIn<QWidget>(row, "lblBillState")->isVisible();
    }
    QVERIFY(partly);
    // F7 on the return bill (now the newest) and on a void bill: refused.
    list->setCurrentRow(0);
    QCOMPARE(list->currentItem()->data(Qt::UserRole).toStringList().value(2), QStringLiteral("2"));
    QTest::keyClick(query.data(), Qt::Key_F7);
    QVERIFY(till.dialogs.hasBanner(2, "退货单不能再退货"));
    db.exec("UPDATE sale_bill SET write_back = 1 WHERE sale_id = ?", {bankOnly});
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(query, "pbTodaySale"), Qt::LeftButton);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(query, "pbThisWorkSale"), Qt::LeftButton);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toStringList().value(0) == bankOnly)
            list->setCurrentRow(i);
    QVERIFY(!WidgetDriver::findIn<QWidget>(query, "pbSaleReturn")->isVisible());
    QTest::keyClick(query.data(), Qt::Key_F7);
    QVERIFY(till.dialogs.hasBanner(2, "该单据已作废，不能退货。"));

    QTest::keyClick(query.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!query);
    PrintProbe::setSpooler(nullptr);
}

void TestE2eShift::goodsNoticesAndTheTip()
{
    CounterFixture till;
    logIn(till, "store001");
    if (QTest::currentTestFailed())
        return;
    FilePeek db(till.home.filePath("office/backoffice.db"));
    const auto pending = [] {
        return ask(wire::request::GetGoodsNoticeForTip, {{"LastDateTime", ""}, {"ContactId", current.store}})
            .value(wire::DataKey).toObject().value("TotalNoticeCount").toInt();
    };
    const int before = pending();
    QCOMPARE(before, 10);

    // The tip of one new transfer in; "点击查看>" opens the window once.
    QPointer<GoodsNoticeTip> tip = new GoodsNoticeTip(1, "DR202612130003", "2026-12-13 09:00:00", 71, m_sale);
    QVERIFY(AppProperty::HasGoodsNoticeTip);
    tip->show();
    tip->move(m_sale->width() - tip->width() - 10, m_sale->height() - tip->height() - 10);
    QCOMPARE(textOf(tip, "tip_text"), QStringLiteral("条货流通知来自调拨-调入"));
    QCOMPARE(textOf(tip, "tip_count"), QStringLiteral("1"));
    shot(m_sale, "notice_tip.png");
    QPointer<GoodsNotices> notices;
    connect(tip.data(), &GoodsNoticeTip::createGoodsNoticesWig, this, [this, &notices] {
        notices = new GoodsNotices(m_sale);
        AppProperty::GoodsNotice = notices.data();
        notices->show();
    });
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(tip, "tip_btn"), Qt::LeftButton);
    settle();
    QVERIFY(!tip);
    QVERIFY(!AppProperty::HasGoodsNoticeTip);
    QVERIFY(notices);
    QSignalSpy handled(notices.data(), &GoodsNotices::overBuyNotice);

    auto *list = WidgetDriver::findIn<QListWidget>(notices, "noticelist");
    QCOMPARE(list->count(), 8);
    QCOMPARE(textOf(notices, "lblpagenum"), QStringLiteral("1/2"));
    QCOMPARE(textOf(notices, "noticecountlbl"), QStringLiteral("10"));
    auto *table = WidgetDriver::findIn<QTableView>(notices, "producttable");
    QVERIFY(table->model()->rowCount() >= 2);
    shot(m_sale, "notices.png");

    // Confirmed from the window: the stock moves once, the pending count drops by 1.
    const QStringList keys = list->currentItem()->data(Qt::UserRole).toStringList();
    const QString product = db.value("SELECT product_id FROM goods_notice_line WHERE busi_id = ? ORDER BY line_no",
                                     {keys.value(0)}).toString();
    const double stock = db.value("SELECT cur_store_count FROM product WHERE product_id = ?", {product}).toDouble();
    const double moved = db.value("SELECT SUM(busi_count) FROM goods_notice_line WHERE busi_id = ? AND product_id = ?",
                                  {keys.value(0), product}).toDouble();
    const int type = keys.value(1).toInt();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(till.dialogs.confirms.size(), 1);
    QCOMPARE(pending(), before - 1);
    QCOMPARE(db.value("SELECT cur_store_count FROM product WHERE product_id = ?", {product}).toDouble(),
             stock + ((type == 1 || type == 71) ? moved : -moved));
    QCOMPARE(textOf(notices, "noticecountlbl"), QStringLiteral("9"));

    // A cancelled question sends nothing.
    till.dialogs.queueConfirmAnswer(2);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(pending(), before - 1);

    // The last one on page 2: confirming it shows the last page that still has notices.
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(notices, "btnnextpage"), Qt::LeftButton);
    QCOMPARE(textOf(notices, "lblpagenum"), QStringLiteral("2/2"));
    QCOMPARE(list->count(), 1);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(notices, "confirmGoodsBtn"), Qt::LeftButton);
    QCOMPARE(pending(), before - 2);
    QCOMPARE(textOf(notices, "lblpagenum"), QStringLiteral("1/1"));
    QCOMPARE(list->count(), 8);
    QCOMPARE(handled.count(), 0);

    // Nothing left (the rest confirmed elsewhere, each moving its goods): the empty panel, and
    // the selling window is told.
    for (const QVariantList &rest : db.rows("SELECT busi_id, busi_type FROM goods_notice WHERE contact_id = ? AND state = 0",
                                            {current.store}))
        QVERIFY(ok(ask(wire::request::ConfirmGoods, {{"ContactId", current.store},
                                                        {"BusiId", rest.value(0).toString()},
                                                        {"BusiType", QString::number(rest.value(1).toInt())}})));
    notices->updataNoticeList();
    QCOMPARE(handled.count(), 1);
    QVERIFY(WidgetDriver::findIn<QWidget>(notices, "NoNoticeDataForm")->isVisible());
    shot(m_sale, "notices_empty.png");
    QTest::keyClick(notices.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!notices);
    QVERIFY(!AppProperty::GoodsNotice);
}

// Esc, F5 and F6 on the selling window, with and without what each asks of the cashier.
void TestE2eShift::commandsOfTheSellingWindow()
{
    CounterFixture till;
    logIn(till, "store001");
    if (QTest::currentTestFailed())
        return;
    auto *scan = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
    const auto key = [scan](Qt::Key k) {
        scan->setFocus();
        QTest::keyClick(scan, k);
    };
    // A line in the cart: no handover, even for a cashier who may not sell.
    SellingCounter::scan("6902345678903");
    const QJsonArray granted = AppProperty::UserPerm;
    AppProperty::UserPerm = QJsonArray{"QueryProduct"};
    key(Qt::Key_Escape);
    QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("还有商品未结算，不能交班！")));
    QVERIFY(!m_sale->findChild<UserShift *>());
    QCOMPARE(QApplication::focusWidget(), scan);
    till.dialogs.clear();
    key(Qt::Key_F5);
    key(Qt::Key_F6);
    QCOMPARE(till.dialogs.banners.size(), 2);
    QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("对不起，您无权进行该操作")));
    QVERIFY(!m_sale->findChild<SaleReportForm *>() && !m_sale->findChild<GoodsNotices *>());
    AppProperty::UserPerm = granted;

    // F5: the sales query; Escape gives the barcode field the keys back.
    key(Qt::Key_F5);
    QPointer<SaleReportForm> query = m_sale->findChild<SaleReportForm *>();
    QVERIFY(query && query->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    QVERIFY(!query);

    // F6: the notices, published for the poll; the badge goes.
    key(Qt::Key_F6);
    QPointer<GoodsNotices> notices = m_sale->findChild<GoodsNotices *>();
    QVERIFY(notices && notices->isVisible());
    QCOMPARE(AppProperty::GoodsNotice.data(), static_cast<QWidget *>(notices.data()));
    QVERIFY(WidgetDriver::findIn<QWidget>(m_sale, "lblnoticecount")->isHidden());
    shot(m_sale, "notices_from_f6.png");
    QTest::keyClick(notices.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!notices);

    // Esc with an empty cart: the handover screen, with the keys.
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Delete, Qt::ControlModifier);
    key(Qt::Key_Escape);
    QPointer<UserShift> shift = m_sale->findChild<UserShift *>();
    QVERIFY(shift && shift->isVisible());
    QVERIFY(shift->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == shift);
}

// The selling window's goods-notice poll: the badge, the reminder in its corner, replaced by
// the next one, and the stamp that only new notices move.
void TestE2eShift::goodsNoticePoll()
{
    CounterFixture till;
    logIn(till, "store001");
    if (QTest::currentTestFailed())
        return;
    auto *badge = WidgetDriver::findIn<QLabel>(m_sale, "lblnoticecount");
    // The first poll at start: all ten pending notices are new.
    QTRY_VERIFY(TestSeam<Sale>::noticeTip(*m_sale));
    QCOMPARE(textOf(TestSeam<Sale>::noticeTip(*m_sale), "tip_count"), QStringLiteral("10"));
    const QString stamp = TestSeam<Sale>::lastNoticeQueryTime(*m_sale);
    QVERIFY(!stamp.isEmpty());

    // Nothing new: badge as it was, no reminder, no signal, the stamp stays.
    QPointer<GoodsNoticeTip> first = TestSeam<Sale>::noticeTip(*m_sale);
    QTest::keyClick(first.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!first);
    QSignalSpy newNotices(m_sale, &Sale::sig_SendGoodsNotice);
    QVERIFY(QMetaObject::invokeMethod(m_sale, "timerDown"));
    QVERIFY(!TestSeam<Sale>::noticeTip(*m_sale));
    QCOMPARE(newNotices.count(), 0);
    QCOMPARE(badge->text(), QStringLiteral("10"));
    QVERIFY(!badge->isHidden());
    QCOMPARE(TestSeam<Sale>::lastNoticeQueryTime(*m_sale), stamp);

    // One new notice: one reminder 10 px from the corner, carrying it; the badge counts it.
    FilePeek db(till.home.filePath("office/backoffice.db"));
    const auto addNotice = [&](const QString &no, qint64 ms) {
        return db.exec("INSERT INTO goods_notice(busi_id, contact_id, busi_type, busi_no, audit_date, busi_count,"
                       " state, pending_ms) VALUES (?, ?, 71, ?, '2026-12-13 09:00:00', 1, 0, ?)",
                       {no, current.store, no, ms});
    };
    QVERIFY(addNotice("DR-NEW-1", stamp.toLongLong() + 1000));
    QVERIFY(QMetaObject::invokeMethod(m_sale, "timerDown"));
    QPointer<GoodsNoticeTip> tip = TestSeam<Sale>::noticeTip(*m_sale);
    QVERIFY(tip);
    QCOMPARE(textOf(tip, "tip_count"), QStringLiteral("1"));
    QCOMPARE(tip->pos(), QPoint(m_sale->width() - tip->width() - 10, m_sale->height() - tip->height() - 10));
    QCOMPARE(badge->text(), QStringLiteral("11"));
    QCOMPARE(newNotices.count(), 1);
    shot(m_sale, "notice_tip_from_poll.png");

    // Another right behind it: the reminder is replaced, never stacked.
    QVERIFY(addNotice("DR-NEW-2", stamp.toLongLong() + 2000));
    QVERIFY(QMetaObject::invokeMethod(m_sale, "timerDown"));
    settle();
    QVERIFY(!tip);
    QCOMPARE(m_sale->findChildren<GoodsNoticeTip *>().size(), 1);
    QCOMPARE(badge->text(), QStringLiteral("12"));

    // "点击查看>" opens the notices; the badge goes.
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(TestSeam<Sale>::noticeTip(*m_sale), "tip_btn"), Qt::LeftButton);
    settle();
    QVERIFY(m_sale->findChild<GoodsNotices *>());
    QVERIFY(badge->isHidden());
}

QTEST_MAIN(TestE2eShift)
#include "tst_e2e_shift.moc"
