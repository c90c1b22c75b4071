// Every line of a sale is booked at what the selling window showed it take, end to end on the
// embedded back office (store001): carts where a cent of the bill falls between lines, a
// whole-bill rate or amount, a full reduction and members' rates are scanned, the 小计 each
// line shows is read off the cart, the bill is settled as the dialog proposes, and the
// booked bill's lines ("AfterAmt") must be the amounts shown and add up to what it took.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "Sale/CartTakeDelegate.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/TableModelFactory.h"
#include "StringUtil.h"
#include "WidgetDriver.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QtTest>

namespace {

const QString Milk = QStringLiteral("6911000000010");      // 3.20 a box, buy 2 get 1
const QString MilkCase = QStringLiteral("6911000000027");  // 72.00 a case of 24
const QString Cola = QStringLiteral("6901234567892");      // 3.00
const QString Chips = QStringLiteral("6904567890125");     // 6.50 at 90 %
const QString Tissue = QStringLiteral("6907890123458");    // 15.90, 10 off every full 100 of the bill
// MilkCase: 8 off every full 100 of the cases

qint64 cents(const QString &money)
{
    return qRound64(money.toDouble() * 100.0);
}

} // namespace

class TestE2eLineTakes : public QObject
{
    Q_OBJECT
private slots:
    void linesAreBookedAsShown_data();
    void linesAreBookedAsShown();

private:
    static QJsonObject lastBill(const QString &officeDb);
};

QJsonObject TestE2eLineTakes::lastBill(const QString &officeDb)
{
    FilePeek db(officeDb);
    return StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString());
}

void TestE2eLineTakes::linesAreBookedAsShown_data()
{
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("member");      // code put on the bill, or empty
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<int>("discountMode");    // 0 rate, 1 amount
    QTest::addColumn<QString>("discount");    // typed into the whole-bill discount, or empty
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("shownIsSubtotal"); // nothing is taken off the bill as a whole

    QTest::newRow("a cent between lines: member rate, gift line, a case")
        << "1001" << "8800001" << QStringList{Milk, Milk, Milk, Cola, MilkCase} << 0 << "" << "71.79" << true;
    QTest::newRow("member rate 95 %") << "1001" << "8800004" << QStringList{Milk, Milk, Chips, Cola} << 0 << ""
                                      << "14.44" << true;
    QTest::newRow("whole-bill rate 90 %") << "1000" << "" << QStringList{Milk, Milk, Chips, Cola, Cola} << 0 << "90"
                                          << "16.43" << false;
    QTest::newRow("whole-bill amount 1.00 off three colas")
        << "1000" << "" << QStringList{Cola, Cola, Cola} << 1 << "1" << "8.00" << false;
    QTest::newRow("whole-bill amount 0.10 off three lines")
        << "1000" << "" << QStringList{Cola, Chips, Milk} << 1 << "0.1" << "11.95" << false;
    QTest::newRow("whole-bill full reduction")
        << "1001" << "" << QStringList{Tissue, Tissue, Tissue, Tissue, Tissue, Tissue, Tissue} << 0 << "" << "101.30"
        << false;
    QTest::newRow("full reduction of an activity beside a line without")
        << "1001" << "" << QStringList{MilkCase, Cola, MilkCase} << 0 << "" << "139.00" << false;
    QTest::newRow("full reduction and a whole-bill rate")
        << "1000" << "" << QStringList{MilkCase, Cola, MilkCase, Chips} << 0 << "97" << "140.50" << false;
}

void TestE2eLineTakes::linesAreBookedAsShown()
{
    QFETCH(QString, employee);
    QFETCH(QString, member);
    QFETCH(QStringList, scans);
    QFETCH(int, discountMode);
    QFETCH(QString, discount);
    QFETCH(QString, due);
    QFETCH(bool, shownIsSubtotal);
    CounterFixture till;
    QPointer<Sale> sale = till.logIn("store001", true, employee);
    QVERIFY(sale);
    if (!member.isEmpty()) {
        auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
        field->setFocus();
        field->setText(member);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!WidgetDriver::findIn<QWidget>(sale, "lbl_balance")->property("text").toString().isEmpty());
    }
    for (const QString &code : scans)
        till.scan(code);
    if (!discount.isEmpty()) {
        if (discountMode == 1)
            QVERIFY(WidgetDriver::click(sale, "billDiscount"));
        auto *field = WidgetDriver::findIn<QLineEdit>(sale, "discountRateOrAmt");
        field->setFocus();
        QTest::keyClicks(field, discount);
        QCOMPARE(field->text(), discount);
    }
    const QString amountDue = WidgetDriver::findIn<QLineEdit>(sale, "fareceAmt")->text();
    QCOMPARE(amountDue, due);

    // What the cart shows in 小计, line by line.
    auto *table = WidgetDriver::findIn<QTableView>(sale, "selectedProduct");
    QVERIFY(qobject_cast<CartTakeDelegate *>(table->itemDelegateForColumn(CartModelColumns::Subtotal)));
    QStringList shown;
    QStringList subtotals;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex index = table->model()->index(row, CartModelColumns::Subtotal);
        if (index.data().toString().isEmpty())
            break;
        shown << CartTakeDelegate::shownText(index);
        subtotals << index.data().toString();
    }
    QVERIFY(!shown.isEmpty());
    if (shownIsSubtotal)
        QCOMPARE(shown, subtotals);
    else
        QVERIFY2(shown != subtotals, qPrintable(shown.join(' ')));

    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        sale->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/line_takes_" + QTest::currentDataTag()
                          + ".png");

    WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode")->setFocus();
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 10000));

    const QJsonObject bill = lastBill(till.officeDb());
    const QJsonArray lines = bill.value("ProductList").toArray();
    QCOMPARE(lines.size(), shown.size());
    qint64 sum = 0;
    QStringList booked;
    for (const QJsonValue &line : lines) {
        const double take = line.toObject().value("AfterAmt").toDouble();
        booked << QString::number(take, 'f', 2);
        sum += qRound64(take * 100.0);
    }
    QCOMPARE(booked, shown);
    QCOMPARE(sum, cents(amountDue));
    QCOMPARE(bill.value("FAReceAmt").toDouble() + bill.value("FractionAmt").toDouble(), amountDue.toDouble());
}

QTEST_MAIN(TestE2eLineTakes)
#include "tst_e2e_line_takes.moc"
