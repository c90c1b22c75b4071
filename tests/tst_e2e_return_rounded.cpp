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
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "StringUtil.h"
#include "WidgetDriver.h"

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
    void soldAndReturnedInParts_data();
    void soldAndReturnedInParts();
    void linesShowWhole();

private:
    // Sells the goods as the dialog proposes (in cash) and answers the booked bill.
    QJsonObject sell(CounterFixture &till, Sale *sale, const QStringList &scans, const QString &rate);
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
};

QJsonObject TestE2eReturnRounded::sell(CounterFixture &till, Sale *sale, const QStringList &scans, const QString &rate)
{
    for (const QString &code : scans)
        till.scan(code);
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
        // 6.20 at 98 %: 6.08, rounded to the jiao 6.10; the cola took 2.95, the milk 3.15.
        *row("Fraction 5, cola and milk at 98 %, line by line") << account << 5 << 2 << "1000"
                                                               << QStringList{Cola, Milk} << "98" << "6.10"
                                                               << "1:1;0:1" << "3.15;2.95";
        // A store showing whole yuan: the gum comes back for its 1.50.
        *row("price digits 0, the gum first") << account << 1 << 0 << "1001" << QStringList{Tissue, Gum} << ""
                                              << "17.40" << "1:1;0:1" << "1.50;15.90";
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
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();
    QPointer<Sale> sale = till.logIn(account, true, employee);
    QVERIFY(sale);
    setStoreRounding(till, fraction, priceDigits);
    const QJsonObject bill = sell(till, sale, scans, rate);
    QVERIFY(!bill.isEmpty());
    QCOMPARE(Common::formatNumber(bill.value("FAReceAmt").toDouble()), took);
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
        closeTips();
        QApplication::setActiveWindow(sale);
        auto *barcode = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
        barcode->setFocus();
        QTest::keyClick(barcode, Qt::Key_F7);
        QPointer<AddSaleReturnBySale> window = sale->findChild<AddSaleReturnBySale *>();
        QVERIFY(window);
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        QTest::keyClicks(scan, saleNo);
        QTest::keyClick(scan, Qt::Key_Return);
        closeTips();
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
        refunded += cents(r.value("FAReceAmt").toDouble());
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

// The chain edition: four bags of apple chips (their 18-digit code, 5 off their 30 full) and a
// cola, loaded in the return window at its designed 1024 wide: every code shows whole, every
// rate with two decimals.
void TestE2eReturnRounded::linesShowWhole()
{
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();
    QPointer<Sale> sale = till.logIn(QStringLiteral("branch001"));
    QVERIFY(sale);
    const QString chips = QStringLiteral("200032100500004904");
    const QJsonObject bill = sell(till, sale, {chips, chips, chips, chips, Cola}, QString());
    QVERIFY(!bill.isEmpty());
    closeTips();
    auto *barcode = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    barcode->setFocus();
    QTest::keyClick(barcode, Qt::Key_F7);
    QPointer<AddSaleReturnBySale> window = sale->findChild<AddSaleReturnBySale *>();
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, bill.value("SaleNo").toString());
    QTest::keyClick(scan, Qt::Key_Return);
    closeTips();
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
    QTest::keyClick(scan, Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

QTEST_MAIN(TestE2eReturnRounded)
#include "tst_e2e_return_rounded.moc"
