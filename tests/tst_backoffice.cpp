// The embedded back office, asked through the broker exactly as the program asks it.
#include "FilePeek.h"
#include "AppProperty.h"
#include "BoCatalogue.h"
#include "BoRoutes.h"
#include "EmbeddedOffice.h"
#include "MainControl.h"
#include "ScriptedBackOffice.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "TestBooks.h"
#include "TestHome.h"
#include "Wire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <atomic>
#include <thread>
#include <algorithm>
#include <memory>

namespace {

QJsonObject ask(const QString &service, const QString &method, const QJsonObject &params,
                const QString &route)
{
    return StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        service, method, StringUtil::QJsonToQString(params), route));
}

QJsonObject ask(const wire::KnownRequest &request, const QJsonObject &params)
{
    return ask(QString::fromLatin1(request.service), QString::fromLatin1(request.method), params,
               QString::fromLatin1(request.route));
}

QJsonObject askStandIn(const StandIn::Request &request, const QJsonObject &params)
{
    return ask(wire::requestOf(request), params);
}

QJsonObject logIn(const QString &user, const QString &password, int type, const QString &contactId = QString(),
                  const QString &boss = QString())
{
    return askStandIn(StandIn::Login,
                      {{"UserName", user}, {"Password", password}, {"LoginType", type},
                       {"ContactId", contactId}, {"BossLoginName", boss}});
}

QJsonObject lookUp(const QString &barCode, const QString &contactId, const QString &clientId = QString())
{
    return ask(wire::request::QueryProductByBarCode,
               {{"BarCode", barCode}, {"ClientId", clientId}, {"Type", "1"}, {"ContactId", contactId}});
}

// The demo stores as the compiled-in seed describes them (ids included).
QJsonObject seed()
{
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject merchant(int index)
{
    return seed().value(QStringLiteral("Merchants")).toArray().at(index).toObject();
}

QString contactOf(int index)
{
    return merchant(index).value(QStringLiteral("Store")).toObject().value(QStringLiteral("ContactId")).toString();
}

QString sobOf(int index)
{
    return merchant(index).value(QStringLiteral("AccountSet")).toObject().value(QStringLiteral("SOBId")).toString();
}

} // namespace

class TestBackOffice : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void login_data();
    void login();
    void loginRecordAndFirstLogin();
    void passwordsAreNotStoredInTheClear();

    void barcodeLookUp_data();
    void barcodeLookUp();
    void priceRuleInLookUp_data();
    void priceRuleInLookUp();
    void lookUpRowCarriesEveryKeyTheClientReads();

    void seededOnce();
    void unknownRequestNamesIt_data();
    void unknownRequestNamesIt();
    void everyRequestAnsweredOnce();
    void successForms_data();
    void successForms();

    void storeValuesForTheLibraries();
    void memberByIdOnBothRoutes();
    void postedSettingsSeenLater();
    void printSettingsMerge();
    void syncAndUpdateCheck_data();
    void syncAndUpdateCheck();
    void clearDbAsksForANewSync();
    void shiftStaysOpenAcrossRestarts();

    void twoThreadsAtOnce();
    void endedThreadsLeaveNoConnection();
    void closeReleasesTheFile();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOffice::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestBackOffice::cleanup()
{
    m_office.reset();
    m_home.reset();
}

void TestBackOffice::login_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("store");       // seed merchant whose store id is sent; -1 none
    QTest::addColumn<QString>("boss");
    QTest::addColumn<QString>("message"); // empty = success expected
    QTest::addColumn<QString>("loginName");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("admin");

    QTest::newRow("single-store merchant") << "store001" << "888888" << 1 << -1 << "" << ""
                                           << "store001" << "0" << true;
    QTest::newRow("chain branch merchant") << "branch001" << "888888" << 1 << -1 << "" << ""
                                           << "branch001" << "1" << true;
    QTest::newRow("merchant wrong password") << "store001" << "888889" << 1 << -1 << ""
                                             << "用户名或密码错误" << "" << "" << false;
    QTest::newRow("unknown merchant") << "nosuchshop" << "888888" << 1 << -1 << "" << "用户名或密码错误"
                                      << "" << "" << false;
    QTest::newRow("work number as merchant") << "1001" << "583027" << 1 << -1 << "" << "用户名或密码错误"
                                             << "" << "" << false;
    QTest::newRow("employee") << "1001" << "583027" << 2 << 0 << "store001" << "" << "store001:1001"
                              << "0" << false;
    QTest::newRow("branch employee") << "1001" << "583027" << 2 << 1 << "branch001" << ""
                                     << "branch001:1001" << "1" << false;
    QTest::newRow("administrator") << "1000" << "583027" << 2 << 0 << "store001" << ""
                                   << "store001:1000" << "0" << true;
    QTest::newRow("employee wrong password") << "1001" << "000000" << 2 << 0 << "store001"
                                             << "用户名或密码错误" << "" << "" << false;
    QTest::newRow("unknown work number") << "1009" << "583027" << 2 << 0 << "store001" << "用户名或密码错误"
                                         << "" << "" << false;
    QTest::newRow("employee of the wrong store") << "1001" << "583027" << 2 << 1 << "store001"
                                                 << "用户名或密码错误" << "" << "" << false;
    QTest::newRow("employee without a store") << "1001" << "583027" << 2 << -1 << "store001"
                                              << "用户名或密码错误" << "" << "" << false;
    QTest::newRow("merchant name as employee") << "store001" << "888888" << 2 << 0 << "store001"
                                               << "用户名或密码错误" << "" << "" << false;
}

void TestBackOffice::login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, type);
    QFETCH(int, store);
    QFETCH(QString, boss);
    QFETCH(QString, message);
    QFETCH(QString, loginName);
    QFETCH(QString, edition);
    QFETCH(bool, admin);

    const QJsonObject reply = logIn(user, password, type, store < 0 ? QString() : contactOf(store), boss);
    if (!message.isEmpty()) {
        QCOMPARE(reply.value(wire::SuccessKey).toString(), QStringLiteral("false"));
        QCOMPARE(reply.value(wire::MessageKey).toString(), message);
        QVERIFY(!reply.contains(wire::DataKey));
        return;
    }
    QVERIFY2(ServerReply::isSuccess(reply), qPrintable(reply.value(wire::MessageKey).toString()));
    const QJsonObject data = reply.value(wire::DataKey).toObject();
    QCOMPARE(data.value("UserLoginName").toString(), loginName);
    QCOMPARE(data.value("IsManyStores").toString(), edition);
    QCOMPARE(data.value("IsAdmin").toBool(), admin);
    const int expectedStore = store < 0 ? (edition == "1" ? 1 : 0) : store;
    QCOMPARE(data.value("ContactId").toString(), contactOf(expectedStore));
    QCOMPARE(data.value("SOBId").toString(), sobOf(expectedStore));
    if (type == 1)
        QCOMPARE(data.value("UserId").toString(), merchant(expectedStore).value("UserId").toString());
    if (!admin)
        QVERIFY(data.value("UserPerm").toArray().contains(QJsonValue("Sale")));
}

void TestBackOffice::loginRecordAndFirstLogin()
{
    const QJsonObject firstReply = logIn("1001", "583027", 2, contactOf(0), "store001");
    const QJsonObject first = firstReply.value(wire::DataKey).toObject();
    const QStringList textKeys{"ContactId", "ContactName", "SOBId", "SOBState", "UserId", "DeviceId",
                               "UserName", "UserLoginName", "SobVersion", "ContactLogo", "PayPicUrl",
                               wire::TokenKey, wire::TokenHeaderKey, "ConsultantName", "ConsultantTel", "IsManyStores",
                               "OpenKeyboardId"};
    for (const QString &key : textKeys)
        QVERIFY2(first.value(key).isString(), qPrintable(key));
    QCOMPARE(first.value("SOBState").toString(), QStringLiteral("1"));
    QCOMPARE(first.value("SobVersion").toString(), QStringLiteral("1"));
    QVERIFY(first.value("IsAdmin").isBool());
    QVERIFY(first.value("UserPerm").isArray());
    QVERIFY(!wire::tokenOf(firstReply).isEmpty());
    QVERIFY(!first.value("OpenKeyboardId").toString().isEmpty());
    QCOMPARE(first.value("IsFirstLogin"), QJsonValue(true));

    // Marked at the first successful login only; a failed attempt does not use it up.
    QCOMPARE(logIn("1000", "bad-password", 2, contactOf(0), "store001").value(wire::SuccessKey).toString(),
             QStringLiteral("false"));
    QCOMPARE(logIn("1000", "583027", 2, contactOf(0), "store001").value(wire::DataKey).toObject().value("IsFirstLogin"),
             QJsonValue(true));
    QCOMPARE(logIn("1001", "583027", 2, contactOf(0), "store001").value(wire::DataKey).toObject().value("IsFirstLogin"),
             QJsonValue(false));
    // The same work number in the other store is another employee.
    QCOMPARE(logIn("1001", "583027", 2, contactOf(1), "branch001").value(wire::DataKey).toObject().value("IsFirstLogin"),
             QJsonValue(true));
    QCOMPARE(logIn("store001", "888888", 1).value(wire::DataKey).toObject().value("IsFirstLogin"), QJsonValue(false));
}

void TestBackOffice::passwordsAreNotStoredInTheClear()
{
    const QString path = m_office->office().databasePath();
    FilePeek peek(path);
    QCOMPARE(peek.value("SELECT count(*) FROM app_user WHERE pwd_hash LIKE '%583027%'"
                        " OR pwd_hash LIKE '%888888%'").toInt(), 0);
    QCOMPARE(peek.value("SELECT count(*) FROM app_user WHERE pwd_hash NOT LIKE 'pbkdf2-sha256$%'").toInt(), 0);
    // Salted: the same password gives different digests.
    QCOMPARE(peek.value("SELECT count(DISTINCT pwd_hash) FROM app_user").toInt(),
             peek.value("SELECT count(*) FROM app_user").toInt());
    if (TestBooks::onPostgres())
        QSKIP("the books are no file of their own on PostgreSQL");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("583027"));
}

void TestBackOffice::barcodeLookUp_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("store");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("mainUnit");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("price");

    QTest::newRow("bottle (main unit)") << "6901234567892" << 0 << 1 << "可乐 550ml" << "瓶" << "" << 1.0 << 3.0;
    QTest::newRow("box of 12") << "6901234567809" << 0 << 1 << "可乐 550ml" << "箱" << "瓶" << 12.0 << 33.0;
    QTest::newRow("single unit") << "6904567890125" << 0 << 1 << "薯片 原味 70g" << "袋" << "" << 0.0 << 6.5;
    QTest::newRow("scale product code") << "00321" << 0 << 1 << "红富士苹果" << "千克" << "" << 0.0 << 9.8;
    QTest::newRow("other store, same catalogue") << "6901234567892" << 1 << 1 << "可乐 550ml" << "瓶" << ""
                                                 << 1.0 << 3.0;
    QTest::newRow("blanks around the code") << " 6902345678903 " << 0 << 1 << "矿泉水 550ml" << "瓶" << ""
                                            << 1.0 << 2.0;
    QTest::newRow("unknown code") << "6900000000000" << 0 << 0 << "" << "" << "" << 0.0 << 0.0;
    QTest::newRow("disabled product") << "6909012345670" << 0 << 0 << "" << "" << "" << 0.0 << 0.0;
    QTest::newRow("empty code is not the no-code product") << "" << 0 << 0 << "" << "" << "" << 0.0 << 0.0;
    QTest::newRow("part of a code") << "690123" << 0 << 0 << "" << "" << "" << 0.0 << 0.0;
}

void TestBackOffice::barcodeLookUp()
{
    QFETCH(QString, code);
    QFETCH(int, store);
    QFETCH(int, rows);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, mainUnit);
    QFETCH(double, ratio);
    QFETCH(double, price);

    const QJsonObject reply = lookUp(code, contactOf(store));
    QVERIFY(ServerReply::isSuccess(reply));
    QVERIFY(reply.value(wire::DataKey).isArray());
    const QJsonArray data = reply.value(wire::DataKey).toArray();
    QCOMPARE(data.size(), rows);
    if (rows == 0)
        return;
    const QJsonObject row = data.first().toObject();
    QCOMPARE(row.value("BarCode").toString(), code.trimmed());
    QCOMPARE(row.value("ProductName").toString(), name);
    QCOMPARE(row.value("UnitName").toString(), unit);
    QCOMPARE(row.value("MainUnitName").toString(), mainUnit);
    QCOMPARE(row.value("UnitMainName").toString(), mainUnit);
    QCOMPARE(row.value("UnitRatio").toDouble(), ratio);
    QCOMPARE(row.value("ProductSalePrice").toDouble(), price);
}

void TestBackOffice::priceRuleInLookUp_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("member");   // -1 a guest, else the store's member at that place
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("productPrice");
    QTest::addColumn<bool>("bindCoupon");

    // Without favour: 0 for a product that takes discounts, 2 for one that never does; 7
    // only for a discountable product and a member below 100 %. (gum takes no discount,
    // the bottle of water does; member 0 has 88 %, member 1 100 %.)
    QTest::newRow("no favour, no discount, guest") << "6906789012347" << -1 << 2 << 100.0 << 0.0 << false;
    QTest::newRow("no favour, no discount, member 88") << "6906789012347" << 0 << 2 << 100.0 << 0.0 << false;
    QTest::newRow("no favour, no discount, member 100") << "6906789012347" << 1 << 2 << 100.0 << 0.0 << false;
    QTest::newRow("no favour, discountable, guest") << "6902345678903" << -1 << 0 << 100.0 << 0.0 << false;
    QTest::newRow("member discount of the member's rank") << "6902345678903" << 0 << 7 << 88.0 << 0.0 << false;
    QTest::newRow("no favour, discountable, member 100") << "6902345678903" << 1 << 0 << 100.0 << 0.0 << false;
    QTest::newRow("member price, guest too") << "00410" << -1 << 6 << 100.0 << 29.9 << false;
    QTest::newRow("special price") << "6903456789014" << 0 << 1 << 100.0 << 2.5 << false;
    QTest::newRow("time-limited discount") << "6904567890125" << -1 << 3 << 90.0 << 0.0 << false;
    QTest::newRow("coupon-bound discount") << "6905678901236" << -1 << 3 << 80.0 << 0.0 << true;
    QTest::newRow("gift activity") << "6902345678910" << -1 << 4 << 100.0 << 0.0 << false;
    QTest::newRow("full reduction") << "6907890123458" << -1 << 5 << 100.0 << 0.0 << false;
}

void TestBackOffice::priceRuleInLookUp()
{
    QFETCH(QString, code);
    QFETCH(int, member);
    QFETCH(int, type);
    QFETCH(double, rate);
    QFETCH(double, productPrice);
    QFETCH(bool, bindCoupon);

    const QString clientId = member >= 0 ? merchant(0).value("Members").toArray().at(member).toObject()
                                               .value("ClientId").toString()
                                         : QString();
    const QJsonArray data = lookUp(code, contactOf(0), clientId).value(wire::DataKey).toArray();
    QCOMPARE(data.size(), 1);
    const QJsonObject row = data.first().toObject();
    const QJsonObject rule = row.value("DiscountObj").toObject();
    QCOMPARE(rule.value("Type").toInt(), type);
    QCOMPARE(rule.value("DiscountRate").toDouble(), rate);
    QCOMPARE(rule.value("ProductPrice").toDouble(), productPrice);
    QCOMPARE(rule.value("isBindCoupon").toBool(), bindCoupon);
    QCOMPARE(rule.value("IsAllowDiscount").toBool(), row.value("IsAllowDiscount").toBool());
    QCOMPARE(row.value("Type").toInt(), type);
    if (type >= 3 && type <= 5) {
        QVERIFY(!rule.value("ActivityId").toString().isEmpty());
        // An activity tied to a coupon is in force only once the coupon is applied.
        QCOMPARE(rule.value("ActivityIsEffect").toInt(), bindCoupon ? 0 : 1);
    }
    if (type == 5) {
        QCOMPARE(rule.value("DisType").toInt(), 2);
        QCOMPARE(rule.value("FullAmt").toDouble(), 100.0);
        QCOMPARE(rule.value("DisAmt").toDouble(), 10.0);
    }
    if (type == 6)
        QCOMPARE(rule.value("isHaveClientPrice").toInt(), 1);
}

void TestBackOffice::lookUpRowCarriesEveryKeyTheClientReads()
{
    const QJsonArray bottle = lookUp("6901234567892", contactOf(0)).value(wire::DataKey).toArray();
    const QJsonArray box = lookUp("6901234567809", contactOf(0)).value(wire::DataKey).toArray();
    QCOMPARE(bottle.size(), 1);
    QCOMPARE(box.size(), 1);
    const QJsonObject b = bottle.first().toObject();
    const QJsonObject x = box.first().toObject();
    for (const char *key : {"ProductId", "UnitId", "BarCode", "ProductName", "UnitName", "MainUnitName",
                            "MainUnitId", "UnitMainName"})
        QVERIFY2(b.value(QLatin1String(key)).isString(), key);
    for (const char *key : {"UnitRatio", "ProductSalePrice", "CurStoreCount", "DiscountRate", "Type",
                            "ProductPrice"})
        QVERIFY2(b.value(QLatin1String(key)).isDouble(), key);
    QVERIFY(b.value("CanPoint").isBool());
    QVERIFY(b.value("DiscountObj").isObject());
    QCOMPARE(b.value("CurStoreCount").toDouble(), 240.0);
    // Two units of one product: the same product, the box names the bottle as its main unit.
    QCOMPARE(x.value("ProductId"), b.value("ProductId"));
    QVERIFY(x.value("UnitId") != b.value("UnitId"));
    QCOMPARE(x.value("MainUnitId"), b.value("UnitId"));
    QCOMPARE(b.value("MainUnitId"), b.value("UnitId"));
    // A store's ids are its own.
    const QJsonObject other = lookUp("6901234567892", contactOf(1)).value(wire::DataKey).toArray().first().toObject();
    QVERIFY(other.value("ProductId") != b.value("ProductId"));

    const QJsonObject unknownStore = lookUp("6901234567892", QStringLiteral("no-such-store"));
    QCOMPARE(unknownStore.value(wire::SuccessKey).toString(), QStringLiteral("false"));
}

void TestBackOffice::seededOnce()
{
    const QString path = m_office->office().databasePath();
    const QJsonObject before = lookUp("6901234567892", contactOf(0)).value(wire::DataKey).toArray().first().toObject();
    QString seededAt;
    int products = 0;
    int users = 0;
    {
        FilePeek peek(path);
        seededAt = peek.value("SELECT value FROM meta WHERE key = 'seeded_at'").toString();
        products = peek.value("SELECT count(*) FROM product").toInt();
        users = peek.value("SELECT count(*) FROM app_user").toInt();
    }
    QVERIFY(!seededAt.isEmpty());
    QVERIFY(products > 20);

    // A second back office on the same folder while the first still runs, then a restart.
    {
        EmbeddedBackOffice second(m_home->path());
        FilePeek peek(path);
        QCOMPARE(peek.value("SELECT count(*) FROM product").toInt(), products);
    }
    m_office.reset();
    m_office.reset(new EmbeddedOffice(m_home->path()));
    FilePeek peek(path);
    QCOMPARE(peek.value("SELECT value FROM meta WHERE key = 'seeded_at'").toString(), seededAt);
    QCOMPARE(peek.value("SELECT count(*) FROM product").toInt(), products);
    QCOMPARE(peek.value("SELECT count(*) FROM app_user").toInt(), users);
    const QJsonArray after = lookUp("6901234567892", contactOf(0)).value(wire::DataKey).toArray();
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().toObject().value("ProductId"), before.value("ProductId"));
    QVERIFY(ServerReply::isSuccess(logIn("store001", "888888", 1)));
}

void TestBackOffice::unknownRequestNamesIt_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown method") << "WSSale" << "noSuchThing" << "Sale/NoSuchThing"
                                    << "unknown request: WSSale/noSuchThing (Sale/NoSuchThing)";
    QTest::newRow("method spelled in another case")
        << "WSProduct" << "QueryProductByBarCode" << "Product/QueryProductByBarCode"
        << "unknown request: WSProduct/QueryProductByBarCode (Product/QueryProductByBarCode)";
    QTest::newRow("known method, other service")
        << "WSClient" << "queryProductByBarCode" << "Product/QueryProductByBarCode"
        << "wrong service WSClient for queryProductByBarCode (expected WSProduct), route Product/QueryProductByBarCode";
    QTest::newRow("misspelt route") << "WSProduct" << "queryProductByBarCode" << "Product/QueryProductByBarcode"
                                    << "wrong route Product/QueryProductByBarcode for WSProduct/queryProductByBarCode "
                                       "(expected Product/QueryProductByBarCode)";
    QTest::newRow("route of a sibling method") << "WSCommon" << "getLastDownloadTime" << "Sale/getSobStateAndVersion"
                                               << "wrong route Sale/getSobStateAndVersion for WSCommon/getLastDownloadTime "
                                                  "(expected Sale/getLastDownloadTime)";
    QTest::newRow("two spellings, neither")
        << "WSClient" << "getClientInfoByClientId" << "Client/GetClientInfoByClientID"
        << "wrong route Client/GetClientInfoByClientID for WSClient/getClientInfoByClientId "
           "(expected Client/GetClientInfoByClientId or Client/getClientInfoByClientId)";
    QTest::newRow("library request, program service")
        << "WSCommon" << "getSysConfig" << "Config/GetSysConfig"
        << "wrong service WSCommon for getSysConfig (expected WSModule), route Config/GetSysConfig";
}

// Both stand-ins refuse the same way, so a misspelling fails in tests as in the program.
void TestBackOffice::unknownRequestNamesIt()
{
    QFETCH(QString, service);
    QFETCH(QString, method);
    QFETCH(QString, route);
    QFETCH(QString, message);
    const QJsonObject reply = ask(service, method, {{"ContactId", contactOf(0)}}, route);
    QCOMPARE(reply.value(wire::SuccessKey), QJsonValue(QStringLiteral("false")));
    QCOMPARE(reply.value(wire::MessageKey).toString(), message);

    ScriptedBackOffice scripted;
    scripted.install();
    scripted.onSuccess(method, QJsonObject());
    const QJsonObject scriptedReply = ServerReply::post(service, method, {}, route);
    QVERIFY(!ServerReply::isSuccess(scriptedReply));
    QCOMPARE(scriptedReply.value(wire::MessageKey).toString(), message);
    QCOMPARE(scripted.refusals(), QStringList{message});
    // The same request spelt right is answered.
    const auto known = std::find_if(bo::catalogue().begin(), bo::catalogue().end(), [&](const bo::KnownRequest &k) {
        return method == QLatin1String(k.method);
    });
    if (known != bo::catalogue().end())
        QVERIFY(ServerReply::isSuccess(ServerReply::post(known->service, known->method, {}, known->route)));
}

// The office's routes are named by the wire's own texts: each request answered by one route,
// every route a request of the catalogue (any other is refused before it is routed, so its
// answer is never reached), and every request of the catalogue answered but the one the
// office does not serve.
void TestBackOffice::everyRequestAnsweredOnce()
{
    auto named = [](const char *service, const char *method) {
        return QStringLiteral("%1/%2").arg(QLatin1String(service), QLatin1String(method));
    };
    QSet<QString> routed;
    for (const bo::Route &route : bo::routeTable()) {
        const QString request = named(route.service, route.method);
        QVERIFY2(!routed.contains(request), qPrintable(request + " is answered twice"));
        routed << request;
        QVERIFY2(std::any_of(bo::catalogue().begin(), bo::catalogue().end(),
                             [&](const bo::KnownRequest &k) { return named(k.service, k.method) == request; }),
                 qPrintable(request + " is answered but not in the catalogue"));
    }
    QStringList unanswered;
    for (const bo::KnownRequest &known : bo::catalogue())
        if (!routed.contains(named(known.service, known.method)))
            unanswered << named(known.service, known.method);
    QCOMPARE(unanswered, QStringList{named(wire::request::SingleRowUpdateProductStock.service,
                                           wire::request::SingleRowUpdateProductStock.method)});
}

void TestBackOffice::successForms_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("validStore");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<bool>("success");

    const wire::KnownRequest sysConfig = wire::requestOf(StandIn::SysConfig);
    const wire::KnownRequest &printTemplate = wire::request::GetPrintTemplate;
    const wire::KnownRequest &printSetting = wire::request::GetSettingByUserIdAndType;
    QTest::newRow("text reader, success") << sysConfig.service << sysConfig.method << sysConfig.route << true
                                          << false << true;
    QTest::newRow("text reader, failure") << sysConfig.service << sysConfig.method << sysConfig.route << false
                                          << false << false;
    QTest::newRow("boolean reader") << printTemplate.service << printTemplate.method << printTemplate.route << true
                                    << true << true;
    QTest::newRow("program text reader") << printSetting.service << printSetting.method << printSetting.route
                                         << true << false << true;
}

void TestBackOffice::successForms()
{
    QFETCH(QString, service);
    QFETCH(QString, method);
    QFETCH(QString, route);
    QFETCH(bool, validStore);
    QFETCH(bool, boolean);
    QFETCH(bool, success);
    const QJsonObject reply =
        ask(service, method,
            {{"ContactId", validStore ? contactOf(0) : QStringLiteral("nowhere")}, {"Code", "PointRule"},
             {"UserId", merchant(0).value("UserId")}, {"ClientType", 1}, {"BusiType", 1}, {"WidthType", 1}},
            route);
    const QJsonValue flag = reply.value(wire::SuccessKey);
    if (boolean) {
        QVERIFY(flag.isBool());
        QCOMPARE(flag.toBool(), success);
        // The program's template reader: no template of the store's own, the built-in one.
        QCOMPARE(reply.value(wire::DataKey).toObject().value("HasData"), QJsonValue(false));
    } else {
        QVERIFY(flag.isString());
        QCOMPARE(flag.toString(), success ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

void TestBackOffice::storeValuesForTheLibraries()
{
    const QString contactId = contactOf(0);
    const QJsonObject settings = seed().value("Settings").toObject();
    QCOMPARE(settings.size(), 12);
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const QJsonObject reply = askStandIn(StandIn::SysConfig, {{"ContactId", contactId}, {"Code", it.key()}});
        QVERIFY2(ServerReply::isSuccess(reply), qPrintable(it.key()));
        QCOMPARE(reply.value(wire::DataKey).toString(), it.value().toString());
    }
    QCOMPARE(askStandIn(StandIn::SysConfig, {{"ContactId", contactId}, {"Code", "Nope"}})
                 .value(wire::SuccessKey).toString(),
             QStringLiteral("false"));

    const QJsonObject noCode =
        askStandIn(StandIn::NoCodeProduct, {{"ContactId", contactId}}).value(wire::DataKey).toObject();
    QCOMPARE(noCode.value("ProductId").toString(), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    QCOMPARE(noCode.value("ProductName").toString(), QStringLiteral("无码收银"));
    QCOMPARE(noCode.value("BarCode").toString(), QString());
    QVERIFY(!ServerReply::isSuccess(askStandIn(StandIn::NoCodeProduct, {{"ContactId", "x"}})));

    const QJsonObject scale =
        askStandIn(StandIn::ScaleConfig, {{"ContactId", contactId}}).value(wire::DataKey).toObject();
    QCOMPARE(scale.value("ScaleNO").toString(), QStringLiteral("20"));
    QCOMPARE(scale.value("RuleCode").toString(), QStringLiteral("NNNNNEEEEE"));
    QCOMPARE(scale.value("AmtPlace").toInt(), 2);
    QCOMPARE(scale.value("CountPlace").toInt(), 3);
    QCOMPARE(scale.value("IsOpenScale"), QJsonValue(true));
    // Scale codes belong to the single-store edition.
    QCOMPARE(askStandIn(StandIn::ScaleConfig, {{"ContactId", contactOf(1)}})
                 .value(wire::DataKey).toObject().value("IsOpenScale"),
             QJsonValue(false));

    const QJsonObject members = merchant(0).value("Members").toArray().at(1).toObject();
    const QJsonObject info = askStandIn(StandIn::ClientPoint, {{"ClientId", members.value("ClientId")}})
                                 .value(wire::DataKey).toObject().value("ClientInfo").toObject();
    QCOMPARE(info.value("totalpoints").toDouble(), members.value("TotalPoints").toDouble());
    // One balance: 李强 owes 30.00 and holds nothing.
    QCOMPARE(info.value("preamt").toDouble(), 0.0);
    QCOMPARE(info.value("receamt").toDouble(), 30.0);
    QVERIFY(!ServerReply::isSuccess(askStandIn(StandIn::ClientPoint, {{"ClientId", "x"}})));

    const QJsonObject sob =
        ask(wire::request::GetSobStateAndVersion, {{"SOBId", sobOf(0)}}).value(wire::DataKey).toObject();
    QCOMPARE(sob.value("SOBState"), QJsonValue(1));
    QCOMPARE(sob.value("Ext1"), QJsonValue(1));

    const QJsonObject version = askStandIn(StandIn::GetVersion, {{"Version", "1.0.0"}});
    QVERIFY(ServerReply::isSuccess(version));
    QCOMPARE(version.value(wire::DataKey).toObject().value("AppState"), QJsonValue(0));
    {
        FilePeek peek(m_office->office().databasePath());
        QVERIFY(peek.exec("UPDATE office_setting SET value = '3' WHERE key = 'AppState'"));
    }
    QCOMPARE(askStandIn(StandIn::GetVersion, {{"Version", "1.0.0"}})
                 .value(wire::DataKey).toObject().value("AppState"),
             QJsonValue(3));

    QVERIFY(ServerReply::isSuccess(
        askStandIn(StandIn::InsertLogo, {{"Type", "1"}, {"Action", "登录"}, {"ContactId", contactId}})));
    QVERIFY(ServerReply::isSuccess(askStandIn(StandIn::UploadLog,
                                              {{"Rows", QJsonArray{QJsonObject{{"ID", "r1"}}, QJsonObject{{"ID", "r2"}}}}})));
    QVERIFY(!ServerReply::isSuccess(askStandIn(StandIn::UploadLog, {{"Rows", "r1"}})));
    FilePeek peek(m_office->office().databasePath());
    QCOMPARE(peek.value("SELECT count(*) FROM usage_log").toInt(), 2);
    QCOMPARE(peek.value("SELECT action FROM operation_log").toString(), QStringLiteral("登录"));
}

void TestBackOffice::memberByIdOnBothRoutes()
{
    const QJsonObject owing = merchant(0).value("Members").toArray().at(1).toObject();
    const QJsonObject params{{"ClientId", owing.value("ClientId")}, {"ContactId", contactOf(0)}};
    auto post = [&](const wire::KnownRequest &request) {
        return AppProperty::MainControlObj->Post(request.service, request.method, StringUtil::QJsonToQString(params),
                                                 request.route);
    };
    const QString upper = post(wire::request::GetClientInfoByClientId);
    const QString lower = post(wire::request::GetClientInfoByClientIdLowerRoute);
    QCOMPARE(lower, upper);
    const QJsonObject reply = StringUtil::QStringToQJson(upper);
    QVERIFY(ServerReply::isSuccess(reply));
    const QJsonObject member = reply.value(wire::DataKey).toArray().first().toObject();
    QCOMPARE(member.value("ClientCode"), owing.value("ClientCode"));
    QCOMPARE(member.value("RankName").toString(), QStringLiteral("普通会员"));
    QCOMPARE(member.value("DiscountRate").toDouble(), 100.0);
    // Paid in 20, owes 50: a balance of -30 reads as 30 owed.
    QCOMPARE(member.value("PreAmt").toDouble(), -30.0);
    QCOMPARE(member.value("ReceivablesAmt").toDouble(), 30.0);
    QCOMPARE(member.value("BalanceAmt").toDouble(), 0.0);

    // A member belongs to one store.
    QVERIFY(!ServerReply::isSuccess(ask(wire::request::GetClientInfoByClientIdLowerRoute,
                                        {{"ClientId", owing.value("ClientId")}, {"ContactId", contactOf(1)}})));
}

void TestBackOffice::postedSettingsSeenLater()
{
    const QString keyboardId =
        logIn("1001", "583027", 2, contactOf(0), "store001").value(wire::DataKey).toObject().value("OpenKeyboardId").toString();
    auto save = [](const QJsonObject &params) {
        return ask(wire::request::SaveSysConfig, params);
    };
    auto keyboard = [] {
        return askStandIn(StandIn::SysConfig, {{"ContactId", contactOf(0)}, {"Code", wire::OpenKeyboardSetting}})
            .value(wire::DataKey).toString();
    };
    QCOMPARE(keyboard(), QStringLiteral("0"));
    QVERIFY(ServerReply::isSuccess(
        save({{"ConfigValue", 1}, {"ConfigCode", wire::OpenKeyboardSetting}, {"Id", keyboardId}})));
    QCOMPARE(keyboard(), QStringLiteral("1"));
    // The other store keeps its own setting.
    QCOMPARE(askStandIn(StandIn::SysConfig, {{"ContactId", contactOf(1)}, {"Code", wire::OpenKeyboardSetting}})
                 .value(wire::DataKey).toString(),
             QStringLiteral("0"));

    // Refusals say "false" (the keypad's reader treats only that as a failure).
    const QJsonObject unknownRow =
        save({{"ConfigValue", 0}, {"ConfigCode", wire::OpenKeyboardSetting}, {"Id", "nope"}});
    QCOMPARE(unknownRow.value(wire::SuccessKey), QJsonValue(QStringLiteral("false")));
    const QJsonObject idOfAnother = save({{"ConfigValue", 0}, {"ConfigCode", "PointRule"}, {"Id", keyboardId}});
    QCOMPARE(idOfAnother.value(wire::SuccessKey), QJsonValue(QStringLiteral("false")));
    const QJsonObject badValue =
        save({{"ConfigValue", "yes"}, {"ConfigCode", wire::OpenKeyboardSetting}, {"Id", keyboardId}});
    QCOMPARE(badValue.value(wire::SuccessKey), QJsonValue(QStringLiteral("false")));
    QCOMPARE(keyboard(), QStringLiteral("1"));
}

void TestBackOffice::printSettingsMerge()
{
    const QString contactId = contactOf(0);
    const QString userId = merchant(0).value("Employees").toArray().at(0).toObject().value("UserId").toString();
    auto settings = [&] {
        return ask(wire::request::GetSettingByUserIdAndType,
                   {{"ContactId", contactId}, {"UserId", userId}, {"ClientType", 1}})
            .value(wire::DataKey)
            .toObject();
    };
    const QJsonObject seeded = settings();
    QCOMPARE(seeded.value("HasData"), QJsonValue(true));
    QCOMPARE(seeded.value("SettingData").toObject().value("TopTitle").toString(),
             merchant(0).value("Store").toObject().value("ContactName").toString());

    // The settings page sends texts and no titles.
    const QJsonObject saved = ask(wire::request::SavePrintSetting,
                                  {{"NowPrint", "2"}, {"PrintName", "Receipt-80"}, {"PrintIP", "usb:1"},
                                   {"WidthType", "2"}, {"ContactId", contactId}, {"SOBId", sobOf(0)},
                                   {"UserId", userId}, {"ClientType", "1"}});
    QVERIFY(ServerReply::isSuccess(saved));
    const QJsonObject after = settings().value("SettingData").toObject();
    QCOMPARE(after.value("NowPrint"), QJsonValue(2));
    QCOMPARE(after.value("WidthType"), QJsonValue(2));
    QCOMPARE(after.value("PrintName").toString(), QStringLiteral("Receipt-80"));
    QCOMPARE(after.value("TopTitle"), seeded.value("SettingData").toObject().value("TopTitle"));

    // A user without settings: nothing, then the default record the page saves.
    const QString admin = merchant(0).value("Employees").toArray().at(1).toObject().value("UserId").toString();
    {
        FilePeek peek(m_office->office().databasePath());
        QVERIFY(peek.exec("DELETE FROM print_setting WHERE user_id = ?", {admin}));
    }
    QCOMPARE(ask(wire::request::GetSettingByUserIdAndType,
                 {{"ContactId", contactId}, {"UserId", admin}, {"ClientType", 1}})
                 .value(wire::DataKey).toObject().value("HasData"),
             QJsonValue(false));
    QVERIFY(ServerReply::isSuccess(ask(wire::request::SavePrintSetting,
                                       {{"WidthType", "1"}, {"TopTitle", "店"}, {"BottomTitle", "谢谢"}, {"PrintName", "P"},
                                        {"ContactId", contactId}, {"SOBId", sobOf(0)}, {"UserId", admin},
                                        {"ClientType", "1"}})));
    const QJsonObject fresh = ask(wire::request::GetSettingByUserIdAndType,
                                  {{"ContactId", contactId}, {"UserId", admin}, {"ClientType", 1}})
                                  .value(wire::DataKey)
                                  .toObject();
    QCOMPARE(fresh.value("HasData"), QJsonValue(true));
    QCOMPARE(fresh.value("SettingData").toObject().value("NowPrint"), QJsonValue(1));
    QCOMPARE(fresh.value("SettingData").toObject().value("BottomTitle").toString(), QStringLiteral("谢谢"));

    // Out-of-range values and users of another store are refused.
    QVERIFY(!ServerReply::isSuccess(ask(wire::request::SavePrintSetting,
                                        {{"WidthType", "7"}, {"ContactId", contactId}, {"UserId", userId}, {"ClientType", "1"}})));
    QVERIFY(!ServerReply::isSuccess(ask(wire::request::SavePrintSetting,
                                        {{"WidthType", "1"}, {"ContactId", contactOf(1)}, {"UserId", userId}, {"ClientType", "1"}})));
    QCOMPARE(settings().value("SettingData").toObject().value("WidthType"), QJsonValue(2));
}

void TestBackOffice::syncAndUpdateCheck_data()
{
    QTest::addColumn<QString>("since");     // "@last" = the time the back office reports
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("changeAfterSync");
    QTest::addColumn<QString>("sobId");
    QTest::addColumn<QString>("success");
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing new since the sync") << "@last" << false << false << "" << "false" << "0";
    QTest::newRow("setting changed after the sync") << "@last" << false << true << "" << "true" << "1";
    QTest::newRow("only today's date known") << "2000-01-01" << false << false << "" << "true" << "1";
    QTest::newRow("account set reset") << "@last" << true << false << "" << "true" << "4";
    QTest::newRow("unknown account set") << "@last" << false << false << "nope" << "false" << "账套不存在";
}

void TestBackOffice::syncAndUpdateCheck()
{
    QFETCH(QString, since);
    QFETCH(bool, reset);
    QFETCH(bool, changeAfterSync);
    QFETCH(QString, sobId);
    QFETCH(QString, success);
    QFETCH(QString, message);

    const QJsonObject user = logIn("store001", "888888", 1).value(wire::DataKey).toObject();
    QVERIFY(!ServerReply::isSuccess(ask(wire::request::GetLastDownloadTime, {})));
    const QJsonObject sync = askStandIn(StandIn::SyncData,
                                        {{"ContactId", user.value("ContactId")}, {"SOBId", user.value("SOBId")},
                                         {"UserId", user.value("UserId")}});
    QVERIFY(ServerReply::isSuccess(sync));
    const QJsonObject snapshot = sync.value(wire::DataKey).toObject();
    QCOMPARE(snapshot.value("NoCodeProduct").toObject().value("ProductId").toString(),
             QStringLiteral("00000000-0000-0000-0000-000000000000"));
    QCOMPARE(snapshot.value("Settings").toObject().size(), 12);
    QCOMPARE(snapshot.value("SettingIds").toObject().value(wire::OpenKeyboardSetting), user.value("OpenKeyboardId"));
    QCOMPARE(snapshot.value("ScaleConfig").toObject().value("ScaleNO").toString(), QStringLiteral("20"));
    QVERIFY(snapshot.value("ProductCount").toInt() > 10);

    const QJsonObject last = ask(wire::request::GetLastDownloadTime, {});
    QVERIFY(ServerReply::isSuccess(last));
    const QString lastText = last.value(wire::DataKey).toString();
    QVERIFY(QDateTime::fromString(lastText, "yyyy-MM-dd HH:mm:ss").isValid());
    QCOMPARE(lastText, snapshot.value("DownloadTime").toString());

    // Later than anything this test wrote, unless the case changes data after it.
    QString sent = since == "@last" ? QDateTime::currentDateTime().addSecs(2).toString("yyyy-MM-dd HH:mm:ss")
                                    : since;
    if (changeAfterSync) {
        FilePeek peek(m_office->office().databasePath());
        QVERIFY(peek.exec("UPDATE account_set SET data_changed_at = ?",
                          {QDateTime::currentDateTime().addSecs(5).toString("yyyy-MM-dd HH:mm:ss.zzz")}));
    }
    if (reset) {
        FilePeek peek(m_office->office().databasePath());
        QVERIFY(peek.exec("UPDATE account_set SET reset_at = ?, sob_version = sob_version + 1",
                          {QDateTime::currentDateTime().addSecs(5).toString("yyyy-MM-dd HH:mm:ss.zzz")}));
    }
    const QJsonObject check = askStandIn(StandIn::CheckUpdate,
                                         {{"SOBId", sobId.isEmpty() ? user.value("SOBId").toString() : sobId},
                                          {"LastDownloadTime", sent}, {"UserId", user.value("UserId")}});
    QCOMPARE(check.value(wire::SuccessKey), QJsonValue(success));
    QCOMPARE(check.value(wire::MessageKey).toString(), message);

    // A sync for a store the user does not belong to is refused.
    QVERIFY(!ServerReply::isSuccess(askStandIn(StandIn::SyncData,
                                               {{"ContactId", contactOf(1)}, {"SOBId", sobOf(1)},
                                               {"UserId", user.value("UserId")}})));
}

void TestBackOffice::clearDbAsksForANewSync()
{
    const QJsonObject user = logIn("store001", "888888", 1).value(wire::DataKey).toObject();
    QVERIFY(ServerReply::isSuccess(askStandIn(StandIn::SyncData,
                                              {{"ContactId", user.value("ContactId")}, {"SOBId", user.value("SOBId")},
                                               {"UserId", user.value("UserId")}})));
    const QString last = ask(wire::request::GetLastDownloadTime, {}).value(wire::DataKey).toString();
    QVERIFY(!last.isEmpty());

    ask(wire::request::ClearDB, {});
    // Nothing of the store is lost, but the counter's copy counts as gone.
    QVERIFY(ServerReply::isSuccess(logIn("1001", "583027", 2, contactOf(0), "store001")));
    QCOMPARE(lookUp("6901234567892", contactOf(0)).value(wire::DataKey).toArray().size(), 1);
    QVERIFY(!ServerReply::isSuccess(ask(wire::request::GetLastDownloadTime, {})));
    const QJsonObject check = askStandIn(StandIn::CheckUpdate,
                                         {{"SOBId", user.value("SOBId")}, {"LastDownloadTime", last},
                                          {"UserId", user.value("UserId")}});
    QVERIFY(ServerReply::isSuccess(check));
}

void TestBackOffice::shiftStaysOpenAcrossRestarts()
{
    const QJsonObject user = logIn("1001", "583027", 2, contactOf(0), "store001").value(wire::DataKey).toObject();
    const QJsonObject params{{"UserId", user.value("UserId")}, {"DeviceId", user.value("DeviceId")},
                             {"ContactId", user.value("ContactId")}, {"SOBId", user.value("SOBId")}, {"Type", 2}};
    const QJsonObject first = ask(wire::request::StartUserShiftInfo, params);
    QVERIFY(ServerReply::isSuccess(first));
    m_office.reset();
    m_office.reset(new EmbeddedOffice(m_home->path()));
    const QJsonObject again = ask(wire::request::StartUserShiftInfo, params);
    QCOMPARE(again.value(wire::DataKey), first.value(wire::DataKey));

    QJsonObject foreign = params;
    foreign.insert("ContactId", contactOf(1));
    QVERIFY(!ServerReply::isSuccess(ask(wire::request::StartUserShiftInfo, foreign)));
}

void TestBackOffice::twoThreadsAtOnce()
{
    // A print thread asks for templates while the GUI thread scans and saves settings.
    const QString contactId = contactOf(0);
    const QString userId = merchant(0).value("Employees").toArray().at(0).toObject().value("UserId").toString();
    std::atomic<int> workerFailures{0};
    std::atomic<int> workerDone{0};
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < 300; ++i) {
            const QJsonObject reply = ask(wire::request::GetPrintTemplate,
                                          {{"ContactId", contactId}, {"UserId", userId}, {"BusiType", 1},
                                           {"WidthType", 1}});
            const QJsonArray rows = lookUp("6904567890125", contactId).value(wire::DataKey).toArray();
            const bool logged = ServerReply::isSuccess(
                askStandIn(StandIn::InsertLogo, {{"Type", "1"}, {"Action", "worker"}, {"ContactId", contactId}}));
            if (!ServerReply::isBoolSuccess(reply) || rows.size() != 1 || !logged)
                ++workerFailures;
            ++workerDone;
        }
    });
    worker->start();
    int failures = 0;
    for (int i = 0; i < 300; ++i) {
        const QJsonArray rows = lookUp("6901234567809", contactId).value(wire::DataKey).toArray();
        if (rows.size() != 1 || rows.first().toObject().value("UnitRatio").toDouble() != 12.0)
            ++failures;
        const QJsonObject saved = ask(wire::request::SavePrintSetting,
                                      {{"PrintName", QString::number(i)}, {"ContactId", contactId},
                                       {"UserId", userId}, {"ClientType", "1"}});
        if (!ServerReply::isSuccess(saved))
            ++failures;
    }
    QVERIFY(worker->wait(60000));
    delete worker;
    QCOMPARE(failures, 0);
    QCOMPARE(workerFailures.load(), 0);
    QCOMPARE(workerDone.load(), 300);
    FilePeek peek(m_office->office().databasePath());
    QCOMPARE(peek.value("SELECT count(*) FROM operation_log WHERE action = 'worker'").toInt(), 300);
    QCOMPARE(peek.value("SELECT print_name FROM print_setting WHERE user_id = ?", {userId}).toString(),
             QStringLiteral("299"));
}

void TestBackOffice::endedThreadsLeaveNoConnection()
{
    auto officeConnections = [] {
        int n = 0;
        for (const QString &name : QSqlDatabase::connectionNames())
            n += name.startsWith(QLatin1String("backoffice-")) ? 1 : 0;
        return n;
    };
    QVERIFY(ServerReply::isSuccess(logIn("store001", "888888", 1)));
    const int before = officeConnections();
    // One thread object run once per job, like a window's print thread.
    struct Job : QThread
    {
        int answered = 0;
        void run() override
        {
            answered += lookUp("6901234567892", contactOf(0)).value(wire::DataKey).toArray().size();
        }
    } job;
    for (int run = 0; run < 5; ++run) {
        job.start();
        QVERIFY(job.wait(10000));
        QCOMPARE(officeConnections(), before);
    }
    QCOMPARE(job.answered, 5);

    // A thread the program did not start through Qt.
    int plainAnswered = 0;
    std::thread plain([&] {
        plainAnswered = lookUp("6901234567892", contactOf(0)).value(wire::DataKey).toArray().size();
    });
    plain.join();
    QCOMPARE(plainAnswered, 1);
    QCOMPARE(officeConnections(), before);
}

void TestBackOffice::closeReleasesTheFile()
{
    if (TestBooks::onPostgres())
        QSKIP("the books are no file of their own on PostgreSQL");
    const QString path = m_office->office().databasePath();
    QVERIFY(ServerReply::isSuccess(logIn("store001", "888888", 1)));
    m_office->office().close();
    // The last connection gone, the file stands alone (no write-ahead log left beside it).
    QVERIFY(!QFile::exists(path + "-wal"));
    QVERIFY(QFile::copy(path, path + ".copy"));
    // The next request opens it again.
    QCOMPARE(lookUp("6901234567892", contactOf(0)).value(wire::DataKey).toArray().size(), 1);
}

QTEST_MAIN(TestBackOffice)
#include "tst_backoffice.moc"
