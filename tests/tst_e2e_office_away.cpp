// A till on a back-office server (the program's own channel, from [BackOffice] Url), started
// again: it logs in at the employee login (no synchronisation) and, its office then gone,
// still sells from the catalogue copy it kept, and names a member from it, her goods at her
// prices (a member price, her rank's rate), as the office would have priced them.
#include "AppProperty.h"
#include "CartLines.h"
#include "AppStartup.h"
#include "MainControl.h"
#include "OfficeLink.h"
#include "Sale/Sale.h"
#include "Sale/TableModelFactory.h"
#include "ScriptedDialogs.h"
#include "SellingCounter.h"
#include "ServerProcess.h"
#include "TestHome.h"
#include "WidgetDriver.h"

#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <memory>


namespace {

const QString Water = QStringLiteral("6902345678903");   // 2.00; gold members 88%
const QString Cola = QStringLiteral("6901234567892");    // 3.00; members 2.80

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

class TestE2eOfficeAway : public QObject
{
    Q_OBJECT
private slots:
    void aTillStartedAgainSellsFromItsCopyWithTheOfficeAway();
};

void TestE2eOfficeAway::aTillStartedAgainSellsFromItsCopyWithTheOfficeAway()
{
    TestHome home;
    ScriptedDialogs dialogs;
    QString why;
    const QString books = ServerProcess::demoBooks(home.filePath(QStringLiteral("server")), QStringLiteral("books"), &why);
    if (books.isEmpty())
        QSKIP(qPrintable(why));
    ServerProcess server(ServerProcess::servingArguments(books, home.filePath(QStringLiteral("server-data")))
                             << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0"),
                         home.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));
    {
        QSettings ini(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("BackOffice/Url"), server.url());
    }

    // The first start: the merchant's login downloads the copy.
    std::unique_ptr<OfficeLink> link = installOfficeLink(AppProperty::HomeDir);
    QVERIFY(link);
    SellingCounter counter;
    QVERIFY(counter.logIn(home, QStringLiteral("store001")));
    counter.logOut();
    MainControl::setChannel({});
    link.reset();

    // Started again: the employee's login alone, then the office goes.
    link = installOfficeLink(AppProperty::HomeDir);
    QVERIFY(link);
    Sale *sale = counter.logIn(home, QStringLiteral("store001"));
    QVERIFY(sale);
    QVERIFY(server.kill());
    SellingCounter::scan(Water);
    QTRY_COMPARE(lines(), QStringList({Water + " x1.000 @2.00 = 2.00"}));

    // A gold member named by her card: her name from the copy, her goods at her prices.
    QVERIFY(WidgetDriver::typeInto(sale, "scanClient", QStringLiteral("8800001")));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(sale, "scanClient"), Qt::Key_Return);
    QTRY_COMPARE(WidgetDriver::textOf(sale, "clientName"), QStringLiteral("张敏"));
    SellingCounter::scan(Cola);
    QTRY_COMPARE(lines(), QStringList({Water + " x1.000 @1.76 = 1.76", Cola + " x1.000 @2.80 = 2.80"}));
    QCOMPARE(WidgetDriver::textOf(sale, "fareceAmt"), QStringLiteral("4.56"));

    counter.logOut();
    MainControl::setChannel({});
    link.reset();
}

QTEST_MAIN(TestE2eOfficeAway)
#include "tst_e2e_office_away.moc"
