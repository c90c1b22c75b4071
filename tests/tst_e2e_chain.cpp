// The chain edition end to end on the embedded back office (branch001): a member's bill paid
// by bank card, part of it returned (F7, the bill's number, Return, Delete on a line, Space).
// The refund dialog's tender column stands beside the pay rows where a cashier sees and
// clicks it, F1/F2/F4 and clicks choose a tender visibly, and the return books what was
// chosen; the refund never goes to stored value there. The handover after a refund to stored
// value: the ring and the share badges.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "PrintFixture.h"
#include "ProportionRing.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "Shift/UserShift.h"
#include "StringUtil.h"
#include "WidgetDriver.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");
const QString Water = QStringLiteral("6902345678903");
const QString Member = QStringLiteral("9900001");
const QColor ChainAccent(91, 213, 242);   // a chosen tender
const QColor ChainBadge(0x5c, 0xd5, 0xf3);

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

// The part of the widget's middle line, as it is drawn, in the colour.
double shareOf(QWidget *w, const QColor &colour)
{
    const QImage image = w->grab().toImage();
    if (image.width() < 3)
        return 0;
    int hits = 0;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x)
        if (near(image.pixelColor(x, y), colour))
            ++hits;
    return double(hits) / image.width();
}

QRect rectIn(QWidget *w, QWidget *ancestor)
{
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

QString shotsDir()
{
    return qEnvironmentVariable("CASHIER_SHOTS_DIR");
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestE2eChain : public QObject
{
    Q_OBJECT
private slots:
    void partialReturnOfACardBill_data();
    void partialReturnOfACardBill();
    void handoverAfterARefundToStoredValue();
    void returnWindowTitleBarIsOneColour_data();
    void returnWindowTitleBarIsOneColour();

private:
    QString sellToTheMemberByCard(Sale *sale);
    SaleReturnCheckOut *returnTheColas(Sale *sale, const QString &saleNo);

};

// Two colas and a water for the member, paid by bank card (F2 over the cash the checkout
// proposes). Returns the bill's number.
QString TestE2eChain::sellToTheMemberByCard(Sale *sale)
{
    auto *member = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
    member->setFocus();
    member->setText(Member);
    QTest::keyClick(member, Qt::Key_Return);
    if (!WidgetDriver::waitFor([&] { return WidgetDriver::findIn<QPushButton>(sale, "clientName")->text() == "陈静"; }))
        return QString();
    SellingCounter::scan(Cola, 2);
    SellingCounter::scan(Water);
    if (!WidgetDriver::click(sale, "checkoutButton"))
        return QString();
    QPointer<Checkout> checkout = sale->findChild<Checkout *>();
    if (!checkout)
        return QString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (!WidgetDriver::waitFor([&] { return !checkout; }, 10000))
        return QString();
    return QStringLiteral("ok");
}

// F7, the bill's number, Return; the water stays (Delete on its line), the colas come back:
// Space opens the refund dialog.
SaleReturnCheckOut *TestE2eChain::returnTheColas(Sale *sale, const QString &saleNo)
{
    auto *scanBarcode = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scanBarcode->setFocus();
    QTest::keyClick(scanBarcode, Qt::Key_F7);
    auto *window = sale->findChild<AddSaleReturnBySale *>();
    if (!window)
        return nullptr;
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, saleNo);
    QTest::keyClick(scan, Qt::Key_Return);
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    const QAbstractItemModel *lines = table->model();
    if (lines->index(1, 1).data().toString() != Water)
        return nullptr;
    table->setCurrentIndex(lines->index(1, 0));
    QTest::keyClick(scan, Qt::Key_Delete);
    if (!lines->index(1, 10).data().toString().isEmpty())
        return nullptr;
    QTest::keyClick(scan, Qt::Key_Space);
    return window->findChild<SaleReturnCheckOut *>();
}

void TestE2eChain::partialReturnOfACardBill_data()
{
    QTest::addColumn<QStringList>("steps");     // a key name, or the object name of a button to click
    QTest::addColumn<QStringList>("chosen");    // the buttons that look chosen afterwards
    QTest::addColumn<QString>("payType");
    QTest::addColumn<QString>("wholeDueIn");    // the booked amount that holds the whole refund
    // The chain till refunds no stored value: a part of a bill paid by card goes back to the card.
    QTest::newRow("as it opens") << QStringList() << QStringList{"bankShortCut"} << "2" << "BankAmt";
    QTest::newRow("F2") << QStringList{"F2"} << QStringList{"bankShortCut"} << "2" << "BankAmt";
    QTest::newRow("bank card clicked") << QStringList{"bankShortCut"} << QStringList{"bankShortCut"} << "2"
                                       << "BankAmt";
    QTest::newRow("F1") << QStringList{"F1"} << QStringList{"cashShortCut"} << "1" << "CashAmt";
    QTest::newRow("cash clicked") << QStringList{"cashShortCut"} << QStringList{"cashShortCut"} << "1" << "CashAmt";
    QTest::newRow("F2, then cash clicked") << QStringList{"F2", "cashShortCut"} << QStringList{"cashShortCut"} << "1"
                                           << "CashAmt";
    QTest::newRow("split clicked") << QStringList{"openGroupPay"}
                                   << QStringList{"openGroupPay", "cashShortCut", "bankShortCut"} << "12" << "CashAmt";
    QTest::newRow("split clicked, then F2") << QStringList{"openGroupPay", "F2"}
                                            << QStringList{"openGroupPay", "cashShortCut"} << "1" << "CashAmt";
}

void TestE2eChain::partialReturnOfACardBill()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, chosen);
    QFETCH(QString, payType);
    QFETCH(QString, wholeDueIn);
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("branch001");
    QVERIFY(sale);
    QCOMPARE(AppProperty::IsManyStores, QStringLiteral("1"));
    QCOMPARE(sellToTheMemberByCard(sale), QStringLiteral("ok"));
    FilePeek db(till.officeDb());
    const QJsonObject sold = StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill").toString());
    QCOMPARE(sold.value("payType").toString(), QStringLiteral("2"));

    QPointer<SaleReturnCheckOut> dialog = returnTheColas(sale, sold.value("SaleNo").toString());
    QVERIFY(dialog);
    QPointer<AddSaleReturnBySale> window = sale->findChild<AddSaleReturnBySale *>();
    const QString due = WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text();
    QVERIFY(due.toDouble() > 0);

    // The tender column: shown, beside the pay rows, each button where a click finds it.
    QWidget *panel = WidgetDriver::findIn<QWidget>(dialog, "cashShortCut")->parentWidget();
    QVERIFY(panel->isVisible());
    auto *payWay = WidgetDriver::findIn<QWidget>(dialog, "PayWayWidget");
    QVERIFY(payWay->rect().contains(rectIn(panel, payWay)));
    const QRect rows = rectIn(WidgetDriver::findIn<QWidget>(dialog, "constWidget02"), dialog);
    QVERIFY(!rows.intersects(rectIn(panel, dialog)));
    QVERIFY(rectIn(WidgetDriver::findIn<QWidget>(dialog, "txPayType1"), dialog).right() < rectIn(panel, dialog).left());
    QVERIFY(WidgetDriver::findIn<QWidget>(dialog, "pb_ValueCard")->isHidden());
    for (const char *name : {"cashShortCut", "bankShortCut", "openGroupPay"}) {
        auto *button = WidgetDriver::findIn<QPushButton>(dialog, name);
        QVERIFY2(button->isVisible(), name);
        QVERIFY2(button->width() >= 200 && button->height() >= 70, name);
        QVERIFY2(panel->rect().contains(rectIn(button, panel)), name);
        const QPoint centre = button->mapTo(dialog->window(), button->rect().center());
        QVERIFY2(dialog->window()->childAt(centre) == button, name);
    }
    QVERIFY(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1")->isHidden());
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType2Title")->text(), QStringLiteral("银联卡"));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType2")->text(), due);

    for (const QString &step : steps) {
        if (step.startsWith(QLatin1Char('F'))) {
            const int key = Qt::Key_F1 + step.mid(1).toInt() - 1;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        } else {
            auto *button = WidgetDriver::findIn<QPushButton>(dialog, step);
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        }
    }
    for (const char *name : {"cashShortCut", "bankShortCut", "openGroupPay"}) {
        auto *button = WidgetDriver::findIn<QPushButton>(dialog, name);
        const double accent = shareOf(button, ChainAccent);
        if (chosen.contains(QLatin1String(name)))
            QVERIFY2(accent > 0.5, qPrintable(QStringLiteral("%1 %2").arg(name).arg(accent)));
        else
            QVERIFY2(accent < 0.2, qPrintable(QStringLiteral("%1 %2").arg(name).arg(accent)));
    }
    if (!shotsDir().isEmpty() && (steps == QStringList{"F2"} || steps.isEmpty()))
        window->grab().save(shotsDir() + QStringLiteral("/chain_refund_%1.png").arg(steps.isEmpty() ? "opened" : "card"));

    // Space settles also right after a click on a tender button; cash for a bill the card paid
    // is refused: the drawer gives back no cash it did not take.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    if (payType.contains(QLatin1Char('1'))) {
        QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("【提醒内容】现金退款 %1 元超出原单现金可退的 0.00 元，请调整退款方式。")
                                         .arg(due)));
        QVERIFY(window);
        QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 0);
        return;
    }
    QTRY_VERIFY(!window);
    const QJsonObject booked = StringUtil::QStringToQJson(db.value("SELECT return_json FROM sale_return").toString());
    QCOMPARE(booked.value("payType").toString(), payType);
    QCOMPARE(QString::number(booked.value(wholeDueIn).toDouble(), 'f', 2), due);
    double paid = 0;
    for (const char *key : {"CashAmt", "BankAmt", "PreAmt"})
        paid += booked.value(key).toDouble();
    QCOMPARE(QString::number(paid, 'f', 2), due);
}

// The colas refunded to stored value leave the period's stored value below zero. The ring
// then is the empty ring (dashed), whatever the other tenders; the four share badges read
// 0%, each on the chain edition's badge colour.
void TestE2eChain::handoverAfterARefundToStoredValue()
{
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("branch001");
    QVERIFY(sale);
    QCOMPARE(sellToTheMemberByCard(sale), QStringLiteral("ok"));
    FilePeek db(till.officeDb());
    const QJsonObject sold = StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill").toString());

    const auto openShift = [&]() -> UserShift * {
        auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_Escape);
        return sale->findChild<UserShift *>();
    };
    const auto ringColourCount = [](ProportionRing *ring, const QColor &colour) {
        const QImage image = ring->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixelColor(x, y), colour))
                    ++n;
        return n;
    };

    // Before the return: bank card only, a solid arc in the bank card's colour.
    QPointer<UserShift> shift = openShift();
    QVERIFY(shift);
    auto *ring = shift->findChild<ProportionRing *>();
    QVERIFY(ring);
    QVERIFY(!ring->emptyRing);
    QVERIFY(ringColourCount(ring, ring->colours[1]) > 500);
    QCOMPARE(ringColourCount(ring, ring->colours[5]), 0);
    QTest::keyClick(shift.data(), Qt::Key_Escape);
    settle();
    QVERIFY(!shift);

    QPointer<SaleReturnCheckOut> dialog = returnTheColas(sale, sold.value("SaleNo").toString());
    QVERIFY(dialog);
    const double refunded = WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text().toDouble();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!dialog);
    settle();
    // This till refunds no stored value; the back office holds the refund as one to the
    // member's stored value all the same (as a till that does would have booked it).
    QVERIFY(db.exec("UPDATE sale_return SET return_json = json_set(return_json, '$.PreAmt',"
                    " json_extract(return_json, '$.BankAmt'), '$.BankAmt', 0, '$.payType', '3')"));
    till.openBooks();   // the account is left as this till booked it
    // No till books that refund now: the refund dialog gives a card bill's money back by card,
    // and the audit names the stored value the staged refund gives back of a bill that paid none.
    till.expectBooksFault("a card bill's refund staged by hand onto stored value");

    shift = openShift();
    QVERIFY(shift);
    QCOMPARE(WidgetDriver::findIn<QLabel>(shift, "valuecardamt")->text(),
             QStringLiteral("￥-") + QString::number(refunded, 'f', 2));
    ring = shift->findChild<ProportionRing *>();
    QVERIFY(ring);
    QVERIFY(ring->emptyRing);
    const int dashes = ringColourCount(ring, ring->colours[5]);
    QVERIFY2(dashes > 100, qPrintable(QString::number(dashes)));
    for (int k = 0; k < 5; ++k)
        QCOMPARE(ringColourCount(ring, ring->colours[k]), 0);
    // Every share badge is a pill in the chain's badge colour, as the single store's are.
    for (const char *name : {"cashVIP_proportion", "bankVIP_proportion", "alipayVIP_proportion", "wechatVIP_proportion"}) {
        auto *label = WidgetDriver::findIn<QLabel>(shift, name);
        QVERIFY2(label->isVisible(), name);
        QCOMPARE(label->text(), QStringLiteral("0%"));
        QVERIFY2(shareOf(label, ChainBadge) > 0.5, name);
    }
    if (!shotsDir().isEmpty())
        sale->grab().save(shotsDir() + QStringLiteral("/chain_shift_negative_stored_value.png"));
    QTest::keyClick(shift.data(), Qt::Key_Escape);
    settle();
}

void TestE2eChain::returnWindowTitleBarIsOneColour_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("chain branch") << "branch001";
    QTest::newRow("single store") << "store001";
}

// The return window over the selling window (F7): the title bar shows one colour from the
// back button to the mode switch, whatever the selling window's own sheet paints, and it is
// the colour of the selling window's own bar in either edition; the amount to refund stands
// on the edition's accent.
void TestE2eChain::returnWindowTitleBarIsOneColour()
{
    QFETCH(QString, account);
    CounterFixture till;
    Sale *sale = till.logIn(account);
    QVERIFY(sale);
    const QColor saleBarColour = WidgetDriver::findIn<QWidget>(sale, "top1")->grab().toImage().pixelColor(2, 2);
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_F7);
    QPointer<AddSaleReturnBySale> window = sale->findChild<AddSaleReturnBySale *>();
    QVERIFY(window);
    const QImage image = window->grab().toImage();
    QWidget *bar = WidgetDriver::findIn<QWidget>(window, "titleLayout");
    const QColor barColour = image.pixelColor(rectIn(bar, window).topLeft() + QPoint(2, 2));
    QCOMPARE(barColour.name(), saleBarColour.name());
    QWidget *amountArea = WidgetDriver::findIn<QWidget>(window, "checkOutAmtArea");
    const QColor amountColour = image.pixelColor(rectIn(amountArea, window).topLeft() + QPoint(8, 8));
    QCOMPARE(amountColour.name(), account == "branch001" ? QStringLiteral("#23c499") : QStringLiteral("#238ee0"));
    for (const char *name : {"widget_3", "widget_2", "widget_4"}) {
        auto *spacer = WidgetDriver::findIn<QWidget>(window, name);
        QVERIFY2(spacer->isVisible() && spacer->width() > 0, name);
        const QRect r = rectIn(spacer, window);
        for (const QPoint &p : {r.center(), r.topLeft() + QPoint(3, 3), r.bottomRight() - QPoint(3, 3)})
            QVERIFY2(image.pixelColor(p) == barColour,
                     qPrintable(QStringLiteral("%1 at (%2, %3): %4, the bar %5")
                                    .arg(name).arg(p.x()).arg(p.y()).arg(image.pixelColor(p).name(), barColour.name())));
    }
    if (!shotsDir().isEmpty())
        image.save(shotsDir() + QStringLiteral("/return_window_%1.png").arg(account));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    QVERIFY(!window);
}

QTEST_MAIN(TestE2eChain)
#include "tst_e2e_chain.moc"
