// The main road up to the selling window, against the embedded back office and through
// the real windows: merchant login, the splash, the employee login, and the selling window
// as the cashier meets it (focus in the barcode field, one open shift, one "登录" in the
// operation log); then the window's timers run their rounds (stepped, not waited for) with
// every request answered and no box shown.
#include "AppProperty.h"
#include "AppStartup.h"
#include "CounterFixture.h"
#include "LoginForm.h"
#include "MainControl.h"
#include "Sale/Sale.h"
#include "Seams.h"
#include "Settle.h"
#include "StringUtil.h"
#include "TestSeam.h"
#include "WidgetDriver.h"
#include "loaddataform.h"
#include "Wire.h"

#include <QLineEdit>
#include <mutex>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <QtTest>

// The window's polling timers, stepped by the test, and what its no-code check found.
template <>
struct TestSeam<Sale>
{
    static QList<QTimer *> pollingTimers(const Sale &sale)
    {
        return {sale.checkUpdateTimer, sale.sobStateTimer, sale.resetCheckTimer};
    }
    static QString noCodeProductId(const Sale &sale) { return sale.noCodeProductId; }
};

class TestE2eSale : public QObject
{
    Q_OBJECT
private slots:
    void employeeLoginOpensSellingWindow();
};

namespace {

int backOfficeCount(const QString &dbPath, const QString &sql)
{
    const QString name = QStringLiteral("e2e-sale-") + QUuid::createUuid().toString();
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

} // namespace

void TestE2eSale::employeeLoginOpensSellingWindow()
{
    CounterFixture till;
    // Every reply the program gets, to find a request the back office does not know.
    std::mutex mutex;
    QStringList refused;
    QHash<QString, int> asked;   // by method
    const auto askedFor = [&](const QString &method) {
        std::lock_guard<std::mutex> lock(mutex);
        return asked.value(method);
    };
    EmbeddedBackOffice *backOffice = &till.backOffice();
    MainControl::setChannel(
        [&, backOffice](const QString &s, const QString &m, const QString &p, const QString &r) {
            const QString reply = backOffice->post(s, m, p, r);
            const QJsonObject parsed = StringUtil::QStringToQJson(reply);
            const QString message = parsed.value(wire::MessageKey).toString();
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++asked[m];
            }
            if (message.contains(QStringLiteral("unknown request")) || parsed.isEmpty()) {
                std::lock_guard<std::mutex> lock(mutex);
                refused << s + QLatin1Char('/') + m + QLatin1Char(' ') + r + QLatin1Char(' ') + message;
            }
            return reply;
        },
        [backOffice] { return backOffice->isReachable(); });
    till.home.createLoginDb(true);
    // The first login's help comes half a second after the window: on a busy machine it
    // would take the keys before the check below. It is held for this test.
    struct HelpHeld {
        HelpHeld() { TestSeam<SaleTimers>::hold(SaleTimers::FirstLoginHelp); }
        ~HelpHeld() { TestSeam<SaleTimers>::release(SaleTimers::FirstLoginHelp); }
    } helpHeld;

    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    QPointer<LoginForm> accountWindow = qobject_cast<LoginForm *>(AppProperty::LoginWin.data());
    QVERIFY(WidgetDriver::typeInto(accountWindow, QStringLiteral("userName"), QStringLiteral("store001")));
    QVERIFY(WidgetDriver::typeInto(accountWindow, QStringLiteral("password"), QStringLiteral("888888")));
    QVERIFY(WidgetDriver::click(accountWindow, QStringLiteral("login_btn")));
    QVERIFY(WidgetDriver::waitFor([&] { return AppProperty::LoginWin && AppProperty::LoginWin != accountWindow.data(); },
                                  15000));
    QPointer<LoginForm> employeeWindow = qobject_cast<LoginForm *>(AppProperty::LoginWin.data());
    QVERIFY(employeeWindow);
    QVERIFY(WidgetDriver::waitFor([&] { return employeeWindow->isVisible(); }));

    QVERIFY(WidgetDriver::typeInto(employeeWindow, QStringLiteral("userName"), QStringLiteral("1001")));
    QVERIFY(WidgetDriver::typeInto(employeeWindow, QStringLiteral("password"), QStringLiteral("583027")));
    QVERIFY(WidgetDriver::click(employeeWindow, QStringLiteral("login_btn")));
    QVERIFY(WidgetDriver::waitFor([] { return qobject_cast<Sale *>(AppProperty::MainWin.data()) != nullptr; }));
    QWidget *sale = AppProperty::MainWin;
    QVERIFY(QTest::qWaitForWindowActive(sale));

    // The cashier scans at once.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus->objectName(), QStringLiteral("scanBarcode"));
    QTest::keyClicks(focus, QStringLiteral("69"));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(sale, QStringLiteral("scanBarcode"))->text(), QStringLiteral("69"));

    const QString dbPath = backOffice->databasePath();
    QCOMPARE(backOfficeCount(dbPath, QStringLiteral("SELECT count(*) FROM user_shift WHERE end_date IS NULL")), 1);
    QCOMPARE(backOfficeCount(dbPath, QStringLiteral("SELECT count(*) FROM operation_log WHERE action = '登录'")), 1);

    // The window's timers: the no-code check a second after it opened, then three rounds
    // each of the update check, the state poll and the reset check, stepped at a short
    // interval instead of their seconds.
    auto *selling = qobject_cast<Sale *>(sale);
    QVERIFY(WidgetDriver::waitFor([&] { return !TestSeam<Sale>::noCodeProductId(*selling).isEmpty(); }));
    const int updateChecks = askedFor(StandIn::CheckUpdate.method);
    const int statePolls = askedFor(wire::request::GetSobStateAndVersion.method);
    for (QTimer *timer : TestSeam<Sale>::pollingTimers(*selling)) {
        QVERIFY(timer && timer->isActive());
        timer->start(20);
    }
    QVERIFY(WidgetDriver::waitFor([&] {
        return askedFor(StandIn::CheckUpdate.method) >= updateChecks + 3
            && askedFor(wire::request::GetSobStateAndVersion.method) >= statePolls + 3;
    }));
    for (QTimer *timer : TestSeam<Sale>::pollingTimers(*selling))
        timer->stop();
    QVERIFY(settleRequests());
    QCOMPARE(refused, QStringList());
    QVERIFY2(till.dialogs.alerts.isEmpty(), qPrintable(till.dialogs.alerts.join(QLatin1Char('|'))));
    QCOMPARE(till.dialogs.confirms, QStringList());
    QCOMPARE(till.home.restarts(), 0);
    QCOMPARE(AppProperty::MainWin.data(), sale);
    QVERIFY(sale->isVisible());

    if (AppProperty::KeyBoard) {
        AppProperty::KeyBoard->setParent(nullptr);
        delete AppProperty::KeyBoard.data();
    }
    delete sale;
    delete employeeWindow.data();
    delete accountWindow.data();
}

QTEST_MAIN(TestE2eSale)
#include "tst_e2e_sale.moc"
