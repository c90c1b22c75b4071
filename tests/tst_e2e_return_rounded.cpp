// Bills sold through the real selling window under the store's rounding ("Fraction"), its
// price digits and a whole-bill rate over a full reduction, then taken back through the real
// return window and refund dialog a line (or a pack) at a time, in both editions, on the
// embedded back office: every part proposes the share of what its goods took, the refund
// dialog does not round it again, the gum of a store showing whole yuan is proposed as 1.50,
// and the parts add up to exactly what the bill took, line by line and in cash as it was paid.
#include "AppProperty.h"
#include "Common.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KolvarineAlert.h"
#include "PrintFixture.h"
#include "SharedTill.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "Client/SelectClientCheckOut.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");     // 3.00
const QString Milk = QStringLiteral("6911000000010");     // 3.20
const QString Gum = QStringLiteral("6906789012347");      // 1.50
const QString Tissue = QStringLiteral("6907890123458");   // 15.90, 10 off every full 100 of the bill
const QString Crackers = QStringLiteral("6905678901236"); // 12.80
const QString Water = QStringLiteral("6902345678903");    // 2.00
const QString Pork = QStringLiteral("00410");             // 32.00 a kilogram, member price 29.90

qint64 cents(double v)
{
    return qRound64(v * 100);
}

void closeTips()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<KolvarineAlert *>(top) && top->isVisible())
            top->close();
}

// F7 from the selling window: the return window, with the bill of saleNo loaded when one is
// named (its tips closed), or nullptr when none opened.
AddSaleReturnBySale *openReturn(Sale *sale, const QString &saleNo = QString())
{
    closeTips();
    QApplication::setActiveWindow(sale);
    auto *barcode = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    barcode->setFocus();
    QTest::keyClick(barcode, Qt::Key_F7);
    auto *window = sale->findChild<AddSaleReturnBySale *>();
    if (!window || saleNo.isEmpty())
        return window;
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, saleNo);
    QTest::keyClick(scan, Qt::Key_Return);
    closeTips();
    return window;
}

// The store's settings as the settings poll would bring a change of them in.
void setStoreRounding(CounterFixture &till, int fraction, int priceDigits)
{
    QJsonObject settings;
    for (const char *code : {"IsMemberStore", "PointRule", "IsAllowNegativeInventory", "IsAllowMemberFold",
                             "IsAllowPointNoCode", "IsAllowMemberOW", "OpenKeyboard", "IsAlipay", "IsWXpay",
                             "AlipayType"})
        settings.insert(code, Common::getSysConfigValueByCode(code));
    settings.insert("Fraction", QString::number(fraction));
    settings.insert("PriceDecimalDigits", QString::number(priceDigits));
    till.home.setStoreSettings(settings);
    AppProperty::PriceDecimalDigits = priceDigits;
}

} // namespace

class TestE2eReturnRounded : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_till.rowStarts(); }
    void cleanup() { m_till.rowEnded(); }
    void cleanupTestCase() { m_till.reset(); }
    void soldAndReturnedInParts_data();
    void soldAndReturnedInParts();
    void ownDiscountAsTyped_data();
    void ownDiscountAsTyped();
    void memberFromTheRefundDialog();
    void linesShowWhole();

private:
    // Sells the goods as the dialog proposes (in cash) and answers the booked bill; the
    // whole-bill discount typed is a rate, or an amount after the mode button.
    QJsonObject sell(CounterFixture &till, Sale *sale, const QStringList &scans, const QString &rate,
                     bool amount = false);
    SharedTill m_till;
};

QJsonObject TestE2eReturnRounded::sell(CounterFixture &till, Sale *sale, const QStringList &scans, const QString &rate,
                                       bool amount)
{
    // Back at the selling window, as the cashier is after the last return.
    closeTips();
    QApplication::setActiveWindow(sale);
    for (const QString &code : scans)
        till.scan(code);
    // The window keeps the mode of the last bill (a till sells many): switched only to the
    // one wanted.
    const bool inAmount = WidgetDriver::findIn<QLabel>(sale, "discountChar")->text() == QStringLiteral("元");
    if (amount != inAmount && !WidgetDriver::click(sale, "billDiscount"))
        return QJsonObject();
    if (!rate.isEmpty()) {
        auto *field = WidgetDriver::findIn<QLineEdit>(sale, "discountRateOrAmt");
        field->setFocus();
        QTest::keyClicks(field, rate);
    }
    WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode")->setFocus();
    if (!WidgetDriver::click(sale, "checkoutButton"))
        return QJsonObject();
    QPointer<Checkout> dialog = sale->findChild<Checkout *>();
    if (!dialog)
        return QJsonObject();
    if (!QApplication::focusWidget())
        return QJsonObject();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (!WidgetDriver::waitFor([&] { return dialog.isNull(); }, 10000))
        return QJsonObject();
    FilePeek db(till.officeDb());
    const QList<QVariantList> row = db.rows("SELECT sale_id, bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1");
    if (row.isEmpty())
        return QJsonObject();
    QJsonObject bill = StringUtil::QStringToQJson(row.first().at(1).toString());
    bill.insert("SaleId", row.first().at(0).toString());
    return bill;
}

void TestE2eReturnRounded::soldAndReturnedInParts_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("fraction");
    QTest::addColumn<int>("priceDigits");
    QTest::addColumn<QString>("employee");   // 1000 holds the whole-bill discount right
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<QString>("rate");       // whole-bill rate typed, or empty
    QTest::addColumn<QString>("took");       // what the settlement asked and booked
    QTest::addColumn<QString>("parts");      // per part "line:count" (the bill's line index); ";" between parts
    QTest::addColumn<QString>("proposed");   // what each part proposes, ";" between parts
    for (const QString &account : {QStringLiteral("store001"), QStringLiteral("branch001")}) {
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(account, QLatin1String(name))));
        };
        // 50.70 cut to 50.00: the tissue line took 47.04, the cola 2.96.
        *row("Fraction 2, three tissue packs a pack at a time, then the cola")
            << account << 2 << 2 << "1001" << QStringList{Tissue, Tissue, Tissue, Cola} << "" << "50.00"
            << "0:1;0:1;0:1;1:1" << "15.68;15.68;15.68;2.96";
        // The cashier's rows, then the administrator's: the rows of one login share a till.
        // A store showing whole yuan: the gum comes back for its 1.50.
        *row("price digits 0, the gum first") << account << 1 << 0 << "1001" << QStringList{Tissue, Gum} << ""
                                              << "17.40" << "1:1;0:1" << "1.50;15.90";
        // 6.20 at 98 %: 6.08, rounded to the jiao 6.10; the cola took 2.95, the milk 3.15.
        *row("Fraction 5, cola and milk at 98 %, line by line") << account << 5 << 2 << "1000"
                                                               << QStringList{Cola, Milk} << "98" << "6.10"
                                                               << "1:1;0:1" << "3.15;2.95";
        // 111.30 less 10.00 at 90 %: 91.17, not 111.30 at 90 % less 10.00.
        *row("a rate over a full reduction, in two parts")
            << account << 1 << 2 << "1000" << QStringList{Tissue, Tissue, Tissue, Tissue, Tissue, Tissue, Tissue}
            << "90" << "91.17" << "0:3;0:4" << "39.07;52.10";
    }
}

void TestE2eReturnRounded::soldAndReturnedInParts()
{
    QFETCH(QString, account);
    QFETCH(int, fraction);
    QFETCH(int, priceDigits);
    QFETCH(QString, employee);
    QFETCH(QStringList, scans);
    QFETCH(QString, rate);
    QFETCH(QString, took);
    QFETCH(QString, parts);
    QFETCH(QString, proposed);
    QPointer<Sale> sale = m_till.logIn(account, employee);
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    setStoreRounding(till, fraction, priceDigits);
    const QJsonObject bill = sell(till, sale, scans, rate);
    QVERIFY(!bill.isEmpty());
    QCOMPARE(Common::formatNumber(bill.value(wire::SaleDocument.amountKey).toDouble()), took);
    const QJsonArray soldLines = bill.value("ProductList").toArray();
    qint64 linesTook = 0;
    for (const QJsonValue &v : soldLines)
        linesTook += cents(v.toObject().value("AfterAmt").toDouble());
    QCOMPARE(linesTook, cents(took.toDouble()));
    const QString saleId = bill.value("SaleId").toString();
    const QString saleNo = bill.value("SaleNo").toString();
    FilePeek db(till.officeDb());

    const QStringList wanted = proposed.split(';');
    const QStringList allParts = parts.split(';');
    for (int p = 0; p < allParts.size(); ++p) {
        QPointer<AddSaleReturnBySale> window = openReturn(sale, saleNo);
        QVERIFY(window);
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
        // The window's rows are the bill's lines with something left, in the bill's order.
        QHash<int, double> want;
        for (const QString &entry : allParts.at(p).split(','))
            want.insert(entry.section(':', 0, 0).toInt(), entry.section(':', 1).toDouble());
        QList<int> rowOfLine;
        for (int i = 0, row = 0; i < soldLines.size(); ++i) {
            const double left = db.value("SELECT no_return_count FROM sale_line WHERE sale_id = ? AND line_no = ?",
                                         {saleId, i + 1})
                                    .toDouble();
            rowOfLine << (left > 0 ? row++ : -1);
        }
        for (int i = soldLines.size() - 1; i >= 0; --i) {
            if (rowOfLine.at(i) < 0)
                continue;
            table->setCurrentIndex(table->model()->index(rowOfLine.at(i), 0));
            if (!want.contains(i)) {
                QTest::keyClick(scan, Qt::Key_Delete);
            } else if (table->model()->index(rowOfLine.at(i), 4).data().toString().toDouble() != want.value(i)) {
                QTest::keyClick(scan, Qt::Key_S, Qt::ControlModifier);
                auto *editor = window->findChild<SaleEditProduct *>();
                QVERIFY(editor);
                QVERIFY(WidgetDriver::typeInto(editor, "count", QString::number(want.value(i))));
                QTest::keyClick(editor, Qt::Key_Return);
                QTRY_VERIFY(!window->findChild<SaleEditProduct *>());
            }
            closeTips();
        }
        // Proposed in cents, whatever the price digits, and not rounded again by the dialog.
        QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), wanted.at(p));
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_Space);
        auto *dialog = window->findChild<SaleReturnCheckOut *>();
        QVERIFY(dialog);
        QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text(), wanted.at(p));
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
        QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
                 qPrintable(till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second));
        QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE sale_id = ?", {saleId}).toInt(), p + 1);
    }
    // Everything came back: exactly what the bill took, in cash as it was paid, and every line
    // exactly what it took.
    qint64 refunded = 0, cash = 0;
    for (const QVariantList &row : db.rows("SELECT return_json FROM sale_return WHERE sale_id = ?", {saleId})) {
        const QJsonObject r = StringUtil::QStringToQJson(row.at(0).toString());
        refunded += cents(r.value(wire::ReturnDocument.amountKey).toDouble());
        cash += cents(r.value("CashAmt").toDouble());
    }
    QCOMPARE(refunded, cents(took.toDouble()));
    QCOMPARE(cash, cents(bill.value("CashAmt").toDouble()));
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill WHERE sale_id = ?", {saleId}).toString(), QStringLiteral("2"));
    for (int i = 0; i < soldLines.size(); ++i) {
        qint64 back = 0;
        const QString lineId =
            db.value("SELECT line_id FROM sale_line WHERE sale_id = ? AND line_no = ?", {saleId, i + 1}).toString();
        for (const QVariantList &row : db.rows("SELECT line_json FROM return_line WHERE sale_line_id = ?", {lineId}))
            back += cents(StringUtil::QStringToQJson(row.value(0).toString()).value("RefundAmt").toDouble());
        QCOMPARE(back, cents(soldLines.at(i).toObject().value("AfterAmt").toDouble()));
    }
}

void TestE2eReturnRounded::ownDiscountAsTyped_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("fraction");
    QTest::addColumn<int>("priceDigits");
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<QString>("sold");       // the sale's whole-bill discount: "r" a rate, "a" an amount
    QTest::addColumn<QList<int>>("kept");     // the bill's lines returned; none listed: all of them
    // The cashier's steps, in order: "mode" the box's mode button, "empty" the box emptied,
    // "line:count" a line's count through the line editor, else text typed into the box.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("refund");     // what the window shows, and books
    QTest::addColumn<double>("rate");        // the saved "DiscountRate"; -1: none
    QTest::addColumn<QString>("favAmt");     // the saved "FavAmt"; empty: none
    QTest::addColumn<double>("fullRedu");    // the saved "FullReduAmt"
    const QStringList colasAndCrackers{Cola, Cola, Crackers};   // 18.80: the colas took 6.00, the crackers 12.80
    const QStringList threeColas{Cola, Cola, Cola};             // 9.00
    const QStringList tissuesAndCola{Tissue, Tissue, Tissue, Cola};   // 50.70: 47.04 and 2.96 under Fraction 2
    const QStringList colaAndMilk{Cola, Milk};                  // 6.20 at 98 %: 6.10 under Fraction 5; 2.95 and 3.15
    const QStringList sevenTissues{Tissue, Tissue, Tissue, Tissue, Tissue, Tissue, Tissue};   // 111.30 less 10.00
    for (const QString &account : {QStringLiteral("store001"), QStringLiteral("branch001")}) {
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(account, QLatin1String(name))));
        };
        // An amount after switching from the rate: off what the goods took, not beyond the 100 shown.
        *row("crackers, mode to amount, 1") << account << 1 << 2 << colasAndCrackers << "" << QList<int>{1}
                                            << "mode 1" << "11.80" << -1.0 << "1.00" << 0.0;
        *row("whole bill, mode to amount, 1") << account << 1 << 2 << colasAndCrackers << "" << QList<int>{}
                                              << "mode 1" << "17.80" << -1.0 << "1.00" << 0.0;
        *row("crackers, own rate 50") << account << 1 << 2 << colasAndCrackers << "" << QList<int>{1} << "50"
                                      << "6.40" << 50.0 << "" << 0.0;
        // Sold at 90 %: 8.10.
        *row("sold at a rate, mode to amount, 2") << account << 1 << 2 << threeColas << "r90" << QList<int>{}
                                                  << "mode 2" << "6.10" << -1.0 << "2.90" << 0.0;
        *row("sold at a rate, emptied") << account << 1 << 2 << threeColas << "r90" << QList<int>{} << "empty"
                                        << "8.10" << 90.0 << "" << 0.0;
        *row("sold at a rate, emptied and 81 typed") << account << 1 << 2 << threeColas << "r90" << QList<int>{}
                                                     << "empty 81" << "7.29" << 81.0 << "" << 0.0;
        // Sold with 1.00 off: 8.00.
        *row("sold with an amount, mode to rate, 90") << account << 1 << 2 << threeColas << "a1" << QList<int>{}
                                                      << "mode 90" << "7.20" << 90.0 << "" << 0.0;
        *row("sold with an amount, mode to rate, 0.5") << account << 1 << 2 << threeColas << "a1" << QList<int>{}
                                                       << "mode 0.5" << "0.04" << 0.5 << "" << 0.0;
        // Back in the bill's own mode, against the bill's own amount again.
        *row("sold with an amount, mode both ways, 1") << account << 1 << 2 << threeColas << "a1" << QList<int>{}
                                                       << "mode mode 1" << "8.00" << -1.0 << "1.00" << 0.0;
        *row("sold with an amount, 3 beyond its 1.00") << account << 1 << 2 << threeColas << "a1" << QList<int>{}
                                                       << "3" << "6.00" << -1.0 << "3.00" << 0.0;
        *row("sold with an amount, emptied") << account << 1 << 2 << threeColas << "a1" << QList<int>{} << "empty"
                                             << "8.00" << -1.0 << "1.00" << 0.0;
        *row("price digits 0, three colas, emptied") << account << 1 << 0 << threeColas << "" << QList<int>{}
                                                     << "empty" << "9.00" << 100.0 << "" << 0.0;
        *row("Fraction 2, price digits 0, the cola, mode to amount, 2")
            << account << 2 << 0 << tissuesAndCola << "" << QList<int>{1} << "mode 2" << "0.96" << -1.0 << "2.04"
            << 0.0;
        *row("Fraction 2, price digits 0, whole bill, mode to amount, 2")
            << account << 2 << 0 << tissuesAndCola << "" << QList<int>{} << "mode 2" << "48.00" << -1.0 << "2.70"
            << 0.0;
        // More off than the cola took: said, shown below 0, and not settled.
        *row("Fraction 2, price digits 0, the cola, mode to amount, 20")
            << account << 2 << 0 << tissuesAndCola << "" << QList<int>{1} << "mode 20" << "-17.04" << -1.0 << "20.00"
            << 0.0;
        *row("Fraction 5, sold at 98, whole bill, own rate 49") << account << 5 << 2 << colaAndMilk << "r98"
                                                                << QList<int>{} << "49" << "3.05" << 49.0 << ""
                                                                << 0.0;
        *row("Fraction 5, sold at 98, the milk, mode to amount, 1") << account << 5 << 2 << colaAndMilk << "r98"
                                                                    << QList<int>{1} << "mode 1" << "2.15" << -1.0
                                                                    << "1.05" << 0.0;
        // The same mode and text give the same refund, the mode button pressed both ways or not.
        // Sold at 90 %: 28.44; a cracker took 11.52.
        const QStringList crackersAndWaters{Crackers, Crackers, Water, Water, Water};
        *row("sold at 90, a cracker, 90") << account << 1 << 2 << crackersAndWaters << "r90" << QList<int>{0}
                                          << "0:1 90" << "11.52" << 90.0 << "" << 0.0;
        *row("sold at 90, a cracker, mode both ways, 90") << account << 1 << 2 << crackersAndWaters << "r90"
                                                          << QList<int>{0} << "0:1 mode mode 90" << "11.52" << 90.0
                                                          << "" << 0.0;
        *row("sold at 90, a cracker, 80") << account << 1 << 2 << crackersAndWaters << "r90" << QList<int>{0}
                                          << "0:1 80" << "10.24" << 80.0 << "" << 0.0;
        *row("sold at 90, the crackers, mode both ways, 90") << account << 1 << 2 << crackersAndWaters << "r90"
                                                             << QList<int>{0} << "mode mode 90" << "23.04" << 90.0
                                                             << "" << 0.0;
        // Sold with 5.00 off: 13.80; the crackers took 9.40, the bill's own amount for them 3.40.
        *row("sold with 5.00 off, the crackers, 3.40") << account << 1 << 2 << colasAndCrackers << "a5"
                                                       << QList<int>{1} << "3.40" << "9.40" << -1.0 << "3.40" << 0.0;
        *row("sold with 5.00 off, the crackers, mode both ways, 3.40")
            << account << 1 << 2 << colasAndCrackers << "a5" << QList<int>{1} << "mode mode 3.40" << "9.40" << -1.0
            << "3.40" << 0.0;
        *row("sold with 5.00 off, the crackers, mode to rate, 90") << account << 1 << 2 << colasAndCrackers << "a5"
                                                                   << QList<int>{1} << "mode 90" << "8.46" << 90.0
                                                                   << "" << 0.0;
        // The full reduction is in what the goods took; the bill says it beside the refund.
        *row("full reduction, whole bill, own rate 50") << account << 1 << 2 << sevenTissues << "" << QList<int>{}
                                                        << "50" << "50.65" << 50.0 << "" << 10.0;
    }
}

// The administrator (who may discount the whole bill) sells, then takes goods back against
// the bill with a whole-bill discount of her own in the return window: what the goods took
// less that discount as typed, against what the window showed for the bill. The booked
// return says the same: its "DiscountAmt" is the refund (with the full reduction beside it),
// its "FavAmt" what the refund takes off the return's total, its rate the one the box stood
// for.
void TestE2eReturnRounded::ownDiscountAsTyped()
{
    QFETCH(QString, account);
    QFETCH(int, fraction);
    QFETCH(int, priceDigits);
    QFETCH(QStringList, scans);
    QFETCH(QString, sold);
    QFETCH(QList<int>, kept);
    QFETCH(QString, box);
    QFETCH(QString, refund);
    QFETCH(double, rate);
    QFETCH(QString, favAmt);
    QFETCH(double, fullRedu);
    QPointer<Sale> sale = m_till.logIn(account, "1000");
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    setStoreRounding(till, fraction, priceDigits);
    const QJsonObject bill = sell(till, sale, scans, sold.mid(1), sold.startsWith('a'));
    QVERIFY(!bill.isEmpty());
    const int soldLines = bill.value("ProductList").toArray().size();
    const QString saleId = bill.value("SaleId").toString();

    QPointer<AddSaleReturnBySale> window = openReturn(sale, bill.value("SaleNo").toString());
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    for (int line = soldLines - 1; line >= 0; --line) {
        if (kept.isEmpty() || kept.contains(line))
            continue;
        table->setCurrentIndex(table->model()->index(line, 0));
        QTest::keyClick(scan, Qt::Key_Delete);
        closeTips();
    }
    auto *field = WidgetDriver::findIn<QLineEdit>(window, "discountRateOrAmt");
    for (const QString &step : box.split(' ')) {
        if (step == "mode") {
            QVERIFY(WidgetDriver::click(window, "billDiscount"));
            continue;
        }
        if (step.contains(':')) {
            table->setCurrentIndex(table->model()->index(step.section(':', 0, 0).toInt(), 0));
            QTest::keyClick(scan, Qt::Key_S, Qt::ControlModifier);
            auto *editor = window->findChild<SaleEditProduct *>();
            QVERIFY(editor);
            QVERIFY(WidgetDriver::typeInto(editor, "count", step.section(':', 1)));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!window->findChild<SaleEditProduct *>());
            closeTips();
            continue;
        }
        field->setFocus();
        field->selectAll();
        if (step == "empty")
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, step);
    }
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), refund);
    scan->setFocus();
    till.dialogs.clear();
    QTest::keyClick(scan, Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    if (refund.startsWith('-')) {
        // The amount is said to be too much, and the return is not settled so.
        QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("折扣金额不能大于总计金额")));
        QVERIFY(!dialog);
        till.dialogs.queueConfirmAnswer(1);
        QTest::keyClick(scan, Qt::Key_Escape);
        QTRY_VERIFY(!window);
        return;
    }
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text(), refund);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
             qPrintable(till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second));
    FilePeek db(till.officeDb());
    const QJsonObject booked = StringUtil::QStringToQJson(
        db.value("SELECT return_json FROM sale_return WHERE sale_id = ?", {saleId}).toString());
    QCOMPARE(Common::formatNumber(booked.value(wire::ReturnDocument.amountKey).toDouble()), refund);
    QCOMPARE(Common::formatNumber(booked.value("DiscountAmt").toDouble()), Common::formatNumber(refund.toDouble() + fullRedu));
    QCOMPARE(booked.value("FullReduAmt").toDouble(), fullRedu);
    if (rate < 0)
        QVERIFY(!booked.contains("DiscountRate"));
    else
        QCOMPARE(booked.value("DiscountRate").toDouble(), rate);
    QCOMPARE(booked.value("FavAmt").toString(), favAmt);
    // The lines give back the refund between them.
    qint64 lines = 0;
    for (const QJsonValue &line : booked.value("ProductList").toArray())
        lines += cents(line.toObject().value("AfterAmt").toDouble());
    QCOMPARE(lines, cents(refund.toDouble()));
}

// A free return of a cola (3.00, member price 2.80, the gift of the water-case activity) and
// pork (00410: 32.00, member price 29.90, no discount) under Fraction 5, by a guest; at the
// refund the stored-value key puts 张敏 (金卡, 88 %) on it from the member list. The lines are
// priced again as a member's by what their price objects say: the pork's is its member price,
// 29.90 / 32.00 though it takes no discount; the cola's is its activity (its member price
// only rides along), so it takes her rate. What the refund rounds off is booked in whole
// cents.
void TestE2eReturnRounded::memberFromTheRefundDialog()
{
    QPointer<Sale> sale = m_till.logIn(QStringLiteral("store001"));
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    setStoreRounding(till, 5, 2);
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClick(scan, Qt::Key_F1);
    for (const QString &code : {Cola, Pork}) {
        scan->clear();
        QTest::keyClicks(scan, code);
        QTest::keyClick(scan, Qt::Key_Return);
    }
    const QAbstractItemModel *lines = WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model();
    QCOMPARE(lines->index(0, 7).data().toString(), QStringLiteral("3.00"));
    QTest::keyClick(scan, Qt::Key_Space);
    QPointer<SaleReturnCheckOut> dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QPointer<SelectClientCheckOut> picker = dialog->findChild<SelectClientCheckOut *>();
    QVERIFY(picker);
    auto *search = WidgetDriver::findIn<QLineEdit>(picker, "tx_search");
    QTRY_COMPARE(QApplication::focusWidget(), search);
    QTest::keyClicks(search, "8800001");
    QTest::keyClick(search, Qt::Key_Return);
    auto *members = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    QTRY_COMPARE(members->model()->index(0, 0).data().toString(), QStringLiteral("8800001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return picker.isNull(); }));
    QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), QStringLiteral("张敏"));
    QCOMPARE(lines->index(0, 6).data().toString(), QStringLiteral("88.00"));
    QCOMPARE(lines->index(0, 7).data().toString(), QStringLiteral("2.64"));
    QCOMPARE(lines->index(1, 6).data().toString(), QStringLiteral("93.44"));
    QCOMPARE(lines->index(1, 7).data().toString(), QStringLiteral("29.90"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("32.54"));
    dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    // Rounded to the jiao as a sale is: 0.04 off.
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text(), QStringLiteral("32.50"));
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
             qPrintable(till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second));
    FilePeek db(till.officeDb());
    const QString booked = db.value("SELECT return_json FROM sale_return ORDER BY rowid DESC LIMIT 1").toString();
    // As posted, to the cent: the number's text, not a comparison that forgives a float's tail.
    const QRegularExpressionMatch fraction =
        QRegularExpression(QStringLiteral("\"FractionAmt\":(-?[0-9.eE+-]+)")).match(booked);
    QVERIFY(fraction.hasMatch());
    QCOMPARE(fraction.captured(1), QStringLiteral("-0.04"));
}

// The chain edition: four bags of apple chips (their 18-digit code, 5 off their 30 full) and a
// cola, loaded in the return window at its designed 1024 wide: every code shows whole, every
// rate with two decimals.
void TestE2eReturnRounded::linesShowWhole()
{
    QPointer<Sale> sale = m_till.logIn(QStringLiteral("branch001"));
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    const QString chips = QStringLiteral("200032100500004904");
    const QJsonObject bill = sell(till, sale, {chips, chips, chips, chips, Cola}, QString());
    QVERIFY(!bill.isEmpty());
    QPointer<AddSaleReturnBySale> window = openReturn(sale, bill.value("SaleNo").toString());
    QVERIFY(window);
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    const QAbstractItemModel *lines = table->model();
    QCOMPARE(lines->index(0, 1).data().toString(), chips);
    QCOMPARE(lines->index(1, 1).data().toString(), Cola);
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex code = lines->index(row, 1);
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.font = table->font();
        const QVariant font = code.data(Qt::FontRole);
        if (font.isValid())
            option.font = qvariant_cast<QFont>(font);
        const int needed = QFontMetrics(option.font).horizontalAdvance(code.data().toString()) + 2 * margin;
        QVERIFY2(needed <= table->columnWidth(1),
                 qPrintable(QStringLiteral("%1 needs %2 of %3").arg(code.data().toString()).arg(needed)
                                .arg(table->columnWidth(1))));
        QCOMPARE(lines->index(row, 6).data().toString(), QStringLiteral("100.00"));
    }
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

QTEST_MAIN(TestE2eReturnRounded)
#include "tst_e2e_return_rounded.moc"
