// The office as the tills of a store and the branches of a chain reach it over the network:
// every request through EmbeddedBackOffice::serve with the token its login handed out. A
// request without a live token of its own store is refused and books and reads nothing; each
// till is a device of its own; what one till booked the others read; and the office, not a
// till's clock or view, decides in its own booking order.
#include "BooksAudit.h"
#include "BoSessions.h"
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "MoneyRules/CheckoutMath.h"
#include "ShiftOffice.h"
#include "Wire.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using ShiftOffice::Branch;
using ShiftOffice::Store;
// 孙悦 (8800005) of store001 holds nothing and owes nothing.
const QString Sun = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d05");
// The device store001's single till has always used.
const QString FirstDevice = ShiftOffice::Device;
const QString Water = QStringLiteral("6902345678903");

const QString NoLogin = QStringLiteral("登录已失效，请重新登录");
const QString LoggedOut = QStringLiteral("账户已注销，请重新登录");
const QString Idle = QStringLiteral("登录已超时，请重新登录");
const QString NotOwn = QStringLiteral("登录信息与本店不符，请重新登录");
const QString StoredValueShort = QStringLiteral("会员储值卡余额不足，请改用其他方式付款");

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

bool ok(const QJsonObject &reply)
{
    return ServerReply::isSuccess(reply);
}

void put(QJsonObject &document, const QJsonObject &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        document.insert(it.key(), it.value());
}

// One till's login: the token and who it is.
struct Till
{
    QString token;
    QString contactId;
    QString sobId;
    QString userId;
    QString deviceId;
    QJsonObject counter() const
    {
        return QJsonObject{{"ContactId", contactId}, {"SOBId", sobId}, {"UserId", userId}, {"DeviceId", deviceId}};
    }
};

// The office on one books file, asked as a till over the network asks it.
class Office
{
public:
    Office() { start(); }
    void start() { office.reset(new EmbeddedBackOffice(EmbeddedBackOffice::BooksFile{path()})); }
    void stop() { office.reset(); }
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("books.db")); }

    EmbeddedBackOffice::Served serve(const wire::KnownRequest &request, const QJsonObject &params, const QString &token)
    {
        return office->serve(QLatin1String(request.service), QLatin1String(request.method),
                             QJsonDocument(params).toJson(QJsonDocument::Compact), QLatin1String(request.route), token);
    }
    QJsonObject ask(const Till &till, const wire::KnownRequest &request, const QJsonObject &params)
    {
        const EmbeddedBackOffice::Served served = serve(request, params, till.token);
        if (served.status != 200)
            qWarning() << request.method << "answered" << served.status << served.body;
        return parsed(served.body);
    }

    // A merchant's login (type 1) or an employee's (type 2, the work number of the merchant's
    // store), naming the till by its key (none: a till that names no key).
    QJsonObject logInReply(const QString &account, const QString &deviceKey, const QString &password = "888888")
    {
        QJsonObject params{{"UserName", account}, {"Password", password}, {"LoginType", 1}, {"ContactId", ""},
                           {"BossLoginName", ""}};
        if (account.contains(':')) {
            const QStringList parts = account.split(':');
            const QString contact = parts[0] == "store001" ? Store : Branch;
            params = {{"UserName", parts[1]}, {"Password", password == "888888" ? "583027" : password},
                      {"LoginType", 2}, {"ContactId", contact}, {"BossLoginName", parts[0]}};
        }
        if (!deviceKey.isNull())
            params.insert(wire::DeviceKeyKey, deviceKey);
        return parsed(serve(wire::requestOf(StandIn::Login), params, QString()).body);
    }
    Till logIn(const QString &account, const QString &deviceKey)
    {
        const QJsonObject reply = logInReply(account, deviceKey);
        const QJsonObject d = reply.value(wire::DataKey).toObject();
        return Till{wire::tokenOf(reply), d.value("ContactId").toString(), d.value("SOBId").toString(),
                    d.value("UserId").toString(), d.value("DeviceId").toString()};
    }
    QString openPeriod(const Till &till)
    {
        return ask(till, wire::request::StartUserShiftInfo, till.counter())
            .value(wire::DataKey)
            .toString();
    }

    // A bill of so many waters at the store's price, paid in cash and stored value.
    QJsonObject bill(const Till &till, int pieces, double cash, double pre = 0, const QString &member = QString())
    {
        FilePeek db(path());
        const auto unit = [&](const char *column) {
            return db.value(QStringLiteral("SELECT %1 FROM product_unit u JOIN product p ON p.contact_id = u.contact_id"
                                           " AND p.product_id = u.product_id WHERE u.contact_id = ? AND u.bar_code = ?")
                                .arg(QLatin1String(column)),
                            {till.contactId, Water});
        };
        const double price = unit("u.sale_price_cents / 100.0").toDouble();
        const double due = CheckoutMath::money(price * pieces);
        const QJsonObject line{{"ProductId", unit("u.product_id").toString()}, {"UnitId", unit("u.unit_id").toString()},
                               {"ProductName", unit("p.product_name").toString()}, {"BarCode", Water},
                               {"SalePrice", price}, {"DiscountPrice", price}, {"SaleCount", pieces},
                               {"SaleAmt", due}, {"AfterAmt", due}, {"AfterPrice", price}, {"DiscountRate", 100.0},
                               {"PointRule", 10.0}, {"FavType", "0"}};
        QJsonObject b = till.counter();
        put(b, {{"SaleAmt", due}, {wire::SaleDocument.amountKey, due}, {"ReceAmt", due}, {"CashAmt", cash}, {"BankAmt", 0.0},
                {"PreAmt", pre}, {"AlipayAmt", 0.0}, {"WeChatAmt", 0.0}, {"GivechangeAmt", 0.0},
                {"FractionAmt", 0.0}, {"DisAmt", 0.0}, {"DiscountRate", 100.0},
                // A member's bill earns a point for each whole 10.00 of water, at the store's rule.
                {"TotalPoints", member.isEmpty() ? 0.0 : double(int(due / 10))},
                {"ClientId", member}, {"payType", QString(pre > 0 ? "3" : "") + (cash > 0 ? "1" : "")},
                {wire::BillKey, newKey()}, {"ProductList", QJsonArray{line}}});
        return b;
    }
    QJsonObject sell(const Till &till, const QJsonObject &bill)
    {
        return ask(till, wire::requestOf(wire::SaleDocument), bill);
    }
    // The whole of a bill's one line back, in cash.
    QJsonObject giveBack(const Till &till, const QString &saleId)
    {
        FilePeek db(path());
        const QJsonObject line =
            parsed(db.value("SELECT line_json FROM sale_line WHERE sale_id = ? AND line_no = 1", {saleId}).toString());
        const QString clientId = db.value("SELECT client_id FROM sale_bill WHERE sale_id = ?", {saleId}).toString();
        const double amount = line.value("AfterAmt").toDouble();
        QJsonObject back{{"Id", db.value("SELECT line_id FROM sale_line WHERE sale_id = ?", {saleId}).toString()}};
        for (const char *key : {"ProductId", "UnitId", "ProductName", "BarCode", "PointRule", "DiscountPrice"})
            back.insert(QLatin1String(key), line.value(QLatin1String(key)));
        put(back, {{"ReturnCount", line.value("SaleCount")},
                   {"ReturnPrice", line.value("DiscountPrice")}, {"ReturnAmt", amount}, {"AfterAmt", amount}});
        QJsonObject doc = till.counter();
        put(doc, {{"ReturnAmt", amount}, {wire::ReturnDocument.amountKey, amount}, {"ReceAmt", amount}, {"CashAmt", amount},
                  {"BankAmt", 0.0}, {"PreAmt", 0.0}, {"FractionAmt", 0.0}, {"DiscountRate", 100.0},
                  {"TotalPoints", 0.0}, {"SaleId", saleId}, {"ClientId", clientId}, {"payType", "1"},
                  {wire::BillKey, newKey()}, {"ProductList", QJsonArray{back}}});
        return ask(till, wire::requestOf(wire::ReturnDocument), doc);
    }
    QJsonObject topUp(const Till &till, const QString &member, double amount)
    {
        QJsonObject receipt = till.counter();
        receipt.remove("UserId");
        put(receipt, {{"CreateUserId", till.userId}, {"ClientId", member}, {wire::TopUpDocument.amountKey, amount}, {"FavAmt", 0.0},
                      {"TopUpType", 1}, {wire::ReceiveKey, newKey()}});
        return ask(till, wire::requestOf(wire::TopUpDocument), receipt);
    }
    // The figures of the till's open period ("2") or of today ("1").
    QJsonObject figures(const Till &till, const char *type)
    {
        return ask(till, wire::request::QueryTotalSaleDetail,
                   {{"DeviceId", till.deviceId}, {"Type", QLatin1String(type)}, {"UserId", till.userId}})
            .value(wire::DataKey)
            .toObject();
    }
    QJsonObject handOver(const Till &till)
    {
        const QJsonObject summary = figures(till, "2");
        QJsonObject asked{{"DeviceId", till.deviceId}, {"Type", "2"}, {"UserId", till.userId},
                          {"TotalCashAmt", summary.value("CashAmt").toDouble() + summary.value("PreCashAmt").toDouble()},
                          {"RechargeAmt", summary.value("ClientTopUpAmt")}};
        return ask(till, wire::request::UserShift, asked);
    }
    int count(const char *table)
    {
        FilePeek db(path());
        return db.value(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
    }
    qint64 balance(const QString &member)
    {
        FilePeek db(path());
        return CheckoutMath::moneyCents(
            db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble());
    }
    QStringList audit(const BooksAudit::Openings &openings)
    {
        office->close();
        return BooksAudit::audit(path(), QString(), openings);
    }

    QTemporaryDir dir;
    std::unique_ptr<EmbeddedBackOffice> office;
};

// Runs each job on a thread of its own, all let go at the same moment.
void atOnce(const std::vector<std::function<void()>> &jobs)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (const auto &job : jobs)
        threads.emplace_back([&, job] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            job();
        });
    while (ready.load() < int(jobs.size()))
        std::this_thread::yield();
    go = true;
    for (std::thread &t : threads)
        t.join();
}

} // namespace

class TestBackOfficeTills : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void refusedWithoutALiveToken_data();
    void refusedWithoutALiveToken();
    void loginAndVersionAreOpen();
    void liveTokenAnswersAsTheOfficeItself_data();
    void liveTokenAnswersAsTheOfficeItself();
    void tokenOutlivesARestartAndNotALogout();
    void tokenIsNeverKeptInTheClear();

    void refusedWhatIsNotTheTokensOwn_data();
    void refusedWhatIsNotTheTokensOwn();
    void unnamedStoreIsTheTokens();

    void eachTillIsADevice();
    void storeThatGrowsKeepsItsPeriods();

    void wrongPasswordsHoldAnAccountBack_data();
    void wrongPasswordsHoldAnAccountBack();

    void badInput_data();
    void badInput();
    void booksThatDidNotOpen();

    void numbersStayUniqueAcrossTills();
    void keptBillIsBookedOnceAcrossTillsAndRestarts();
    void tillsShareOneStoresBooks();
    void tillsClockOrdersNothing();
    void lastTenSpentOnceAtTwoTills();

private:
    std::unique_ptr<Office> m_books;
};

void TestBackOfficeTills::init()
{
    bo::loginTries::forgetAll();
    m_books.reset(new Office);
}

void TestBackOfficeTills::refusedWithoutALiveToken_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no token") << "none" << 401 << NoLogin;
    QTest::newRow("garbage") << "garbage" << 401 << NoLogin;
    QTest::newRow("the digest itself") << "digest" << 401 << NoLogin;
    QTest::newRow("after the logout") << "logout" << 401 << LoggedOut;
    QTest::newRow("idle over a working day") << "idle" << 401 << Idle;
    QTest::newRow("used fifteen hours ago") << "used" << 200 << QString();
}

// A business request without a live token is refused with a message for the cashier and
// books nothing, nor reads anything; a login used within a working day goes on.
void TestBackOfficeTills::refusedWithoutALiveToken()
{
    QFETCH(QString, state);
    QFETCH(int, status);
    QFETCH(QString, message);
    Office &o = *m_books;
    Till till = o.logIn("store001:1001", newKey());
    QVERIFY(!till.token.isEmpty());
    QVERIFY(!o.openPeriod(till).isEmpty());
    const QJsonObject bill = o.bill(till, 2, 4);
    {
        // Time passed is written into the books by a program of the test's own: the office lets
        // go of them first, as it must for any other program to write them.
        o.office->close();
        FilePeek db(o.path());
        const qint64 hours = state == "idle" ? 17 : 15;
        if (state == "idle" || state == "used")
            QVERIFY(db.exec("UPDATE till_session SET last_used_ms = ? WHERE token_hash = ?",
                            {QDateTime::currentMSecsSinceEpoch() - hours * 3600 * 1000, bo::tokenDigest(till.token)}));
    }
    if (state == "logout")
        QVERIFY(ok(o.ask(till, wire::requestOf(StandIn::Logout), {})));
    if (state == "none")
        till.token.clear();
    else if (state == "garbage")
        till.token = QStringLiteral("0123456789abcdef\"; DROP TABLE sale_bill; --");
    else if (state == "digest")
        till.token = bo::tokenDigest(till.token);

    const int bills = o.count("sale_bill");
    for (const auto &request : {o.serve(wire::requestOf(wire::SaleDocument), bill, till.token),
                                o.serve(wire::request::QueryTotalSaleDetail,
                                        {{"DeviceId", till.deviceId}, {"Type", "2"}, {"UserId", till.userId}},
                                        till.token)}) {
        QCOMPARE(request.status, status);
        const QJsonObject reply = parsed(request.body);
        if (status == 200) {
            QVERIFY2(ok(reply), qPrintable(request.body));
            continue;
        }
        QVERIFY(!ServerReply::isSuccess(reply));
        QCOMPARE(reply.value(wire::MessageKey).toString(), message);
        QVERIFY(!reply.contains(wire::DataKey));
        QVERIFY(request.till.isEmpty());
    }
    QCOMPARE(o.count("sale_bill"), bills + (status == 200 ? 1 : 0));
}

// The login and the version check the login window makes before one need no token.
void TestBackOfficeTills::loginAndVersionAreOpen()
{
    Office &o = *m_books;
    const EmbeddedBackOffice::Served version = o.serve(wire::requestOf(StandIn::GetVersion), {}, QString());
    QCOMPARE(version.status, 200);
    QCOMPARE(version.body, o.office->post(QLatin1String(StandIn::Service), QLatin1String(StandIn::GetVersion.method),
                                          QStringLiteral("{}"), QLatin1String(StandIn::GetVersion.route)));
    const QJsonObject login = o.logInReply("store001", newKey());
    QVERIFY(ok(login));
    QCOMPARE(login.value(wire::DataKey).toObject().value(wire::TokenHeaderKey).toString(),
             QLatin1String(EmbeddedBackOffice::TokenHeaderName));
    // Another request of the same service is not open.
    QCOMPARE(o.serve(wire::requestOf(StandIn::SysConfig), {{"ContactId", Store}}, QString()).status, 401);
}

void TestBackOfficeTills::liveTokenAnswersAsTheOfficeItself_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QJsonObject>("params");
    const auto asked = [](const char *name, const wire::KnownRequest &request, const QJsonObject &params) {
        QTest::newRow(name) << QString::fromLatin1(request.service) << QString::fromLatin1(request.method)
                            << QString::fromLatin1(request.route) << params;
    };
    asked("bar code", wire::request::QueryProductByBarCode,
          QJsonObject{{"BarCode", Water}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", Store}});
    asked("member", wire::request::GetClientInfoByPhoneOrCode, QJsonObject{{"ContactId", Store}, {"SearchText", "8800001"}});
    asked("store settings", wire::requestOf(StandIn::SysConfig), QJsonObject{{"ContactId", Store}});
    asked("a refusal", wire::request::QuerySaleDetail, QJsonObject{{"ContactId", Store}, {"SaleId", "no such bill"}});
}

// What a live token is answered is exactly what the office answers the program it runs in.
void TestBackOfficeTills::liveTokenAnswersAsTheOfficeItself()
{
    QFETCH(QString, service);
    QFETCH(QString, method);
    QFETCH(QString, route);
    QFETCH(QJsonObject, params);
    Office &o = *m_books;
    const Till till = o.logIn("store001:1001", newKey());
    const QByteArray body = QJsonDocument(params).toJson(QJsonDocument::Compact);
    const EmbeddedBackOffice::Served served = o.office->serve(service, method, body, route, till.token);
    QCOMPARE(served.status, 200);
    QCOMPARE(served.till, till.deviceId);
    QCOMPARE(served.body, o.office->post(service, method, QString::fromUtf8(body), route));
}

// A till's login outlives a restart of the office on the same books; its logout ends it for
// good, also after another restart.
void TestBackOfficeTills::tokenOutlivesARestartAndNotALogout()
{
    Office &o = *m_books;
    const Till till = o.logIn("store001:1001", newKey());
    const QString period = o.openPeriod(till);
    o.stop();
    o.start();
    QCOMPARE(o.openPeriod(till), period);
    QVERIFY(ok(o.sell(till, o.bill(till, 1, 2))));
    QVERIFY(ok(o.ask(till, wire::requestOf(StandIn::Logout), {})));
    o.stop();
    o.start();
    const EmbeddedBackOffice::Served after =
        o.serve(wire::request::StartUserShiftInfo, till.counter(), till.token);
    QCOMPARE(after.status, 401);
    QCOMPARE(parsed(after.body).value(wire::MessageKey).toString(), LoggedOut);
}

// The books keep a token's digest only: neither the file nor its journal holds it.
void TestBackOfficeTills::tokenIsNeverKeptInTheClear()
{
    Office &o = *m_books;
    const Till till = o.logIn("store001", newKey());
    QVERIFY(till.token.size() >= 32);
    QVERIFY(!o.openPeriod(till).isEmpty());
    {
        FilePeek db(o.path());
        QCOMPARE(db.value("SELECT count(*) FROM till_session WHERE token_hash = ?", {till.token}).toInt(), 0);
        QCOMPARE(db.value("SELECT count(*) FROM till_session WHERE token_hash = ?",
                          {QString::fromLatin1(QCryptographicHash::hash(till.token.toUtf8(),
                                                                        QCryptographicHash::Sha256).toHex())})
                     .toInt(),
                 1);
        QCOMPARE(db.value("SELECT count(*) FROM session_token").toInt(), 0);
    }
    for (const char *suffix : {"", "-wal"}) {
        QFile file(o.path() + QLatin1String(suffix));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        QVERIFY2(!bytes.contains(till.token.toLatin1()), suffix);
        QVERIFY2(!bytes.contains(till.token.toUpper().toLatin1()), suffix);
    }
}

void TestBackOfficeTills::refusedWhatIsNotTheTokensOwn_data()
{
    // Each a field of the bill changed to what a branch's till, or another till of the
    // store, would put there.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("whose");
    QTest::newRow("store001 with a branch's token") << "ContactId" << "branch";
    QTest::newRow("store001's account set with a branch's token") << "SOBId" << "branch";
    QTest::newRow("store001's cashier with a branch's token") << "UserId" << "branch";
    QTest::newRow("another till's device") << "DeviceId" << "till";
}

// A request naming a store, account set, device or user other than the token's is refused
// and books nothing: a branch's till cannot post into store001, nor a till into another
// till's period.
void TestBackOfficeTills::refusedWhatIsNotTheTokensOwn()
{
    QFETCH(QString, key);
    QFETCH(QString, whose);
    Office &o = *m_books;
    const Till first = o.logIn("store001:1001", newKey());
    const Till second = o.logIn("store001:1001", newKey());
    const Till branch = o.logIn("branch001:1001", newKey());
    QVERIFY(first.deviceId != second.deviceId);
    for (const Till &till : {first, second, branch})
        QVERIFY(!o.openPeriod(till).isEmpty());
    // The bill of store001's first till, posted under another's token.
    const QJsonObject bill = o.bill(first, 1, 2);
    Till poster = whose == "branch" ? branch : second;
    QJsonObject posted = poster.counter();
    put(posted, bill);
    for (const QString &own : {"ContactId", "SOBId", "UserId", "DeviceId"})
        if (own != key)
            posted.insert(own, poster.counter().value(own));
    const int bills = o.count("sale_bill");
    const int periods = o.count("user_shift");
    for (const auto &served : {o.serve(wire::requestOf(wire::SaleDocument), posted, poster.token),
                               o.serve(wire::request::StartUserShiftInfo,
                                       QJsonObject{{key, posted.value(key)}}, poster.token),
                               o.serve(wire::request::QueryTotalSaleDetail,
                                       QJsonObject{{"Type", "2"}, {"UserId", poster.userId},
                                                   {"DeviceId", poster.deviceId}, {key, posted.value(key)}},
                                       poster.token)}) {
        QCOMPARE(served.status, 401);
        const QJsonObject reply = parsed(served.body);
        QCOMPARE(reply.value(wire::SuccessKey).toString(), QStringLiteral("false"));
        QCOMPARE(reply.value(wire::MessageKey).toString(), NotOwn);
        QVERIFY(!reply.contains(wire::DataKey));
    }
    QCOMPARE(o.count("sale_bill"), bills);
    QCOMPARE(o.count("user_shift"), periods);
    // The same bill under its own till's token is booked.
    QVERIFY(ok(o.sell(first, bill)));
}

// Requests that name no store are answered from the token's store, whichever store logged
// in last.
void TestBackOfficeTills::unnamedStoreIsTheTokens()
{
    Office &o = *m_books;
    const Till store = o.logIn("store001:1001", newKey());
    QVERIFY(ok(o.ask(store, wire::requestOf(StandIn::SyncData), store.counter())));
    const Till branch = o.logIn("branch001:1001", newKey());
    FilePeek db(o.path());
    const auto classes = [&](const Till &till) {
        const QJsonObject reply =
            o.ask(till, wire::request::QueryProductClassList, {});
        return qMakePair(ok(reply), reply.value(wire::DataKey).toArray());
    };
    const auto storeClasses = classes(store);
    QVERIFY(storeClasses.first);
    QVERIFY(!storeClasses.second.isEmpty());
    // It names every class of store001 and none of the branch's.
    const QString text = QString::fromUtf8(QJsonDocument(storeClasses.second).toJson(QJsonDocument::Compact));
    int own = 0;
    for (const QVariantList &row : db.rows("SELECT class_id, contact_id FROM product_class")) {
        if (!text.contains(row.at(0).toString()))
            continue;
        QCOMPARE(row.at(1).toString(), Store);
        ++own;
    }
    QCOMPARE(own, db.value("SELECT count(*) FROM product_class WHERE contact_id = ?", {Store}).toInt());
    QVERIFY(classes(branch).second != storeClasses.second);

    const QJsonObject storeTime =
        o.ask(store, wire::request::GetLastDownloadTime, {});
    QVERIFY2(ok(storeTime), qPrintable(storeTime.value(wire::MessageKey).toString()));
    QCOMPARE(storeTime.value(wire::DataKey).toString(),
             db.value("SELECT last_download_time FROM account_set WHERE contact_id = ?", {Store}).toString());
    // The branch never synchronised, though store001 did.
    QVERIFY(!ok(o.ask(branch, wire::request::GetLastDownloadTime, {})));
}

// Each till's key is a device of the store; the same key the same device; the first key the
// store's device of old; a login that names no key a device of its own every time.
void TestBackOfficeTills::eachTillIsADevice()
{
    Office &o = *m_books;
    const QString one = newKey(), two = newKey();
    // Over the network a key claims only its own device: never the store's device of old.
    const QString first = o.logIn("store001:1001", one).deviceId;
    QVERIFY(!first.isEmpty());
    QVERIFY(first != FirstDevice);
    const QString second = o.logIn("store001:1001", two).deviceId;
    QVERIFY(!second.isEmpty());
    QVERIFY(second != FirstDevice && second != first);
    QCOMPARE(o.logIn("store001", one).deviceId, first);
    QCOMPARE(o.logIn("store001:1000", two).deviceId, second);
    // A key is the store's: the branch's till of the same key is a device of the branch's.
    const QString branchDevice = o.logIn("branch001", one).deviceId;
    QVERIFY(!branchDevice.isEmpty());
    QVERIFY(branchDevice != first && branchDevice != QStringLiteral("d7a9e2b4-3c1f-4e6d-8a0b-5f2c9e1d3b02"));
    QSet<QString> unnamed;
    for (int i = 0; i < 2; ++i) {
        const QString device = o.logIn("store001:1001", QString()).deviceId;
        QVERIFY(!device.isEmpty());
        unnamed.insert(device);
    }
    QCOMPARE(unnamed.size(), 2);
    QVERIFY(!unnamed.contains(FirstDevice) && !unnamed.contains(first) && !unnamed.contains(second));
    FilePeek db(o.path());
    QCOMPARE(db.value("SELECT count(*) FROM device WHERE contact_id = ?", {Store}).toInt(), 5);
    QCOMPARE(db.value("SELECT count(*) FROM device WHERE contact_id = ? AND device_key = ?", {Store, bo::keyDigest(one)})
                 .toInt(),
             1);
}

// A store of one till that grows: the period its till opened before any till named a key
// stays that device's; tills that log in over the network with keys of their own open their
// own (the operator gives the old device to a till: tst_backoffice_till_keys).
void TestBackOfficeTills::storeThatGrowsKeepsItsPeriods()
{
    Office &o = *m_books;
    const wire::KnownRequest &start = wire::request::StartUserShiftInfo;
    const QString open = parsed(o.office->post(QLatin1String(start.service), QLatin1String(start.method),
                                               QJsonDocument(QJsonObject{{"ContactId", Store},
                                                                         {"UserId", ShiftOffice::Cashier},
                                                                         {"DeviceId", FirstDevice},
                                                                         {"SOBId", "sob"}})
                                                   .toJson(QJsonDocument::Compact),
                                               QLatin1String(start.route)))
                             .value(wire::DataKey)
                             .toString();
    QVERIFY(!open.isEmpty());
    const Till first = o.logIn("store001:1001", newKey());
    const Till second = o.logIn("store001:1001", newKey());
    const QString firstPeriod = o.openPeriod(first);
    const QString secondPeriod = o.openPeriod(second);
    QVERIFY(!firstPeriod.isEmpty() && !secondPeriod.isEmpty());
    QVERIFY(firstPeriod != open && secondPeriod != open && firstPeriod != secondPeriod);
}

void TestBackOfficeTills::wrongPasswordsHoldAnAccountBack_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("other");   // an account tried meanwhile, not held back
    QTest::newRow("merchant") << "store001" << "branch001";
    QTest::newRow("employee") << "store001:1001" << "store001:1000";
    QTest::newRow("the same work number at a branch") << "store001:1001" << "branch001:1001";
}

// Four wrong passwords cost nothing; the fifth holds the account back: the next try is
// refused even with the right password, saying how long to wait. Another account is not
// held back.
void TestBackOfficeTills::wrongPasswordsHoldAnAccountBack()
{
    QFETCH(QString, account);
    QFETCH(QString, other);
    Office &o = *m_books;
    for (int i = 0; i < 4; ++i)
        QCOMPARE(o.logInReply(account, newKey(), "wrong1").value(wire::MessageKey).toString(),
                 QStringLiteral("用户名或密码错误"));
    QVERIFY(ok(o.logInReply(account, newKey())));   // and counting starts again
    for (int i = 0; i < 5; ++i)
        QVERIFY(!ok(o.logInReply(account, newKey(), "wrong1")));
    const QJsonObject held = o.logInReply(account, newKey());
    QVERIFY(!ok(held));
    QVERIFY(!held.contains(wire::DataKey));
    QVERIFY2(QRegularExpression("^密码错误次数过多，请[1-9][0-9]*秒后再试$").match(held.value(wire::MessageKey).toString()).hasMatch(),
             qPrintable(held.value(wire::MessageKey).toString()));
    QVERIFY(ok(o.logInReply(other, newKey())));
}

void TestBackOfficeTills::badInput_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");   // what the reply's message holds
    QTest::addColumn<int>("strangers");       // the status without a live token
    const wire::DocumentKind &sale = wire::SaleDocument;
    QTest::newRow("not JSON") << sale.method << sale.route << QByteArray("{\"ContactId\": ") << "参数格式错误" << 401;
    QTest::newRow("a JSON array") << sale.method << sale.route << QByteArray("[1, 2]") << "参数格式错误" << 401;
    QTest::newRow("unknown method") << "addSales" << sale.route << QByteArray("{}") << "addSales" << 400;
    QTest::newRow("route of another request") << sale.method << "Sale/AddSaleReturn" << QByteArray("{}")
                                               << "Sale/AddSaleReturn" << 400;
    QTest::newRow("a version check not JSON") << StandIn::GetVersion.method << StandIn::GetVersion.route
                                              << QByteArray("{") << "参数格式错误" << 400;
}

// Malformed JSON and requests the office does not know are 400 with a reply that says what;
// a request the office does not know is refused so with a token or without, while a body is
// read only once its token is known live (a stranger's is refused for its token, unread); a
// login and a version check are read without one. The office goes on serving.
void TestBackOfficeTills::badInput()
{
    QFETCH(QString, method);
    QFETCH(QString, route);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(int, strangers);
    Office &o = *m_books;
    const Till till = o.logIn("store001:1001", newKey());
    const QString service = QLatin1String(method == QLatin1String(StandIn::GetVersion.method) ? StandIn::Service
                                                                                               : wire::SaleDocument.service);
    for (const QString &token : {till.token, QString(), QStringLiteral("forged")}) {
        // Whose the token is, asked before any body: a server refuses a stranger's unread.
        QCOMPARE(o.office->admits(token, QString()), token == till.token ? 200 : 401);
        const EmbeddedBackOffice::Served served = o.office->serve(service, method, body, route, token);
        QCOMPARE(served.status, token == till.token ? 400 : strangers);
        const QJsonObject reply = parsed(served.body);
        QCOMPARE(reply.value(wire::SuccessKey).toString(), QStringLiteral("false"));
        if (served.status == 400)
            QVERIFY2(reply.value(wire::MessageKey).toString().contains(message), qPrintable(served.body));
        else
            QCOMPARE(reply.value(wire::MessageKey).toString(), QStringLiteral("登录已失效，请重新登录"));
    }
    QVERIFY(!o.openPeriod(till).isEmpty());
}

// Books that did not open answer every request, the login too, 503 with the cause.
void TestBackOfficeTills::booksThatDidNotOpen()
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("books.db");
    QVERIFY(QDir().mkpath(folder));
    EmbeddedBackOffice office(EmbeddedBackOffice::BooksFile{folder});
    for (const auto &[method, route, body] :
         {std::make_tuple(StandIn::Login.method, StandIn::Login.route,
                          QByteArray(R"({"UserName":"store001","Password":"888888","LoginType":1})")),
          std::make_tuple(StandIn::GetVersion.method, StandIn::GetVersion.route, QByteArray("{}")),
          std::make_tuple(StandIn::SysConfig.method, StandIn::SysConfig.route, QByteArray("{}"))}) {
        const EmbeddedBackOffice::Served served = office.serve(StandIn::Service, method, body, route, "anything");
        QCOMPARE(served.status, 503);
        const QJsonObject reply = parsed(served.body);
        QCOMPARE(reply.value(wire::SuccessKey).toString(), QStringLiteral("false"));
        QVERIFY(reply.value(wire::MessageKey).toString().startsWith(QStringLiteral("后台数据无法打开：")));
    }
}

// Two tills of a store selling and taking back at the same moment, each through its own
// token: every bill and every return a number of its own in the store's day, and the books
// add up.
void TestBackOfficeTills::numbersStayUniqueAcrossTills()
{
    Office &o = *m_books;
    const BooksAudit::Openings openings = BooksAudit::openingsNow(o.path());
    QList<Till> tills{o.logIn("store001:1001", newKey()), o.logIn("store001:1000", newKey())};
    const Till branch = o.logIn("branch001:1001", newKey());
    for (const Till &till : tills + QList<Till>{branch})
        QVERIFY(!o.openPeriod(till).isEmpty());
    const int perTill = 12;
    QList<QJsonObject> bills[2];
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < perTill; ++i)
            bills[t] << o.bill(tills[t], 1 + i % 3, 2.0 * (1 + i % 3));
    const QJsonObject branchBill = o.bill(branch, 1, 2);
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    const int before = FilePeek(o.path())
                           .value("SELECT count(*) FROM sale_bill WHERE contact_id = ? AND sale_no LIKE ?",
                                  {Store, "XS" + day + "%"})
                           .toInt();
    std::atomic<int> refused{0};
    std::vector<std::function<void()>> jobs;
    for (int t = 0; t < 2; ++t)
        jobs.push_back([&, t] {
            for (int i = 0; i < perTill; ++i) {
                const QJsonObject booked = o.sell(tills[t], bills[t][i]);
                if (!ok(booked)) {
                    ++refused;
                    continue;
                }
                // Every third bill comes back at once, at the same till.
                if (i % 3 == 0 && !ok(o.giveBack(tills[t], booked.value(wire::DataKey).toObject().value(wire::SaleDocument.idKey).toString())))
                    ++refused;
            }
        });
    jobs.push_back([&] {
        if (!ok(o.sell(branch, branchBill)))
            ++refused;
    });
    atOnce(jobs);
    QCOMPARE(refused.load(), 0);
    FilePeek db(o.path());
    QCOMPARE(db.value("SELECT count(*) FROM sale_bill WHERE contact_id = ? AND device_id IN (?, ?)",
                      {Store, tills[0].deviceId, tills[1].deviceId}).toInt(), 2 * perTill);
    for (const char *table : {"sale_bill", "sale_return"}) {
        const QString number = table == QLatin1String("sale_bill") ? "sale_no" : "return_no";
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM (SELECT contact_id, %1 FROM %2 GROUP BY contact_id, %1"
                                         " HAVING count(*) > 1)").arg(number, QLatin1String(table))).toInt(),
                 0);
    }
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE device_id IN (?, ?)", {tills[0].deviceId, tills[1].deviceId})
                 .toInt(),
             2 * perTill / 3);
    // The store's numbers of the day run without a gap, whichever till took each; the
    // branch's run on their own.
    QCOMPARE(db.value("SELECT max(sale_no) FROM sale_bill WHERE contact_id = ? AND sale_no LIKE ?",
                      {Store, "XS" + day + "%"}).toString(),
             wire::printedNumber(wire::SaleDocument, day, before + 2 * perTill));
    QCOMPARE(db.value("SELECT sale_no FROM sale_bill WHERE device_id = ?", {branch.deviceId}).toString(),
             wire::printedNumber(wire::SaleDocument, day, 1));
    const QStringList faults = o.audit(openings);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// A kept bill's key is booked once in its store: posted again from its till, also after the
// office restarted, it is answered with the bill booked; another till's bill under the same
// key is refused, not booked.
void TestBackOfficeTills::keptBillIsBookedOnceAcrossTillsAndRestarts()
{
    Office &o = *m_books;
    const Till first = o.logIn("store001:1001", newKey());
    const Till second = o.logIn("store001:1001", newKey());
    QVERIFY(!o.openPeriod(first).isEmpty());
    QVERIFY(!o.openPeriod(second).isEmpty());
    QJsonObject kept = o.bill(first, 2, 4);
    kept.insert(wire::SettleTimeKey, QDateTime::currentDateTime().addSecs(-60).toString("yyyy-MM-dd HH:mm:ss"));
    kept.insert(wire::KeptKey, 1);
    QJsonObject other = o.bill(second, 2, 4);
    other.insert(wire::BillKey, kept.value(wire::BillKey));
    const int bills = o.count("sale_bill");

    QJsonObject booked[2];
    atOnce({[&] { booked[0] = o.sell(first, kept); }, [&] { booked[1] = o.sell(second, other); }});
    QVERIFY(ok(booked[0]) != ok(booked[1]));
    const QJsonObject &won = ok(booked[0]) ? booked[0] : booked[1];
    QCOMPARE((ok(booked[0]) ? booked[1] : booked[0]).value(wire::MessageKey).toString(),
             QStringLiteral("单据号已使用，内容与已保存的销售单不同"));
    QCOMPARE(o.count("sale_bill"), bills + 1);

    o.stop();
    o.start();
    const QJsonObject again = o.sell(ok(booked[0]) ? first : second, ok(booked[0]) ? kept : other);
    QVERIFY(ok(again));
    QCOMPARE(again.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey),
             won.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey));
    QCOMPARE(again.value(wire::DataKey).toObject().value(wire::SaleDocument.idKey),
             won.value(wire::DataKey).toObject().value(wire::SaleDocument.idKey));
    QCOMPARE(o.count("sale_bill"), bills + 1);
}

// Two tills of one store keep one set of books: a member topped up at one pays at the other,
// a bill of one comes back at the other; each period's figures and handover count only its
// own till's documents, and so do today's sales (of this till, "本机").
void TestBackOfficeTills::tillsShareOneStoresBooks()
{
    Office &o = *m_books;
    const BooksAudit::Openings openings = BooksAudit::openingsNow(o.path());
    const Till one = o.logIn("store001:1001", newKey());
    const Till two = o.logIn("store001:1001", newKey());
    QVERIFY(!o.openPeriod(one).isEmpty());
    QVERIFY(!o.openPeriod(two).isEmpty());
    const qint64 before = o.balance(Sun);

    QVERIFY(ok(o.topUp(one, Sun, 30)));
    const QJsonObject spent = o.sell(two, o.bill(two, 5, 0, 10, Sun));
    QVERIFY2(ok(spent), qPrintable(spent.value(wire::MessageKey).toString()));
    QCOMPARE(o.balance(Sun), before + 2000);
    QCOMPARE(spent.value(wire::DataKey).toObject().value("Balance").toDouble(), (before + 2000) / 100.0);

    const QString sold = o.sell(one, o.bill(one, 3, 6)).value(wire::DataKey).toObject().value(wire::SaleDocument.idKey).toString();
    QVERIFY(!sold.isEmpty());
    const QJsonObject back = o.giveBack(two, sold);
    QVERIFY2(ok(back), qPrintable(back.value(wire::MessageKey).toString()));
    {
        FilePeek db(o.path());
        QCOMPARE(db.value("SELECT device_id FROM sale_return WHERE sale_id = ?", {sold}).toString(), two.deviceId);
        QCOMPARE(db.value("SELECT r.shift_id = s.shift_id FROM sale_return r JOIN user_shift s ON s.device_id = ?"
                          " AND s.end_date IS NULL WHERE r.sale_id = ?", {two.deviceId, sold}).toInt(), 1);
    }

    // Till one: a top-up of 30.00 in cash and a bill of 6.00 in cash. Till two: 10.00 of
    // stored value and the 6.00 given back in cash.
    const QJsonObject periodOne = o.figures(one, "2");
    const QJsonObject periodTwo = o.figures(two, "2");
    QCOMPARE(periodOne.value("SaleCount").toInt(), 1);
    QCOMPARE(periodOne.value("CashAmt").toDouble(), 6.0);
    QCOMPARE(periodOne.value("ReturnCount").toInt(), 0);
    QCOMPARE(periodOne.value("ClientTopUpAmt").toDouble(), 30.0);
    QCOMPARE(periodTwo.value("SaleCount").toInt(), 1);
    QCOMPARE(periodTwo.value("PreAmt").toDouble(), 10.0);
    QCOMPARE(periodTwo.value("CashAmt").toDouble(), -6.0);
    QCOMPARE(periodTwo.value("ReturnCount").toInt(), 1);
    QCOMPARE(periodTwo.value("ClientTopUpAmt").toDouble(), 0.0);
    // Today's sales are the till's own ("本机"), as its period's: the store's day is read
    // from the books, not from one till.
    for (const auto &[till, period] : {std::make_pair(one, periodOne), std::make_pair(two, periodTwo)}) {
        const QJsonObject today = o.figures(till, "1");
        for (const char *key : {"SaleCount", "FAReceAmt", "CashAmt", "PreAmt", "ReturnCount", "ClientTopUpAmt"})
            QVERIFY2(today.value(key) == period.value(key), key);
        QCOMPARE(o.ask(till, wire::request::GetTotalSaleAmt,
                       {{"DeviceId", till.deviceId}, {"Type", 1}, {"UserId", till.userId}})
                     .value(wire::DataKey)
                     .toDouble(),
                 today.value("FAReceAmt").toDouble());
    }
    // Each handover closes its own period with its own figures.
    QVERIFY(ok(o.handOver(one)));
    QVERIFY(!o.figures(one, "2").contains("SaleCount"));
    QCOMPARE(o.figures(two, "2").value("SaleCount").toInt(), 1);
    QVERIFY(ok(o.handOver(two)));
    {
        FilePeek db(o.path());
        QCOMPARE(db.value("SELECT printf('%.2f', json_extract(h.figures_json, '$.CashAmt')) FROM shift_handover h"
                          " JOIN user_shift s ON s.shift_id = h.shift_id WHERE s.device_id = ?", {one.deviceId}).toString(),
                 QStringLiteral("6.00"));
        QCOMPARE(db.value("SELECT printf('%.2f', json_extract(h.figures_json, '$.CashAmt')) FROM shift_handover h"
                          " JOIN user_shift s ON s.shift_id = h.shift_id WHERE s.device_id = ?", {two.deviceId}).toString(),
                 QStringLiteral("-6.00"));
    }
    const QStringList faults = o.audit(openings);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// A till whose clock is some minutes off (within what the office allows a till's clock)
// orders nothing: the office books in the order the documents reach it, at its own time, and
// decides each against the books as they then stand; the numbers of the store's day follow
// that order.
void TestBackOfficeTills::tillsClockOrdersNothing()
{
    Office &o = *m_books;
    const BooksAudit::Openings openings = BooksAudit::openingsNow(o.path());
    const Till ahead = o.logIn("store001:1001", newKey());
    const Till right = o.logIn("store001:1000", newKey());
    QVERIFY(!o.openPeriod(ahead).isEmpty());
    QVERIFY(!o.openPeriod(right).isEmpty());
    QVERIFY(ok(o.topUp(right, Sun, 10)));
    // Five minutes ahead, kept within today so that both bills number in one day.
    const QDateTime now = QDateTime::currentDateTime();
    const int off = now.time() >= QTime(23, 54) ? -300 : 300;
    const QDateTime aheadClock = now.addSecs(off);

    const QDateTime first = QDateTime::currentDateTime();
    QJsonObject early = o.bill(ahead, 5, 0, 10, Sun);
    early.insert(wire::SettleTimeKey, aheadClock.toString("yyyy-MM-dd HH:mm:ss"));
    const QJsonObject a = o.sell(ahead, early);
    QVERIFY2(ok(a), qPrintable(a.value(wire::MessageKey).toString()));
    // Settled a minute before it by the right clock, but booked after it: her 10.00 are spent.
    QJsonObject late = o.bill(right, 5, 0, 10, Sun);
    late.insert(wire::SettleTimeKey, now.addSecs(-60).toString("yyyy-MM-dd HH:mm:ss"));
    const QJsonObject refused = o.sell(right, late);
    QCOMPARE(refused.value(wire::MessageKey).toString(), StoredValueShort);
    late = o.bill(right, 5, 10);
    late.insert(wire::SettleTimeKey, now.addSecs(-60).toString("yyyy-MM-dd HH:mm:ss"));
    const QJsonObject b = o.sell(right, late);
    QVERIFY(ok(b));
    const QDateTime last = QDateTime::currentDateTime();
    QCOMPARE(o.balance(Sun), qint64(0));

    FilePeek db(o.path());
    const auto field = [&](const QJsonObject &booked, const char *column) {
        return db.value(QStringLiteral("SELECT %1 FROM sale_bill WHERE sale_id = ?").arg(QLatin1String(column)),
                        {booked.value(wire::DataKey).toObject().value(wire::SaleDocument.idKey).toString()});
    };
    QVERIFY(field(a, "book_seq").toLongLong() < field(b, "book_seq").toLongLong());
    for (const QJsonObject &booked : {a, b}) {
        const QDateTime at = QDateTime::fromString(field(booked, "booked_at").toString(), "yyyy-MM-dd HH:mm:ss.zzz");
        QVERIFY2(at >= first.addMSecs(-first.time().msec()) && at <= last, qPrintable(at.toString(Qt::ISODateWithMs)));
    }
    const QString aNo = field(a, "sale_no").toString(), bNo = field(b, "sale_no").toString();
    QCOMPARE(aNo.left(10), bNo.left(10));
    QCOMPARE(bNo.right(4).toInt(), aNo.right(4).toInt() + 1);
    const QStringList faults = o.audit(openings);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// Two tills spend a member's last 10.00 at the same moment: one is booked, the other refused,
// and her account is never below nothing.
void TestBackOfficeTills::lastTenSpentOnceAtTwoTills()
{
    Office &o = *m_books;
    const BooksAudit::Openings openings = BooksAudit::openingsNow(o.path());
    const Till one = o.logIn("store001:1001", newKey());
    const Till two = o.logIn("store001:1000", newKey());
    QVERIFY(!o.openPeriod(one).isEmpty());
    QVERIFY(!o.openPeriod(two).isEmpty());
    const qint64 opening = o.balance(Sun);
    QCOMPARE(opening, qint64(0));
    for (int round = 0; round < 5; ++round) {
        QVERIFY(ok(o.topUp(round % 2 ? one : two, Sun, 10)));
        const QJsonObject bills[2] = {o.bill(one, 5, 0, 10, Sun), o.bill(two, 5, 0, 10, Sun)};
        QJsonObject replies[2];
        atOnce({[&] { replies[0] = o.sell(one, bills[0]); }, [&] { replies[1] = o.sell(two, bills[1]); }});
        QVERIFY2(ok(replies[0]) != ok(replies[1]), qPrintable(QString::number(round)));
        QCOMPARE((ok(replies[0]) ? replies[1] : replies[0]).value(wire::MessageKey).toString(), StoredValueShort);
        QCOMPARE(o.balance(Sun), qint64(0));
    }
    FilePeek db(o.path());
    QCOMPARE(db.value("SELECT count(*) FROM sale_bill WHERE client_id = ? AND book_seq IS NOT NULL", {Sun}).toInt(), 5);
    QCOMPARE(db.value("SELECT printf('%.2f|%.2f', (pre_amt_cents / 100.0), (rece_amt_cents / 100.0)) FROM client WHERE client_id = ?", {Sun}).toString(),
             QStringLiteral("0.00|0.00"));
    const QStringList faults = o.audit(openings);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

QTEST_MAIN(TestBackOfficeTills)
#include "tst_backoffice_tills.moc"
