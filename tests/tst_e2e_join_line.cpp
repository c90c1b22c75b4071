// Goods that join a line already in the cart are priced as a fresh cart prices them, end to
// end on the embedded back office through the real windows, in both editions (store001,
// branch001): a unit is free only where a gift activity gives it away. Three milk boxes (buy
// 2 get 1) parked (F8) and taken back (F9) come back as shown, a fourth box makes three paid
// and one free and the bill books 9.60; the other ways a scan or a key joins a line (a gift
// line, a line taken back from a parked bill, a gift of another product, a line given away
// by hand, a weighed line, a special price, a count edit) as a table; and lines edited in the
// line editor as the cashier types into it, beside member prices and promotions.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "SharedTill.h"
#include "FilePeek.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "Sale/TableModelFactory.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QtTest>

namespace C = CartModelColumns;

namespace {

const QString Milk = QStringLiteral("6911000000010");        // 3.20 a box, buy 2 get 1
const QString Cola = QStringLiteral("6901234567892");        // 3.00, free with two water cases
const QString WaterCase = QStringLiteral("6902345678910");   // 22.00
const QString ColaCase = QStringLiteral("6901234567809");    // 33.00
const QString IceTea = QStringLiteral("6903456789014");      // 3.50, special price 2.50
const QString Biscuit = QStringLiteral("6905678901236");     // 12.80
const QString Tissue = QStringLiteral("6907890123458");      // 15.90, 10 off every full 100 of the bill
// A label of the single store's scale: 1.000 kg of apples (9.80 a kilogram).
const QString AppleLabel = QStringLiteral("200032101000009800");
const QString Apples = QStringLiteral("00321");

const QString GiftMark = QStringLiteral("【赠品】");

} // namespace

class TestE2eJoinLine : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_till.rowStarts(); }
    void cleanup();
    void cleanupTestCase() { m_till.reset(); }
    void parkedMilkAndAFourthBox_data();
    void parkedMilkAndAFourthBox();
    void waysIntoALine_data();
    void waysIntoALine();
    void linesEditedInTheEditor_data();
    void linesEditedInTheEditor();

private:
    // Per line: barcode, quantity, after-discount price, subtotal, remark.
    static QStringList lines(Sale *sale);
    static QString text(Sale *sale, const char *name);
    static void key(Sale *sale, Qt::Key k);
    static QJsonObject lastBill(const QString &officeDb);

    SharedTill m_till;
};

// Every row starts on an empty cart with no member: the cashier's Ctrl+Delete, and "退出会员"
// when one is on the bill.
void TestE2eJoinLine::cleanup()
{
    if (Sale *sale = m_till.sale(); sale && !QTest::currentTestFailed()) {
        m_till.till().dialogs.queueConfirmAnswer(1);
        auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(lines(sale).isEmpty());
        QVERIFY(WidgetDriver::textOf(sale, "lbl_balance").isEmpty());
    }
    m_till.rowEnded();
}

QStringList TestE2eJoinLine::lines(Sale *sale)
{
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
    QStringList out;
    // A line has its amount; the rows below the lines have nothing. A line without a product
    // shows as one with an empty barcode.
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto cell = [&](int column) { return model->index(row, column).data().toString(); };
        if (cell(C::Subtotal).isEmpty())
            break;
        out << QStringList{cell(C::BarCode), cell(C::Count), cell(C::AfterDiscountPrice), cell(C::Subtotal),
                           cell(C::Remark)}
                   .join('|');
    }
    return out;
}

QString TestE2eJoinLine::text(Sale *sale, const char *name)
{
    return WidgetDriver::textOf(sale, name);
}

void TestE2eJoinLine::key(Sale *sale, Qt::Key k)
{
    auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    field->setFocus();
    QTest::keyClick(field, k);
}

QJsonObject TestE2eJoinLine::lastBill(const QString &officeDb)
{
    FilePeek db(officeDb);
    return StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString());
}

void TestE2eJoinLine::parkedMilkAndAFourthBox_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("store001") << "store001";
    QTest::newRow("branch001") << "branch001";
}

void TestE2eJoinLine::parkedMilkAndAFourthBox()
{
    QFETCH(QString, account);
    QPointer<Sale> sale = m_till.logIn(account);
    QVERIFY(sale);
    CounterFixture &till = m_till.till();

    till.scan(Milk, 3);
    const QStringList three{Milk + "|2.000|3.20|6.40|", Milk + "|1.000|0.00|0.00|" + GiftMark};
    QCOMPARE(lines(sale), three);
    key(sale, Qt::Key_F8);
    QCOMPARE(till.dialogs.confirms.value(0), QString("确定进行挂单操作吗？"));
    QVERIFY(lines(sale).isEmpty());
    key(sale, Qt::Key_F9);
    QCOMPARE(lines(sale), three);
    QCOMPARE(text(sale, "fareceAmt"), QString("6.40"));

    till.scan(Milk);
    QCOMPARE(lines(sale), QStringList({Milk + "|3.000|3.20|9.60|", Milk + "|1.000|0.00|0.00|" + GiftMark}));
    QCOMPARE(text(sale, "totalAmt"), QString("9.60"));
    QCOMPARE(text(sale, "fareceAmt"), QString("9.60"));
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        sale->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/join_line_parked_milk_" + account + ".png");

    // Settled in cash as the dialog proposes: the bill books what the cart asked.
    WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode")->setFocus();
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 10000));
    const QJsonObject bill = lastBill(till.officeDb());
    QCOMPARE(bill.value(wire::SaleDocument.amountKey).toDouble() + bill.value("FractionAmt").toDouble(), 9.60);
    QStringList booked;
    for (const QJsonValue &line : bill.value("ProductList").toArray()) {
        const QJsonObject l = line.toObject();
        booked << QStringLiteral("%1|%2|%3").arg(l.value("BarCode").toString())
                      .arg(l.value("SaleCount").toVariant().toDouble())
                      .arg(l.value("AfterAmt").toDouble(), 0, 'f', 2);
    }
    QCOMPARE(booked, QStringList({Milk + "|3|9.60", Milk + "|1|0.00"}));
}

void TestE2eJoinLine::waysIntoALine_data()
{
    // Steps: "S:code" scans a code, "F8" parks the bill, "F9" takes it back, "Z:row" gives
    // the line away by hand (the line editor's price of nothing), "N:row:count" sets a line's
    // quantity in the line editor.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("due");

    const QString paidCola = Cola + "|1.000|3.00|3.00|";
    const QString giftCola = Cola + "|1.000|0.00|0.00|" + GiftMark;
    const QString twoCases = WaterCase + "|2.000|22.00|44.00|";
    for (const QString &account : {QStringLiteral("store001"), QStringLiteral("branch001")}) {
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(account, QLatin1String(name))));
        };
        const QString s = QStringLiteral("S:");
        // The reference: four boxes in a fresh cart.
        *row("fresh cart, four boxes") << account << QStringList{s + Milk, s + Milk, s + Milk, s + Milk}
                                       << QStringList{Milk + "|3.000|3.20|9.60|", Milk + "|1.000|0.00|0.00|" + GiftMark}
                                       << "9.60";
        *row("parked twice, then two boxes")
            << account << QStringList{s + Milk, s + Milk, s + Milk, "F8", "F9", "F8", "F9", s + Milk, s + Milk}
            << QStringList{Milk + "|4.000|3.20|12.80|", Milk + "|1.000|0.00|0.00|" + GiftMark} << "12.80";
        // The gift of another product: the cola the two cases bring.
        *row("parked gift cola, then a cola")
            << account << QStringList{s + WaterCase, s + WaterCase, s + Cola, "F8", "F9", s + Cola}
            << QStringList{twoCases, paidCola, giftCola} << "47.00";
        *row("parked gift cola, then two colas and a biscuit")
            << account << QStringList{s + WaterCase, s + WaterCase, s + Cola, "F8", "F9", s + Cola, s + Cola, s + Biscuit}
            << QStringList{twoCases, Cola + "|2.000|3.00|6.00|", giftCola, Biscuit + "|1.000|12.80|12.80|"} << "62.80";
        // A cola parked at its price becomes the gift of two cases scanned after it came back;
        // the colas after it are paid, on a line of their own above the gift.
        *row("parked cola, then two cases and two colas")
            << account
            << QStringList{s + Cola, s + ColaCase, s + Biscuit, "F8", "F9", s + WaterCase, s + WaterCase, s + Cola, s + Cola}
            << QStringList{Cola + "|2.000|3.00|6.00|", giftCola, ColaCase + "|1.000|33.00|33.00|",
                           Biscuit + "|1.000|12.80|12.80|", twoCases}
            << "95.80";
        // The cases leave after the bill came back: the cola is no gift any more.
        *row("parked gift cola, a case fewer")
            << account << QStringList{s + WaterCase, s + WaterCase, s + Cola, "F8", "F9", "N:0:1"}
            << QStringList{WaterCase + "|1.000|22.00|22.00|", paidCola} << "25.00";
        // A count edit of the gift line taken back is a key into the line too.
        *row("parked milk, the gift line's count edited")
            << account << QStringList{s + Milk, s + Milk, s + Milk, "F8", "F9", "N:1:2"}
            << QStringList{Milk + "|3.000|3.20|9.60|", Milk + "|1.000|0.00|0.00|" + GiftMark} << "9.60";
        // A whole-bill reduction (10 off from 100) comes back with the bill: its rule is the
        // bill's, not the tissues' alone, which make only 95.40.
        *row("parked whole-bill reduction")
            << account
            << QStringList{s + Tissue, s + Tissue, s + Tissue, s + Tissue, s + Tissue, s + Tissue, s + Cola, s + Cola,
                           "F8", "F9"}
            << QStringList{Tissue + "|6.000|15.90|95.40|", Cola + "|2.000|3.00|6.00|"} << "91.40";
        *row("parked plain line, then one more")
            << account << QStringList{s + Cola, s + Cola, "F8", "F9", s + Cola}
            << QStringList{Cola + "|3.000|3.00|9.00|"} << "9.00";
        *row("special price joined") << account << QStringList{s + IceTea, s + IceTea}
                                     << QStringList{IceTea + "|2.000|2.50|5.00|【特价】【有改动】"} << "5.00";
        // The cashier gave one biscuit away: the next is sold at its price.
        *row("a line given away by hand")
            << account << QStringList{s + Biscuit, "Z:0", s + Biscuit}
            << QStringList{Biscuit + "|1.000|0.00|0.00|【有改动】", Biscuit + "|1.000|12.80|12.80|"} << "12.80";
        if (account == QLatin1String("store001")) {
            // Weighed goods: the weights of two labels add up on one line, also on a bill taken back.
            *row("weighed line joined") << account << QStringList{s + AppleLabel, s + AppleLabel}
                                        << QStringList{Apples + "|2.000|9.80|19.60|"} << "19.60";
            *row("parked weighed line joined")
                << account << QStringList{s + AppleLabel, "F8", "F9", s + AppleLabel}
                << QStringList{Apples + "|2.000|9.80|19.60|"} << "19.60";
        }
    }
}

void TestE2eJoinLine::waysIntoALine()
{
    QFETCH(QString, account);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(QString, due);
    // The administrator may set a line's price.
    QPointer<Sale> sale = m_till.logIn(account, "1000");
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    QVERIFY(lines(sale).isEmpty());
    for (const QString &step : steps) {
        const QStringList parts = step.split(':');
        if (parts.at(0) == "S") {
            till.scan(parts.at(1));
        } else if (step == "F8" || step == "F9") {
            key(sale, step == "F8" ? Qt::Key_F8 : Qt::Key_F9);
        } else {
            // As the line editor answers: a price of nothing, or another quantity.
            const int row = parts.at(1).toInt();
            const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
            const auto cell = [&](int column) { return model->index(row, column).data().toString(); };
            const bool giveAway = parts.at(0) == "Z";
            const double count = giveAway ? cell(C::Count).toDouble() : parts.at(2).toDouble();
            const double after = giveAway ? 0.0 : cell(C::AfterDiscountPrice).toDouble();
            const QJsonObject edit{{"Count", QString::number(count)},
                                   {"ProductSalePrice", cell(C::Price)},
                                   {"Discount", giveAway ? "0" : cell(C::Discount)},
                                   {"AfterDiscountAmt", QString::number(after, 'f', 2)},
                                   {"TotalAmt", QString::number(after * count, 'f', 2)},
                                   {"SelectRow", QString::number(row)}};
            QVERIFY(QMetaObject::invokeMethod(sale, "confirmEditProductSaleInfo", Q_ARG(QJsonObject, edit)));
        }
    }
    QCOMPARE(lines(sale), expected);
    QCOMPARE(text(sale, "fareceAmt"), due);
}

void TestE2eJoinLine::linesEditedInTheEditor_data()
{
    // A line edited through the line editor as the cashier does it: a click on the line's
    // 折扣 and one more (the editor opens over the cart), then the keys into one field and
    // Return. The line keeps what was typed, re-priced by nothing the edit did not ask for:
    // no member price or promotion gives it away or takes its price back.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("due");

    const QString colaCase = ColaCase + "|1.000|31.35|31.35|【会员折扣】";
    const QString waterCase = WaterCase + "|1.000|20.90|20.90|【会员折扣】";
    for (const QString &account : {QStringLiteral("store001"), QStringLiteral("branch001")}) {
        const bool store = account == QLatin1String("store001");
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(account, QLatin1String(name))));
        };
        const QString silver = store ? QStringLiteral("8800004") : QStringLiteral("9900001");   // 95 %
        // Three colas at the member's price of 2.80, the editor opened on 折扣, the price
        // typed into 折后单价: the colas cost what was typed.
        *row("member price, 折后单价 typed")
            << account << silver << QStringList{Cola, Cola, Cola, ColaCase, WaterCase} << 0 << "afterDiscountPrice"
            << "2.97" << QStringList{Cola + "|3.000|2.97|8.91|【会员价】【有改动】", colaCase, waterCase} << "61.16";
        *row("member price, 折扣 typed")
            << account << silver << QStringList{Cola, Cola, Cola, ColaCase, WaterCase} << 0 << "discount" << "90"
            << QStringList{Cola + "|3.000|2.70|8.10|【会员价】【有改动】", colaCase, waterCase} << "60.35";
        // A third case beside the two that give a cola away: the cola stays the one gift. The
        // chain folds no member rate onto the activity's cases, only onto the one left over.
        *row("gift activity, count typed")
            << account << silver << QStringList{Cola, ColaCase, WaterCase, WaterCase} << 2 << "count" << "3"
            << (store ? QStringList{Cola + "|1.000|0.00|0.00|【赠品】", colaCase, WaterCase + "|3.000|20.90|62.70|【会员折扣】"}
                      : QStringList{Cola + "|1.000|0.00|0.00|【赠品】", colaCase, waterCase,
                                    WaterCase + "|2.000|22.00|44.00|"})
            << (store ? "94.05" : "96.25");
        *row("gift activity's paid line, 折后单价 typed")
            << account << "" << QStringList{Milk, Milk, Milk} << 0 << "afterDiscountPrice" << "3.00"
            << QStringList{Milk + "|2.000|3.00|6.00|【有改动】", Milk + "|1.000|0.00|0.00|" + GiftMark} << "6.00";
        *row("special price, 折后单价 typed")
            << account << silver << QStringList{IceTea, IceTea} << 0 << "afterDiscountPrice" << "2.40"
            << QStringList{IceTea + "|2.000|2.40|4.80|【特价】【有改动】"} << "4.80";
    }
}

void TestE2eJoinLine::linesEditedInTheEditor()
{
    QFETCH(QString, account);
    QFETCH(QString, member);
    QFETCH(QStringList, scans);
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(QString, due);
    // The administrator may set a line's price.
    QPointer<Sale> sale = m_till.logIn(account, "1000");
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    QVERIFY(lines(sale).isEmpty());
    if (!member.isEmpty()) {
        auto *client = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
        client->setFocus();
        client->setText(member);
        QTest::keyClick(client, Qt::Key_Return);
        QTRY_VERIFY(!WidgetDriver::textOf(sale, "lbl_balance").isEmpty());
    }
    for (const QString &code : scans)
        till.scan(code);

    auto *table = WidgetDriver::findIn<QTableView>(sale, "selectedProduct");
    const QPoint at = table->visualRect(table->model()->index(row, C::Discount)).center();
    // The first two clicks ever open the editor on the second; it then covers the cart.
    for (int click = 0; click < 2 && !sale->findChild<SaleEditProduct *>(); ++click)
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QPointer<SaleEditProduct> editor = sale->findChild<SaleEditProduct *>();
    QVERIFY(editor);
    // The cashier's click made the window the active one; the editor names the field with
    // the keyboard to know which figure was typed.
    QApplication::setActiveWindow(sale);
    QTRY_VERIFY(sale->isActiveWindow());
    auto *edit = editor->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return editor.isNull(); }, 5000));
    QCOMPARE(lines(sale), expected);
    QCOMPARE(text(sale, "fareceAmt"), due);
}

QTEST_MAIN(TestE2eJoinLine)
#include "tst_e2e_join_line.moc"
