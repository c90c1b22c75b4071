// Two tills on one back-office server, each selling from its catalogue copy: a scan asks the
// office nothing; a price changed at the office between two scans of the same goods is used by
// both tills within seconds (the keeper fetches the change only); and with the server killed,
// the goods still scan and a member is named from the copy while what needs the office says
// it was not reached.
#include "BoDatabase.h"
#include "BoMoney.h"
#include "CatalogueChannel.h"
#include "OfficeLink.h"
#include "ServerProcess.h"
#include "TestBooks.h"
#include "TillCatalogue.h"
#include "Wire.h"

#include <QAtomicInteger>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString Store = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01");
const QString Water = QStringLiteral("6902345678903");

QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// One till: its link to the server with its own login, its copy, the keeper, the channel.
struct Till
{
    std::unique_ptr<OfficeLink> link;
    std::shared_ptr<TillCatalogue> copy = std::make_shared<TillCatalogue>();
    std::unique_ptr<CatalogueKeeper> keeper;
    MainControl::Channel channel;
    QAtomicInteger<int> officeRequests = 0;

    Till(const QString &url, const QString &deviceKey, const QString &file)
    {
        link.reset(new OfficeLink(OfficeLink::Settings{url, QString(), 3000, false}));
        const QJsonObject login = QJsonDocument::fromJson(
            link->post(StandIn::Service, StandIn::Login.method,
                       text({{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1}, {"ContactId", ""},
                             {"BossLoginName", ""}, {wire::DeviceKeyKey, deviceKey}}),
                       StandIn::Login.route).toUtf8()).object();
        QVERIFY(!wire::tokenOf(login).isEmpty());
        OfficeLink *office = link.get();
        const TillCatalogue::Post post = [this, office](const QString &s, const QString &m, const QString &p, const QString &r) {
            ++officeRequests;
            return office->post(s, m, p, r);
        };
        copy->setFile(file);
        QVERIFY(copy->download(post, Store).done);
        channel = catalogueChannel(copy, post);
        keeper.reset(new CatalogueKeeper(copy, post, 500));
    }

    // A request through the channel, as the wire names it.
    template <typename Request>
    QString ask(const Request &request, const QJsonObject &params)
    {
        const wire::KnownRequest known = wire::requestOf(request);
        return channel(known.service, known.method, text(params), known.route);
    }

    QString scan(const QString &code)
    {
        return ask(wire::request::QueryProductByBarCode,
                   {{"BarCode", code}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", Store}});
    }

    double price(const QString &code)
    {
        return QJsonDocument::fromJson(scan(code).toUtf8())
            .object()
            .value(wire::DataKey)
            .toArray()
            .first()
            .toObject()
            .value("ProductSalePrice")
            .toDouble(-1);
    }
};

} // namespace

class CatalogueFreshTest : public QObject
{
    Q_OBJECT

private slots:
    void aPriceChangedBetweenTwoScansReachesBothTills()
    {
        QTemporaryDir dir;
        QString why;
        const QString books = ServerProcess::demoBooks(dir.path(), "books", &why);
        if (books.isEmpty())
            QSKIP(qPrintable(why));
        ServerProcess server(ServerProcess::servingArguments(books, dir.filePath("office"))
                                 << "--listen" << "127.0.0.1:0",
                             dir.filePath("server.log"));
        QVERIFY2(server.waitListening(), qPrintable(server.log()));

        Till first(server.url(), "fresh-till-1", dir.filePath("till1.db"));
        Till second(server.url(), "fresh-till-2", dir.filePath("till2.db"));
        const double before = first.price(Water);
        QVERIFY(before > 0);
        QCOMPARE(second.price(Water), before);

        // A scan asks the office nothing.
        const int asked = first.officeRequests;
        for (int i = 0; i < 20; ++i)
            first.scan(Water);
        QCOMPARE(int(first.officeRequests), asked);

        const double after = before + 1.25;
        {
            bo::Connection office(QStringLiteral("fresh-office"), books);
            office.begin();
            office.exec("UPDATE product_unit SET sale_price_cents = ? WHERE contact_id = ? AND bar_code = ?",
                        {bo::cents(after), Store, Water});
            office.commit();
        }
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(first.price(Water), after, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(second.price(Water), after, 10000 - int(clock.elapsed()));

        // While the office answers, a member is its own: the look-up asks it.
        const int asking = first.officeRequests;
        const QJsonObject findHer{{"ContactId", Store}, {"ClientKey", "8800001"}};
        const QJsonObject live =
            QJsonDocument::fromJson(first.ask(wire::request::GetClientInfoByPhoneOrCode, findHer).toUtf8()).object();
        QCOMPARE(int(first.officeRequests), asking + 1);
        QVERIFY(!live.contains("FromTillCopy"));
        const QJsonObject liveMember = live.value(wire::DataKey).toArray().first().toObject();
        QVERIFY(liveMember.value("PreAmt").toDouble() > 0);

        // The server killed: the goods still scan from the copy, and the member is named from
        // it, at her rate, her stored value and points not known; what books is not reached
        // (empty: nothing answered).
        QVERIFY(server.kill());
        QCOMPARE(first.price(Water), after);
        const QJsonObject offline =
            QJsonDocument::fromJson(first.ask(wire::request::GetClientInfoByPhoneOrCode, findHer).toUtf8()).object();
        QCOMPARE(offline.value("FromTillCopy"), QJsonValue(true));
        const QJsonObject her = offline.value(wire::DataKey).toArray().first().toObject();
        QCOMPARE(her.value("ClientName"), liveMember.value("ClientName"));
        QCOMPARE(her.value("DiscountRate"), liveMember.value("DiscountRate"));
        QCOMPARE(her.value("PreAmt").toDouble(), 0.0);
        QCOMPARE(her.value("TotalPoints").toDouble(), 0.0);
        const QJsonObject points = QJsonDocument::fromJson(
            first.ask(StandIn::ClientPoint, {{"ClientId", her.value("ClientId")}}).toUtf8()).object();
        QCOMPARE(points.value("FromTillCopy"), QJsonValue(true));
        QCOMPARE(first.ask(wire::TopUpDocument, {{"ContactId", Store}, {"ClientId", her.value("ClientId")},
                                                 {wire::TopUpDocument.amountKey, 10}}),
                 QString());
    }
};

QTEST_GUILESS_MAIN(CatalogueFreshTest)
#include "tst_catalogue_fresh.moc"
