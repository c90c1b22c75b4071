// What the handover, today's sales and the sales query make of the documents of a login
// period, through the real windows on the embedded back office: a refund put short onto a
// member's account counts whole, the stored value it became with the stored value; once the
// back office took the handover nothing more is sold under the closed period, however its
// message is closed; a return bill stored without its accounts shows and reprints each
// tender it refunded.
#include "AppProperty.h"
#include "BoDemoBills.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "PrintFixture.h"
#include "Report/SaleReportForm.h"
#include "Sale/Sale.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "Shift/ShiftFigures.h"
#include "Shift/TodaySale.h"
#include "Shift/UserShift.h"
#include "ShiftOffice.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

namespace {

using namespace ShiftOffice;
using ShiftFigures::moneyText;

QString yuan(qint64 cents)
{
    return QStringLiteral("￥") + moneyText(cents);
}

using WidgetDriver::textOf;

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

qint64 centsIn(const QJsonObject &data, const char *key)
{
    return cents(data.value(QLatin1String(key)).toDouble());
}

// Esc in the selling window's barcode field: the shift screen over the selling window.
UserShift *openShift(Sale *sale)
{
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Escape);
    return sale->findChild<UserShift *>();
}

} // namespace

class TestE2eShiftBooks : public QObject
{
    Q_OBJECT
private slots:
    void shortRefundOntoAnAccountCountsWhole();
    void nothingSoldAfterTheHandover_data();
    void nothingSoldAfterTheHandover();
    void queryShowsEveryTenderOfAReturn_data();
    void queryShowsEveryTenderOfAReturn();

private:
    Sale *logIn(CounterFixture &till, const QString &account);
};

Sale *TestE2eShiftBooks::logIn(CounterFixture &till, const QString &account)
{
    Sale *sale = till.logIn(account);
    if (sale)
        countForTheLogin();
    return sale;
}

// 张敏's cash bill (11.70) comes back with 1.00 in cash and the rest onto her account, as the
// cashier confirms it: the handover, its record and today's sales count the whole 11.70, the
// 10.70 as stored value given back.
void TestE2eShiftBooks::shortRefundOntoAnAccountCountsWhole()
{
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = logIn(till, "store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QJsonObject before = summary("2").value(wire::DataKey).toObject();
    QCOMPARE(before.value("ReturnCount").toInt(), 0);

    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_F7);
    QPointer<AddSaleReturnBySale> window = sale->findChild<AddSaleReturnBySale *>();
    QVERIFY(window);
    auto *billNo = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(billNo, "XSDEMO10");
    QTest::keyClick(billNo, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), QStringLiteral("张敏"));
    QTest::keyClick(billNo, Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    auto *cash = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("现金"));
    QCOMPARE(cash->text(), QStringLiteral("11.70"));
    QTest::keyClicks(cash, "1");
    QTest::keyClick(cash, Qt::Key_Space);   // the shortfall question: 记入余额
    QTRY_VERIFY(!window);
    QCOMPARE(till.dialogs.confirms.size(), 1);
    QVERIFY(till.dialogs.confirms.first().contains(QStringLiteral("差额 10.70 元")));
    const QJsonObject booked = StringUtil::QStringToQJson(
        db.value("SELECT return_json FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toString());
    QCOMPARE(booked.value("CashAmt").toDouble(), 1.0);
    QCOMPARE(booked.value(wire::ReturnDocument.amountKey).toDouble(), 11.7);

    // The office's figures: the whole return, the part on the account as stored value.
    const QJsonObject after = summary("2").value(wire::DataKey).toObject();
    QCOMPARE(after.value("ReturnCount").toInt(), 1);
    QCOMPARE(centsIn(after, "ReturnTotalAmt"), qint64(1170));
    QCOMPARE(centsIn(after, "CashAmt"), centsIn(before, "CashAmt") - 100);
    QCOMPARE(centsIn(after, "PreAmt"), centsIn(before, "PreAmt") - 1070);
    QCOMPARE(centsIn(after, "TotalAmt"), centsIn(before, "TotalAmt") - 1170);
    const QJsonObject today = summary("1").value(wire::DataKey).toObject();
    QCOMPARE(centsIn(today, "PreAmt"), centsIn(after, "PreAmt"));
    QCOMPARE(centsIn(today, "TotalAmt"), centsIn(after, "TotalAmt"));

    // The shift screen and today's sales as the cashier sees them.
    QPointer<UserShift> shift = openShift(sale);
    QVERIFY(shift);
    QCOMPARE(textOf(shift, "return_count"), QStringLiteral("退货笔数：1笔"));
    QCOMPARE(textOf(shift, "return_money"), QStringLiteral("退货金额：￥11.70"));
    QCOMPARE(textOf(shift, "cashAmt"), yuan(centsIn(after, "CashAmt")));
    QCOMPARE(textOf(shift, "valuecardamt"), yuan(centsIn(after, "PreAmt")));
    QTest::keyClick(shift.data(), Qt::Key_F8);
    QPointer<TodaySale> todaySale = shift->findChild<TodaySale *>();
    QVERIFY(todaySale);
    QCOMPARE(textOf(todaySale, "valuecardamt"), yuan(centsIn(today, "PreAmt")));
    QCOMPARE(textOf(todaySale, "cashAmt"), yuan(centsIn(today, "CashAmt")));
    QCOMPARE(textOf(todaySale, "totalAmt"), yuan(centsIn(today, "TotalAmt")));
    QTest::keyClick(todaySale.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!todaySale);

    // The handover keeps the same figures.
    const QString period = db.value("SELECT shift_id FROM user_shift WHERE user_id = ? AND end_date IS NULL",
                                    {current.user}).toString();
    shift->setFocus();
    QTest::keyClick(shift.data(), Qt::Key_Return);
    QCOMPARE(till.home.restarts(), 1);
    const QJsonObject handed = StringUtil::QStringToQJson(
        db.value("SELECT figures_json FROM shift_handover WHERE shift_id = ?", {period}).toString());
    QCOMPARE(centsIn(handed, "ReturnTotalAmt"), qint64(1170));
    QCOMPARE(centsIn(handed, "PreAmt"), centsIn(after, "PreAmt"));
    QTRY_VERIFY(!spooler->jobs().isEmpty());
    delete shift;
    PrintProbe::setSpooler(nullptr);
}

void TestE2eShiftBooks::nothingSoldAfterTheHandover_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("answer");   // how the box "交班成功" was closed
    QTest::newRow("acknowledged") << "store001" << 1;
    QTest::newRow("escaped") << "store001" << 0;
    QTest::newRow("chain, escaped") << "branch001" << 0;
}

// Return on the shift screen hands over; whatever closes the message, the program restarts
// and the selling window under the closed period takes no key: a scanned cola settled with
// Space books nothing, and Esc does not lead back to it.
void TestE2eShiftBooks::nothingSoldAfterTheHandover()
{
    QFETCH(QString, account);
    QFETCH(int, answer);
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = logIn(till, account);
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString period = db.value("SELECT shift_id FROM user_shift WHERE user_id = ? AND end_date IS NULL",
                                    {current.user}).toString();
    QVERIFY(!period.isEmpty());

    QPointer<UserShift> shift = openShift(sale);
    QVERIFY(shift);
    till.dialogs.queueAlertAnswer(answer);
    shift->setFocus();
    QTest::keyClick(shift.data(), Qt::Key_Return);
    QCOMPARE(till.dialogs.alerts, QStringList{QStringLiteral("交班成功")});
    QVERIFY(db.value("SELECT end_date FROM user_shift WHERE shift_id = ?", {period}).isValid());
    QCOMPARE(till.home.restarts(), 1);

    // The cashier goes on as if nothing happened: Esc, a cola, Space, by the keyboard.
    const auto press = [&](Qt::Key key) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : shift.data();
        QTest::keyClick(target, key);
        settle();
    };
    press(Qt::Key_Escape);
    QVERIFY(shift);
    QVERIFY(shift->isVisible());
    QCOMPARE(shift->geometry(), sale->rect());
    for (const QChar digit : QStringLiteral("6901234567892"))
        press(Qt::Key(Qt::Key_0 + digit.digitValue()));
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    QCOMPARE(WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model()->index(0, 10).data().toString(),
             QString());
    QCOMPARE(db.value("SELECT count(*) FROM sale_bill WHERE shift_id = ?", {period}).toInt(), 0);
    QCOMPARE(db.value("SELECT count(*) FROM shift_handover WHERE shift_id = ?", {period}).toInt(), 1);
    QCOMPARE(till.dialogs.alerts.size(), 1);
    QCOMPARE(till.home.restarts(), 1);
    QTRY_VERIFY(!spooler->jobs().isEmpty());
    delete shift;
    PrintProbe::setSpooler(nullptr);
}

void TestE2eShiftBooks::queryShowsEveryTenderOfAReturn_data()
{
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("bank");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");   // the tender rows shown: 1 cash, 2 bank card, 3 stored value
    QTest::newRow("stored value") << 0.0 << 0.0 << 68.4 << "3";
    QTest::newRow("stored value and cash") << 1.0 << 0.0 << 10.7 << "31";
    QTest::newRow("cash and bank card") << 5.0 << 7.0 << 0.0 << "21";
    QTest::newRow("cash") << 3.0 << 0.0 << 0.0 << "1";
}

// Return bills as they were stored before they named their accounts: the detail shows each
// tender by its amount, and the reprint refunds the same.
void TestE2eShiftBooks::queryShowsEveryTenderOfAReturn()
{
    QFETCH(double, cash);
    QFETCH(double, bank);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = logIn(till, "store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const Tenders refund{cash, bank, stored};
    const QString sold = sell(refund);
    const QString returned = giveBack(db, sold, 1, refund);
    // One second apart: the return is the newest.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    db.exec("UPDATE sale_bill SET create_date = ? WHERE sale_id = ?", {today + "T00:00:01", sold});
    db.exec("UPDATE sale_return SET create_date = ? WHERE return_id = ?", {today + " 00:00:02", returned});
    till.openBooks();

    QPointer<SaleReportForm> query = new SaleReportForm(sale);
    query->show();
    auto *list = WidgetDriver::findIn<QListWidget>(query, "listwidSaleList");
    QCOMPARE(list->count(), 2);
    list->setCurrentRow(0);
    QCOMPARE(list->currentItem()->data(Qt::UserRole).toStringList().value(0), returned);
    const struct {
        QChar digit;
        const char *caption;
        const char *amount;
        double value;
    } rows[] = {{QLatin1Char('1'), "label_19", "lblcashamt", cash},
                {QLatin1Char('2'), "label_20", "lblcardamt", bank},
                {QLatin1Char('3'), "label_21", "lblpreamt", stored}};
    for (const auto &r : rows) {
        QCOMPARE(WidgetDriver::findIn<QWidget>(query, r.caption)->isVisible(), shown.contains(r.digit));
        QCOMPARE(WidgetDriver::findIn<QWidget>(query, r.amount)->isVisible(), shown.contains(r.digit));
        if (shown.contains(r.digit))
            QCOMPARE(textOf(query, r.amount), yuan(cents(r.value)));
    }
    QVERIFY(!WidgetDriver::findIn<QWidget>(query, "lblalipayamt")->isVisible());
    QVERIFY(!WidgetDriver::findIn<QWidget>(query, "lblwechatamt")->isVisible());

    // The reprint refunds each tender as the bill did.
    QTest::keyClick(query.data(), Qt::Key_F12);
    QTRY_VERIFY(!spooler->jobs().isEmpty());
    const QString printed = QTextCodec::codecForName("GBK")->toUnicode(spooler->printed());
    const struct {
        QChar digit;
        QString line;
        double value;
    } lines[] = {{QLatin1Char('1'), QStringLiteral("实退(现金)："), cash},
                 {QLatin1Char('2'), QStringLiteral("实退(银联卡)："), bank},
                 {QLatin1Char('3'), QStringLiteral("实退(储值卡)："), stored}};
    for (const auto &l : lines) {
        const int at = printed.indexOf(l.line);
        QCOMPARE(at >= 0, shown.contains(l.digit));
        if (at >= 0)
            QCOMPARE(printed.mid(at + l.line.size()).section(QLatin1Char('\n'), 0, 0).trimmed(),
                     moneyText(cents(l.value)));
    }
    QTest::keyClick(query.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!query);
    PrintProbe::setSpooler(nullptr);
}

QTEST_MAIN(TestE2eShiftBooks)
#include "tst_e2e_shift_books.moc"
