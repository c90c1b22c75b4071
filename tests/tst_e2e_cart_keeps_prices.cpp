// A till selling from its catalogue copy (the catalogue channel in front of the embedded back
// office, as a till on a server has it), end to end through the real selling window: prices
// changed at the office and brought down by the keeper while a bill is on the cart leave the
// lines already priced as they were (a line that grows by a scan of its code too); goods new
// to the bill take the new price, and the bill's total is the sum of its lines.
#include "AppProperty.h"
#include "CartLines.h"
#include "BoDatabase.h"
#include "CatalogueChannel.h"
#include "CounterFixture.h"
#include "MainControl.h"
#include "Sale/Sale.h"
#include "Sale/TableModelFactory.h"
#include "TillCatalogue.h"
#include "WidgetDriver.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <memory>


namespace {

const QString Store = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01");
const QString Water = QStringLiteral("6902345678903");   // 2.00
const QString Cola = QStringLiteral("6901234567892");    // 3.00

QTableView *cart()
{
    return WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct");
}

// Code, quantity, price and subtotal of each line.
QStringList lines()
{
    return cartLinesPriced(cart()->model());
}

} // namespace

class TestE2eCartKeepsPrices : public QObject
{
    Q_OBJECT
private slots:
    void aPriceChangedWhileTheBillIsOnTheCart();
};

void TestE2eCartKeepsPrices::aPriceChangedWhileTheBillIsOnTheCart()
{
    CounterFixture till;
    EmbeddedBackOffice *office = &till.backOffice();
    const TillCatalogue::Post post = [office](const QString &s, const QString &m, const QString &p, const QString &r) {
        return office->post(s, m, p, r);
    };
    auto copy = std::make_shared<TillCatalogue>();
    copy->setFile(till.home.filePath(QStringLiteral("catalogue-copy.db")));
    QVERIFY(copy->download(post, Store).done);
    MainControl::setChannel(catalogueChannel(copy, post), [office] { return office->isReachable(); },
                            [office] { return office->unreachableReason(); });
    // The keeper checks when the test says: the change arrives between two scans, not during one.
    CatalogueKeeper keeper(copy, post, 24 * 3600 * 1000);
    QSignalSpy changed(&keeper, &CatalogueKeeper::changed);

    Sale *sale = till.logIn();
    QVERIFY(sale);
    till.scan(Water);
    QTRY_COMPARE(lines(), QStringList({Water + " x1.000 @2.00 = 2.00"}));

    {
        bo::Connection books(QStringLiteral("cart-keeps-prices"), till.officeDb());
        books.begin();
        books.exec("UPDATE product_unit SET sale_price_cents = ? WHERE contact_id = ? AND bar_code = ?", {240, Store, Water});
        books.exec("UPDATE product_unit SET sale_price_cents = ? WHERE contact_id = ? AND bar_code = ?", {350, Store, Cola});
        books.commit();
    }
    keeper.checkNow();
    QVERIFY(changed.wait(20000));
    QCOMPARE(changed.first().at(1).toLongLong(), qint64(2));

    // The water's line keeps its price when it grows (a scan of the same code joins its line,
    // at the line's price); the cola, new to the bill, comes at the office's new price.
    till.scan(Water);
    QTRY_COMPARE(lines(), QStringList({Water + " x2.000 @2.00 = 4.00"}));
    till.scan(Cola);
    QTRY_COMPARE(lines(), QStringList({Water + " x2.000 @2.00 = 4.00", Cola + " x1.000 @3.50 = 3.50"}));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "fareceAmt")->text(), QStringLiteral("7.50"));

    till.logOut();
    // The fixture's office is the broker's channel again before the copy goes.
    usePlainChannel(*office);
}

QTEST_MAIN(TestE2eCartKeepsPrices)
#include "tst_e2e_cart_keeps_prices.moc"
