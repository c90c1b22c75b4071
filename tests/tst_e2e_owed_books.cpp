// What a member owed on a bill, through the real windows on the embedded back office: sold
// short onto the account at the counter and returned whole, the bill moves no figure of the
// handover or of today's sales, as the office counts them and as the shift screen and
// today's sales show them; the refund dialog gives the owed part back through no tender, the
// stored-value row included, and only clears the debt. A member's older bill, stored without
// the points it gave, takes its points back by its lines.
#include "AppProperty.h"
#include "BoDemoBills.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "MemberField.h"
#include "PayDialogDriver.h"
#include "PrintFixture.h"
#include "ReturnWindow.h"
#include "Sale/Checkout.h"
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

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

namespace {

using namespace ShiftOffice;

const char Water[] = "6902345678903";

QString text(QWidget *root, const char *name)
{
    QWidget *w = WidgetDriver::findIn<QWidget>(root, name);
    return w ? w->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QString yuan(const QJsonObject &data, const char *key)
{
    return QStringLiteral("￥") + ShiftFigures::moneyText(cents(data.value(QLatin1String(key)).toDouble()));
}

// The figures a bill and its returns must leave where they were.
const char *const Unmoved[] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt", "TotalAmt"};

QString figures(const QJsonObject &data)
{
    QStringList out;
    for (const char *key : Unmoved)
        out << QStringLiteral("%1 %2").arg(QLatin1String(key), ShiftFigures::moneyText(cents(data.value(key).toDouble())));
    return out.join(", ");
}

bool loadBill(AddSaleReturnBySale *window, const QString &number)
{
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    scan->setFocus();
    QTest::keyClicks(scan, number);
    QTest::keyClick(scan, Qt::Key_Return);
    return !WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()->index(0, 10).data().toString().isEmpty();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QString shots()
{
    return qEnvironmentVariable("CASHIER_SHOTS_DIR");
}

} // namespace

class TestE2eOwedBooks : public QObject
{
    Q_OBJECT
private slots:
    void owedBillReturnedWholeMovesNoFigure_data();
    void owedBillReturnedWholeMovesNoFigure();
    void olderBillTakesItsPointsBackByItsLines();
    void twoOwedBillsBackOntoTheAccount();

private:
    Sale *logIn(CounterFixture &till, const QString &account);
};

Sale *TestE2eOwedBooks::logIn(CounterFixture &till, const QString &account)
{
    Sale *sale = till.logIn(account);
    if (sale)
        countForTheLogin();
    return sale;
}

void TestE2eOwedBooks::owedBillReturnedWholeMovesNoFigure_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("waters");
    QTest::addColumn<QString>("cash");   // paid in cash at the sale; the rest owed
    QTest::newRow("孙悦, two waters, 1.00 paid") << "8800005" << "孙悦" << 2 << "1";
    QTest::newRow("李强, three waters, 2.00 paid") << "8800002" << "李强" << 3 << "2";
}

// The member's waters are sold with part of the bill paid in cash and the rest owed, then
// come back whole. In the refund dialog the stored-value row (F3, then the owed part typed
// into it) and cash for the whole amount are refused with their figures; the cash paid goes
// back in cash and the owed part only clears her debt. The office's figures of the period and
// of today, the shift screen and today's sales show every tender and the total as before the
// sale.
void TestE2eOwedBooks::owedBillReturnedWholeMovesNoFigure()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, waters);
    QFETCH(QString, cash);
    CounterFixture till;
    // A member whose account holds money runs no arrears: this one's holds nothing.
    QVERIFY(FilePeek(till.officeDb()).exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 0 WHERE client_code = ?", {code}));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = logIn(till, "store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    // Something sold before, so that the figures are not all nought.
    till.scan(QString::fromLatin1(Water), 1);
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Space);
    QPointer<Checkout> checkout = sale->findChild<Checkout *>();
    QVERIFY(checkout);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    const QJsonObject before[2] = {summary("2").value(wire::DataKey).toObject(), summary("1").value(wire::DataKey).toObject()};
    QVERIFY(cents(before[0].value("CashAmt").toDouble()) > 0);

    // The sale: part paid in cash, the rest owed (the arrears question answered 继续结算).
    enterMember(sale, code);
    QVERIFY(WidgetDriver::waitFor([&] { return text(sale, "clientName") == name; }));
    till.scan(QString::fromLatin1(Water), waters);
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Space);
    checkout = sale->findChild<Checkout *>();
    QVERIFY(checkout);
    step(checkout, "1:" + cash);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    const QJsonObject sold = StringUtil::QStringToQJson(
        db.value("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString());
    const qint64 due = cents(sold.value(wire::SaleDocument.amountKey).toDouble());
    const qint64 paid = cents(cash.toDouble());
    const qint64 owed = due - paid;
    QVERIFY(owed > 0);
    QCOMPARE(cents(sold.value("CashAmt").toDouble()), paid);
    QCOMPARE(cents(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {code}).toDouble()), -owed);

    // The return, whole.
    QPointer<AddSaleReturnBySale> window = ReturnWindow::open(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, sold.value("SaleNo").toString()));
    QCOMPARE(cents(text(window, "fareceAmt").toDouble()), due);
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Space);
    QPointer<SaleReturnCheckOut> dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    // Proposed: the cash paid in cash; the owed part in no row.
    QCOMPARE(readScreen(dialog).rows, QStringLiteral("现金 ") + ShiftFigures::moneyText(paid));
    const QString owedText = ShiftFigures::moneyText(owed);
    const struct {
        const char *how;
        QStringList steps;
        QString refusal;
    } refused[] = {
        {"F3", {"F3"},
         QStringLiteral("【提醒内容】储值卡退款 %1 元超出原单储值卡可退的 0.00 元（原单欠款 %2 元只冲减会员欠款，不退款），请调整退款方式。")
             .arg(ShiftFigures::moneyText(due), owedText)},
        {"the owed part typed into the stored-value row", {"F3", "1:" + owedText},
         QStringLiteral("【提醒内容】储值卡退款 %1 元超出原单储值卡可退的 0.00 元（原单欠款 %1 元只冲减会员欠款，不退款），请调整退款方式。")
             .arg(owedText)},
        {"all of it in cash", {"F1", "1:" + ShiftFigures::moneyText(due)},
         QStringLiteral("【提醒内容】现金退款 %1 元超出原单现金可退的 %2 元（原单欠款 %3 元只退回会员账户），请调整退款方式。")
             .arg(ShiftFigures::moneyText(due), ShiftFigures::moneyText(paid), owedText)},
    };
    for (const auto &r : refused) {
        for (const QString &s : r.steps)
            step(dialog, s);
        if (!shots().isEmpty() && QLatin1String(r.how) == QLatin1String("F3"))
            window->grab().save(shots() + "/refund_owed_f3.png");
        till.dialogs.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY2(till.dialogs.hasBanner(2, r.refusal),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(r.how),
                                                         till.dialogs.banners.value(0).second)));
        QVERIFY2(dialog && window, r.how);
    }
    QCOMPARE(db.value("SELECT COUNT(*) FROM sale_return").toInt(), 0);
    // The cash back in cash; the rest onto her account, as the question says.
    step(dialog, "F1");
    step(dialog, "1:" + cash);
    till.dialogs.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(WidgetDriver::waitFor([&] { return !window; }, 10000));
    QCOMPARE(till.dialogs.confirms.size(), 1);
    QVERIFY(till.dialogs.confirms.first().contains(QStringLiteral("差额 %1 元").arg(owedText)));
    const QJsonObject booked = StringUtil::QStringToQJson(
        db.value("SELECT return_json FROM sale_return ORDER BY rowid DESC LIMIT 1").toString());
    QCOMPARE(cents(booked.value("CashAmt").toDouble()), paid);
    QCOMPARE(cents(booked.value("PreAmt").toDouble()), qint64(0));
    QCOMPARE(cents(booked.value("BankAmt").toDouble()), qint64(0));
    QCOMPARE(cents(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {code}).toDouble()),
             qint64(0));

    // The office's figures: every tender and the total where they were, the period and today.
    const QJsonObject after[2] = {summary("2").value(wire::DataKey).toObject(), summary("1").value(wire::DataKey).toObject()};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(figures(after[i]), figures(before[i]));
        QCOMPARE(after[i].value("SaleCount").toInt(), before[i].value("SaleCount").toInt() + 1);
    }
    QCOMPARE(after[0].value("ReturnCount").toInt(), 1);
    // What the return came to: the whole bill, the owed part with it.
    QCOMPARE(cents(after[0].value("ReturnTotalAmt").toDouble()), due);

    // The shift screen and today's sales as the cashier sees them.
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Escape);
    QPointer<UserShift> shift = sale->findChild<UserShift *>();
    QVERIFY(shift);
    QCOMPARE(text(shift, "cashAmt"), yuan(before[0], "CashAmt"));
    QCOMPARE(text(shift, "valuecardamt"), yuan(before[0], "PreAmt"));
    QCOMPARE(text(shift, "bankAmt"), yuan(before[0], "BankAmt"));
    QCOMPARE(text(shift, "totalSaleAmt"), yuan(before[0], "TotalAmt"));
    QCOMPARE(text(shift, "return_money"), QStringLiteral("退货金额：￥") + ShiftFigures::moneyText(due));
    if (!shots().isEmpty())
        sale->grab().save(shots() + "/shift_owed_returned.png");
    QTest::keyClick(shift.data(), Qt::Key_F8);
    QPointer<TodaySale> today = shift->findChild<TodaySale *>();
    QVERIFY(today);
    QCOMPARE(text(today, "valuecardamt"), yuan(before[1], "PreAmt"));
    QCOMPARE(text(today, "cashAmt"), yuan(before[1], "CashAmt"));
    QCOMPARE(text(today, "totalAmt"), yuan(before[1], "TotalAmt"));
    if (!shots().isEmpty())
        sale->grab().save(shots() + "/today_owed_returned.png");
    QTest::keyClick(today.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!today);
    delete shift;
    PrintProbe::setSpooler(nullptr);
}

// 张敏's demo bill of 11.70 was stored without the points it gave: its detail says none, and
// the return window works them out from its lines, as for every bill of that age; the return
// takes them back from her points.
void TestE2eOwedBooks::olderBillTakesItsPointsBackByItsLines()
{
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = logIn(till, "store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString saleId =
        db.value("SELECT sale_id FROM sale_bill WHERE sale_no = 'XSDEMO10' AND contact_id = ?", {current.store}).toString();
    QVERIFY(!db.value("SELECT bill_json FROM sale_bill WHERE sale_id = ?", {saleId}).toString().contains("TotalPoints"));
    const QJsonObject detail = ask(wire::request::QuerySaleDetail, {{"ContactId", current.store}, {"SaleId", saleId}})
                                   .value(wire::DataKey)
                                   .toObject();
    QVERIFY(!detail.contains("TotalPoints"));
    const double points = db.value("SELECT total_points FROM client WHERE client_code = '8800001'").toDouble();

    QPointer<AddSaleReturnBySale> window = ReturnWindow::open(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, "XSDEMO10"));
    QCOMPARE(text(window, "clientName"), QStringLiteral("张敏"));
    const int taken = text(window, "integral").toInt();
    QVERIFY2(taken > 0, qPrintable(text(window, "integral")));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(WidgetDriver::waitFor([&] { return !window; }, 10000));
    const QJsonObject booked = StringUtil::QStringToQJson(
        db.value("SELECT return_json FROM sale_return WHERE sale_id = ?", {saleId}).toString());
    QCOMPARE(booked.value("TotalPoints").toDouble(), double(taken));
    QCOMPARE(db.value("SELECT total_points FROM client WHERE client_code = '8800001'").toDouble(), points - taken);
    PrintProbe::setSpooler(nullptr);
}

// 孙悦's account is one balance. Two waters twice, 4.00 each: 1.00 in cash and 3.00 owed each
// time (she owes 6.00). Each bill back whole with nothing in cash, all of it onto her account
// (F1, the cash row 0, Space, 记入余额): the first clears 4.00 of her debt, the second the last
// 2.00 and gives back 2.00 of stored value. The office, the shift screen, today's sales and the
// shift slip: 储值卡 -2.00 and 收银合计 0.00 against the day before the bills.
void TestE2eOwedBooks::twoOwedBillsBackOntoTheAccount()
{
    CounterFixture till;
    QVERIFY(FilePeek(till.officeDb()).exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 0 WHERE client_code = ?",
                                           {"8800005"}));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = logIn(till, "store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    const auto sell = [&](const QString &cash) {
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_Space);
        QPointer<Checkout> checkout = sale->findChild<Checkout *>();
        if (!checkout)
            return QString();
        if (!cash.isEmpty())
            step(checkout, "1:" + cash);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        if (!WidgetDriver::waitFor([&] { return !checkout; }, 10000))
            return QString();
        return db.value("SELECT sale_no FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString();
    };
    // A water in cash before, so that the total is drawn.
    till.scan(QString::fromLatin1(Water), 1);
    QVERIFY(!sell(QString()).isEmpty());
    const QJsonObject before[2] = {summary("2").value(wire::DataKey).toObject(), summary("1").value(wire::DataKey).toObject()};

    QStringList bills;
    for (int i = 0; i < 2; ++i) {
        enterMember(sale, "8800005");
        QVERIFY(WidgetDriver::waitFor([&] { return text(sale, "clientName") == QStringLiteral("孙悦"); }));
        till.scan(QString::fromLatin1(Water), 2);
        bills << sell("1");
        QVERIFY(!bills.last().isEmpty());
    }
    QCOMPARE(cents(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {"8800005"}).toDouble()),
             qint64(-600));

    for (const QString &bill : bills) {
        QPointer<AddSaleReturnBySale> window = ReturnWindow::open(sale);
        QVERIFY(window);
        QVERIFY(loadBill(window, bill));
        QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Space);
        QPointer<SaleReturnCheckOut> dialog = window->findChild<SaleReturnCheckOut *>();
        QVERIFY(dialog);
        step(dialog, "F1");
        step(dialog, "1:0");
        till.dialogs.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000), qPrintable(till.dialogs.banners.value(0).second));
        QCOMPARE(till.dialogs.confirms.size(), 1);
        QVERIFY(till.dialogs.confirms.first().contains(QStringLiteral("差额 4.00 元")));
    }
    // What each return cleared, as booked: 4.00 of the 6.00, then the last 2.00.
    QCOMPARE(db.value("SELECT group_concat(json_extract(return_json, '$.OwedClearedAmt'), '|')"
                      " FROM (SELECT return_json FROM sale_return ORDER BY rowid)").toString(),
             QStringLiteral("4|2"));
    QCOMPARE(cents(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {"8800005"}).toDouble()),
             qint64(200));

    const QJsonObject after[2] = {summary("2").value(wire::DataKey).toObject(), summary("1").value(wire::DataKey).toObject()};
    const auto moved = [](const QJsonObject &now, const QJsonObject &was, const char *key) {
        return cents(now.value(QLatin1String(key)).toDouble()) - cents(was.value(QLatin1String(key)).toDouble());
    };
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(moved(after[i], before[i], "PreAmt"), qint64(-200));
        QCOMPARE(moved(after[i], before[i], "CashAmt"), qint64(200));
        QCOMPARE(moved(after[i], before[i], "TotalAmt"), qint64(0));
        QCOMPARE(moved(after[i], before[i], "ReturnTotalAmt"), qint64(800));
    }

    // The shift screen, today's sales and the slip, as the cashier sees them.
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Escape);
    QPointer<UserShift> shift = sale->findChild<UserShift *>();
    QVERIFY(shift);
    QCOMPARE(text(shift, "valuecardamt"), yuan(after[0], "PreAmt"));
    QCOMPARE(text(shift, "cashAmt"), yuan(after[0], "CashAmt"));
    QCOMPARE(text(shift, "totalSaleAmt"), yuan(after[0], "TotalAmt"));
    QTest::keyClick(shift.data(), Qt::Key_F8);
    QPointer<TodaySale> today = shift->findChild<TodaySale *>();
    QVERIFY(today);
    QCOMPARE(text(today, "valuecardamt"), yuan(after[1], "PreAmt"));
    QCOMPARE(text(today, "totalAmt"), yuan(after[1], "TotalAmt"));
    QTest::keyClick(today.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!today);
    shift->setFocus();
    QTest::keyClick(shift.data(), Qt::Key_Return);
    QCOMPARE(till.home.restarts(), 1);
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QString slip;
    QTRY_VERIFY([&] {
        for (const auto &job : spooler->jobs())
            if (gbk->toUnicode(job.data).contains(QStringLiteral("交班表")))
                slip = gbk->toUnicode(job.data);
        return !slip.isEmpty();
    }());
    const auto line = [&slip](const QString &caption) {
        const int at = slip.indexOf(caption);
        return at < 0 ? QString() : slip.mid(at + caption.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
    };
    QCOMPARE(line(QStringLiteral("储值卡：")), ShiftFigures::moneyText(cents(after[0].value("PreAmt").toDouble())));
    QCOMPARE(line(QStringLiteral("收银合计：")), ShiftFigures::moneyText(cents(after[0].value("TotalAmt").toDouble())));
    delete shift;
    PrintProbe::setSpooler(nullptr);
}

QTEST_MAIN(TestE2eOwedBooks)
#include "tst_e2e_owed_books.moc"
