// Every line of a sale is booked at what the selling window showed it take, end to end on the
// embedded back office, in both editions (store001, branch001): carts where a cent of the bill
// falls between lines, whole-bill rates that fall on a half cent, an amount, a full reduction,
// members' rates given before or after the goods and a store showing other price digits are
// scanned; every line's amount is its shown price times its quantity, the 小计 each line shows
// is read off the cart, the bill is settled as the dialog proposes (a member's in cash), and
// the booked bill's lines ("AfterAmt") must be the amounts shown and add up to what it took.
#include "AppProperty.h"
#include "Common.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "OpenQuestion.h"
#include "PayDialogDriver.h"
#include "SharedTill.h"
#include "Sale/CartTakeDelegate.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/TableModelFactory.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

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
const QString IceTea = QStringLiteral("6903456789014");    // 2.50, its special price
const QString Water = QStringLiteral("6902345678903");     // 2.00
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
    void init() { m_till.rowStarts(); }
    void cleanup() { m_till.rowEnded(); }
    void cleanupTestCase() { m_till.reset(); }
    void linesAreBookedAsShown_data();
    void linesAreBookedAsShown();

private:
    static QJsonObject lastBill(const QString &officeDb);

    SharedTill m_till;
};

QJsonObject TestE2eLineTakes::lastBill(const QString &officeDb)
{
    FilePeek db(officeDb);
    return StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString());
}

void TestE2eLineTakes::linesAreBookedAsShown_data()
{
    QTest::addColumn<QString>("account");     // store001 the single store, branch001 the chain
    QTest::addColumn<int>("priceDigits");     // the store's "PriceDecimalDigits"
    QTest::addColumn<bool>("memberLast");     // the member comes onto the bill after the scans
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("member");      // code put on the bill, or empty
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<int>("discountMode");    // 0 rate, 1 amount
    QTest::addColumn<QString>("discount");    // typed into the whole-bill discount, or empty
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("shownIsSubtotal"); // nothing is taken off the bill as a whole

    const QStringList sevenTissues{Tissue, Tissue, Tissue, Tissue, Tissue, Tissue, Tissue};
    // Both editions sell the same goods under the same rules; a cashier's rows before the
    // administrator's, so that the rows of one login share a till.
    for (const QString &account : {QStringLiteral("store001"), QStringLiteral("branch001")}) {
        for (const QString &employee : {QStringLiteral("1001"), QStringLiteral("1000")}) {
            const bool store = account == QLatin1String("store001");
            const auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(account, QLatin1String(name))));
            };
            const QString silver = store ? QStringLiteral("8800004") : QStringLiteral("9900001");   // 95 %
            const auto by = [&](const char *who) { return employee == QLatin1String(who); };
            if (by("1001"))
                *row("a cent between lines: member rate, gift line, a case")
                    << account << 2 << false << "1001" << (store ? "8800001" : "") << QStringList{Milk, Milk, Milk, Cola, MilkCase}
                    << 0 << "" << (store ? "71.80" : "81.40") << true;
            // The chain folds no member rate onto an activity's: the chips stay at 90 %.
            if (by("1001"))
                *row("member rate 95 %") << account << 2 << false << "1001" << silver << QStringList{Milk, Milk, Chips, Cola}
                                     << 0 << "" << (store ? "14.44" : "14.73") << true;
            // 18.25 at 90 %: 1.825 taken off is 1.83.
            if (by("1000"))
                *row("whole-bill rate 90 %") << account << 2 << false << "1000" << "" << QStringList{Milk, Milk, Chips, Cola, Cola}
                                         << 0 << "90" << "16.42" << false;
            if (by("1000"))
                *row("whole-bill amount 1.00 off three colas")
                    << account << 2 << false << "1000" << "" << QStringList{Cola, Cola, Cola} << 1 << "1" << "8.00" << false;
            if (by("1000"))
                *row("whole-bill amount 0.10 off three lines")
                    << account << 2 << false << "1000" << "" << QStringList{Cola, Chips, Milk} << 1 << "0.1" << "11.95" << false;
            if (by("1001"))
                *row("whole-bill full reduction") << account << 2 << false << "1001" << "" << sevenTissues << 0 << "" << "101.30"
                                              << false;
            if (by("1001"))
                *row("full reduction of an activity beside a line without")
                    << account << 2 << false << "1001" << "" << QStringList{MilkCase, Cola, MilkCase} << 0 << "" << "139.00"
                    << false;
            if (by("1000"))
                *row("full reduction and a whole-bill rate")
                    << account << 2 << false << "1000" << "" << QStringList{MilkCase, Cola, MilkCase, Chips} << 0 << "97"
                    << "140.50" << false;
            // 18.90 at 95 %: 0.945 taken off is 0.95, asked and booked 17.95, the lines 2.85 and 15.10.
            if (by("1000"))
                *row("a half cent: cola and tissue at 95 %")
                    << account << 2 << false << "1000" << "" << QStringList{Cola, Tissue} << 0 << "95" << "17.95" << false;
            if (by("1000"))
                *row("a half cent at 85 %: 12.50 less 1.875")
                    << account << 2 << false << "1000" << "" << QStringList{IceTea, Cola, Cola, Water, Water} << 0 << "85"
                    << "10.62" << false;
            // The same line at the same price whichever came first: 15.11 × 7 = 105.77, less 10.00
            // (the chain folds no member rate onto a reduction the bill has met: 111.30 less 10.00).
            if (by("1001"))
                *row("member first, then seven tissues")
                    << account << 2 << false << "1001" << silver << sevenTissues << 0 << "" << (store ? "95.77" : "101.30")
                    << false;
            if (by("1001"))
                *row("seven tissues, then the member")
                    << account << 2 << true << "1001" << silver << sevenTissues << 0 << "" << (store ? "95.77" : "101.30")
                    << false;
            if (by("1001"))
                *row("three tissues, then the member") << account << 2 << true << "1001" << silver
                                                   << QStringList{Tissue, Tissue, Tissue} << 0 << ""
                                                   << "45.33" << true;
            // Money is whole cents whatever the price digits: three show a 0 more, one cuts nothing.
            if (by("1000"))
                *row("price digits 3: cola and tissue at 95 %")
                    << account << 3 << false << "1000" << "" << QStringList{Cola, Tissue} << 0 << "95" << "17.950" << false;
            if (by("1000"))
                *row("price digits 1: a half cent at 85 %")
                    << account << 1 << false << "1000" << "" << QStringList{IceTea, Cola, Cola, Water, Water} << 0 << "85"
                    << "10.62" << false;
        }
    }
}

void TestE2eLineTakes::linesAreBookedAsShown()
{
    QFETCH(QString, account);
    QFETCH(int, priceDigits);
    QFETCH(bool, memberLast);
    QFETCH(QString, employee);
    QFETCH(QString, member);
    QFETCH(QStringList, scans);
    QFETCH(int, discountMode);
    QFETCH(QString, discount);
    QFETCH(QString, due);
    QFETCH(bool, shownIsSubtotal);
    QPointer<Sale> sale = m_till.logIn(account, employee);
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    QVERIFY(WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model()->index(0, CartModelColumns::ProductId)
                .data().toString().isEmpty());
    {
        // As the settings poll brings a change of the back office's setting in (the last
        // row's digits are put back too).
        QJsonObject settings;
        for (const char *code : {"IsMemberStore", "PointRule", "Fraction", "IsAllowNegativeInventory",
                                 "IsAllowMemberFold", "IsAllowPointNoCode", "IsAllowMemberOW", "OpenKeyboard",
                                 "IsAlipay", "IsWXpay", "AlipayType"})
            settings.insert(code, Common::getSysConfigValueByCode(code));
        settings.insert("PriceDecimalDigits", QString::number(priceDigits));
        till.home.setStoreSettings(settings);
        AppProperty::PriceDecimalDigits = priceDigits;
    }
    const auto putMember = [&] {
        auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
        field->setFocus();
        field->setText(member);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!WidgetDriver::findIn<QWidget>(sale, "lbl_balance")->property("text").toString().isEmpty());
    };
    if (!member.isEmpty() && !memberLast)
        putMember();
    for (const QString &code : scans)
        till.scan(code);
    if (!member.isEmpty() && memberLast)
        putMember();
    // Every line's amount is the after-discount price it shows times its quantity.
    for (int row = 0; row < scans.size(); ++row) {
        const QAbstractItemModel *cart = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
        const auto cell = [&](int column) { return cart->index(row, column).data().toString(); };
        if (cell(CartModelColumns::ProductId).isEmpty())
            break;
        QCOMPARE(cell(CartModelColumns::Subtotal),
                 Common::formatNumber(cell(CartModelColumns::AfterDiscountPrice).toDouble()
                                      * cell(CartModelColumns::Count).toDouble()));
    }
    if (!discount.isEmpty()) {
        // The window keeps the mode of the last bill (a till sells many): switched only to
        // the one wanted.
        const bool inAmount = WidgetDriver::textOf(sale, "discountChar") == QStringLiteral("元");
        if ((discountMode == 1) != inAmount)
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
    // In cash alone: a member's bill beyond her balance is proposed as a split with stored value.
    if (dialog->findChild<QWidget *>("pb_ValueCard") && !member.isEmpty()) {
        const PayScreen proposed = readScreen(dialog);
        if (proposed.rows.contains('|')) {
            // A balance the till knows to be short is asked about first; closed unanswered,
            // it leaves cash alone.
            if (KolvarineConfirm *shortBalance = question()) {
                QVERIFY(QTest::qWaitFor([shortBalance] { return shortBalance->isActiveWindow(); }));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QVERIFY(WidgetDriver::waitFor([] { return question() == nullptr && QApplication::activeWindow(); }));
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            }
            QVERIFY2(!readScreen(dialog).rows.contains('|'), qPrintable(readScreen(dialog).rows));
        }
    }
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        dialog->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/line_takes_pay_" + QTest::currentDataTag()
                            + ".png");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 10000),
             qPrintable(QStringLiteral("banners %1 alerts %2").arg(till.dialogs.banners.size()).arg(till.dialogs.alerts.join('|'))
                        + (till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second)));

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
    QCOMPARE(bill.value(wire::SaleDocument.amountKey).toDouble() + bill.value("FractionAmt").toDouble(),
             amountDue.toDouble());
}

QTEST_MAIN(TestE2eLineTakes)
#include "tst_e2e_line_takes.moc"
