// The embedded back office's answers to the product query window and to hanging a bill up:
// the class tree of the counter's store, a class's path, the paged goods list with its
// switch, the flags of one unit, the discount flag, and the parked bill kept whole and
// handed back with its lines rebuilt.
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "Wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

const QString Store = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01");
const QString Branch = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a02");
const QString Cashier = QStringLiteral("a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c01");
const QString Admin = QStringLiteral("a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c00");
const QString Device = QStringLiteral("d7a9e2b4-3c1f-4e6d-8a0b-5f2c9e1d3b01");
const QString Member = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01");

QJsonObject ask(const wire::KnownRequest &request, const QString &params)
{
    return StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        QLatin1String(request.service), QLatin1String(request.method), params, QLatin1String(request.route)));
}

QJsonObject ask(const wire::KnownRequest &request, const QJsonObject &params)
{
    return ask(request, StringUtil::QJsonToQString(params));
}

bool ok(const QJsonObject &reply)
{
    return ServerReply::isSuccess(reply);
}

QJsonArray list(const QJsonObject &params)
{
    QJsonObject full{{"SearchKey", ""}, {"ClassId", ""}, {"Page", 1}, {"ContactId", Store}, {"rp", 12},
                     {"ProductState", "0"}};
    for (auto it = params.begin(); it != params.end(); ++it)
        full.insert(it.key(), it.value());
    const QJsonObject reply = ask(wire::request::QueryProductList, full);
    return ok(reply) ? reply.value(wire::DataKey).toArray() : QJsonArray{QJsonValue("failed")};
}

QStringList names(const QJsonArray &page)
{
    QStringList out;
    for (int i = 0; i + 1 < page.size(); ++i)
        out << page.at(i).toObject().value("ProductName").toString();
    return out;
}

int countOf(const QJsonArray &page)
{
    return page.last().toObject().value("Count").toInt(-1);
}

QJsonObject productNamed(const QString &name)
{
    const QJsonArray page = list({{"SearchKey", name}, {"ProductState", "1"}});
    for (const QJsonValue &v : page)
        if (v.toObject().value("ProductName") == QJsonValue(name))
            return v.toObject();
    return QJsonObject();
}

QJsonObject findNode(const QJsonArray &nodes, const QString &name)
{
    for (const QJsonValue &v : nodes)
        if (v.toObject().value("ClassName") == QJsonValue(name))
            return v.toObject();
    return QJsonObject();
}

QJsonObject hungBill(const QJsonObject &cola, const QString &user = Cashier, const QString &device = Device)
{
    QJsonObject line{{"ProductId", cola.value("ProductId")}, {"UnitId", cola.value("UnitId1")},
                     {"UnitName1", "箱"}, {"ProductName", "可乐 550ml"}, {"BarCode", "6901234567809"},
                     {"SalePrice", 33}, {"SaleCount", 2}, {"DiscountPrice", 26.4}, {"DiscountRate", 80},
                     {"SaleAmt", 52.8}, {"SaleRemark", "【有改动】"}, {"FavType", "2"}, {"PointRule", 10},
                     {"AfterPrice", 26.4}, {"AfterAmt", 52.8}, {"DiscountAmt", 13.2}};
    return QJsonObject{{"Type", 2}, {"ContactId", Store}, {"SOBId", "c41e6f0a-2d7b-4a8c-b3e5-9f1a0d2c6e01"},
                       {"ClientId", Member}, {"ClientName", "张敏"}, {"FavAmt", "5.00"}, {"DiscountAmt", 47.8},
                       {"OtherFee", 0}, {"SaleRemark", ""}, {"CreateUserId", user}, {"RavAmt", 5}, {"SaleAmt", 52.8},
                       {"TotalPoints", 4}, {"DeviceId", device}, {"UserId", user}, {"ProductList", QJsonArray{line}},
                       {"EffectActivityIdList", ""}, {"DisAmt", 18.2}};
}

} // namespace

class TestBackOfficeQuery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void classTreeOfTheCounterStore();
    void classLocation();
    void goodsPages();
    void goodsByClassAndKey();
    void unitFlags();
    void discountFlag();
    void hangUpKeepsOneBillPerCashierAndCounter();
    void hangUpDetail();
    void hangUpRefusals();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOfficeQuery::initTestCase()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestBackOfficeQuery::cleanupTestCase()
{
    m_office.reset();
    m_home.reset();
}

void TestBackOfficeQuery::classTreeOfTheCounterStore()
{
    // Before any login the counter works for no store: an empty tree.
    QJsonObject reply = ask(wire::request::QueryProductClassList, QString());
    QVERIFY(ok(reply));
    QCOMPARE(reply.value(wire::DataKey).toArray().size(), 0);

    const QJsonObject login = ask(wire::requestOf(StandIn::Login),
                                  QJsonObject{{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", "1"}});
    QVERIFY(ok(login));
    reply = ask(wire::request::QueryProductClassList, QString());
    const QJsonArray top = reply.value(wire::DataKey).toArray();
    QStringList topNames;
    for (const QJsonValue &v : top)
        topNames << v.toObject().value("ClassName").toString();
    QCOMPARE(topNames, (QStringList{"饮料", "休闲零食", "日用百货", "生鲜称重"}));
    const QJsonObject colas =
        findNode(findNode(findNode(top, "饮料").value("List").toArray(), "碳酸饮料").value("List").toArray(), "可乐");
    QVERIFY(colas.value("ClassId").isString() && !colas.value("ClassId").toString().isEmpty());
    QVERIFY(colas.value("List").toArray().isEmpty());
}

void TestBackOfficeQuery::classLocation()
{
    const QJsonArray top = ask(wire::request::QueryProductClassList, QString())
                               .value(wire::DataKey)
                               .toArray();
    const QJsonObject soda = findNode(findNode(top, "饮料").value("List").toArray(), "碳酸饮料");
    const QString colas = findNode(soda.value("List").toArray(), "可乐").value("ClassId").toString();
    QJsonObject reply = ask(wire::request::GetClassLocation, QJsonObject{{"ClassId", colas}});
    QVERIFY(ok(reply));
    QCOMPARE(reply.value(wire::DataKey).toObject().value("LocationName").toString(), QStringLiteral("饮料 > 碳酸饮料 > 可乐"));
    reply = ask(wire::request::GetClassLocation, QJsonObject{{"ClassId", "no-such-class"}});
    QVERIFY(!ok(reply));
}

void TestBackOfficeQuery::goodsPages()
{
    const QJsonArray first = list({});
    QCOMPARE(first.size(), 13);
    QCOMPARE(countOf(first), 16);
    const QJsonArray second = list({{"Page", 2}});
    QCOMPARE(second.size(), 5);
    QCOMPARE(countOf(second), 16);
    QVERIFY(!names(first).contains("无码收银") && !names(second).contains("无码收银"));
    QVERIFY(!names(first).contains("香皂 旧包装") && !names(second).contains("香皂 旧包装"));

    // The switch at "1" lists the disabled goods as well.
    const QJsonArray all = list({{"ProductState", "1"}, {"rp", 50}});
    QCOMPARE(countOf(all), 18);
    const QJsonObject soap = productNamed("香皂 旧包装");
    QCOMPARE(soap.value("ProductState"), QJsonValue("0"));

    const QJsonObject cola = productNamed("可乐 550ml");
    QCOMPARE(cola.value("ProductState"), QJsonValue("1"));
    QCOMPARE(cola.value("BarCode"), QJsonValue("6901234567892"));
    QCOMPARE(cola.value("UnitName"), QJsonValue("瓶"));
    QCOMPARE(cola.value("UnitName1"), QJsonValue("箱"));
    QCOMPARE(cola.value("UnitRatio"), QJsonValue(12));
    QCOMPARE(cola.value("CurStoreCount"), QJsonValue(240));
    QCOMPARE(cola.value("ProductSalePrice"), QJsonValue("3.00"));
    QCOMPARE(cola.value("IsAllowDiscount"), QJsonValue("√"));
    QCOMPARE(cola.value("IsAllowPoints"), QJsonValue("√"));
    QVERIFY(!cola.value("UnitId1").toString().isEmpty());
    const QJsonObject gum = productNamed("口香糖 薄荷味");
    QCOMPARE(gum.value("IsAllowDiscount"), QJsonValue(""));
    QCOMPARE(gum.value("IsAllowPoints"), QJsonValue(""));
    QCOMPARE(gum.value("UnitName1"), QJsonValue(""));
    QCOMPARE(gum.value("UnitId1"), QJsonValue(""));

    // Another store lists its own goods only.
    QCOMPARE(countOf(list({{"ContactId", Branch}})), 16);
    QVERIFY(!ok(ask(wire::request::QueryProductList, QJsonObject{{"ContactId", "nobody"}})));
}

void TestBackOfficeQuery::goodsByClassAndKey()
{
    const QJsonArray top = ask(wire::request::QueryProductClassList, QString())
                               .value(wire::DataKey)
                               .toArray();
    const QString drinks = findNode(top, "饮料").value("ClassId").toString();
    QCOMPARE(names(list({{"ClassId", drinks}})), (QStringList{"可乐 550ml", "矿泉水 550ml", "冰红茶 500ml", "纯牛奶 250ml"}));
    QCOMPARE(names(list({{"ClassId", drinks}, {"ProductState", "1"}})).size(), 5);
    QCOMPARE(names(list({{"ClassId", drinks}, {"SearchKey", "水"}})), QStringList{"矿泉水 550ml"});
    QCOMPARE(names(list({{"SearchKey", "6901234567809"}})), QStringList{"可乐 550ml"});   // the box's barcode
    QCOMPARE(names(list({{"SearchKey", "  苏打  "}})), QStringList{"苏打饼干 400g"});
    QCOMPARE(countOf(list({{"SearchKey", "%"}})), 0);
    QCOMPARE(countOf(list({{"SearchKey", "_"}})), 0);
}

void TestBackOfficeQuery::unitFlags()
{
    const QJsonObject cola = productNamed("可乐 550ml");
    auto flags = [&](const QJsonObject &product, const char *unitKey) {
        return ask(wire::request::QueryProductCanPointAndDiscount,
                   QJsonObject{{"ContactId", Store}, {"ProductId", product.value("ProductId")},
                               {"UnitId", product.value(QLatin1String(unitKey))}});
    };
    QJsonObject reply = flags(cola, "UnitId1");
    QVERIFY(ok(reply));
    const QJsonObject box = reply.value(wire::DataKey).toObject();
    QCOMPARE(box.value("BarCode"), QJsonValue("6901234567809"));
    QCOMPARE(box.value("ProductState"), QJsonValue(1));
    QCOMPARE(box.value("ProductSalePrice"), QJsonValue(33));
    QCOMPARE(box.value("IsAllowDiscount"), QJsonValue(true));
    QCOMPARE(box.value("IsAllowPoint"), QJsonValue(true));
    QVERIFY(!box.contains("IsAllowPoints"));

    reply = flags(productNamed("口香糖 薄荷味"), "UnitId");
    QCOMPARE(reply.value(wire::DataKey).toObject().value("IsAllowDiscount"), QJsonValue(false));
    QCOMPARE(reply.value(wire::DataKey).toObject().value("IsAllowPoint"), QJsonValue(false));
    reply = flags(productNamed("橙汁 1L 旧款"), "UnitId1");
    QCOMPARE(reply.value(wire::DataKey).toObject().value("ProductState"), QJsonValue(0));
    QCOMPARE(reply.value(wire::DataKey).toObject().value("ProductSalePrice"), QJsonValue(50));
    QVERIFY(!ok(ask(wire::request::QueryProductCanPointAndDiscount,
                    QJsonObject{{"ContactId", Branch}, {"ProductId", cola.value("ProductId")},
                                {"UnitId", cola.value("UnitId1")}})));
}

void TestBackOfficeQuery::discountFlag()
{
    auto allowed = [](const QJsonObject &product) {
        return ask(wire::request::QueryProductDiscount,
                   QJsonObject{{"ProductId", product.value("ProductId")}, {"ClientId", ""}, {"ContactId", Store},
                               {"BarCode", product.value("BarCode")}});
    };
    QJsonObject reply = allowed(productNamed("可乐 550ml"));
    QVERIFY(ok(reply));
    QCOMPARE(reply.value(wire::DataKey).toObject().value("IsAllowDiscount"), QJsonValue(true));
    QCOMPARE(allowed(productNamed("口香糖 薄荷味")).value(wire::DataKey).toObject().value("IsAllowDiscount"), QJsonValue(false));
    QVERIFY(!ok(allowed(QJsonObject{{"ProductId", "gone"}})));
    reply = ask(wire::request::QueryProductCanPointMain,
                QJsonObject{{"ProductId", productNamed("口香糖 薄荷味").value("ProductId")},
                            {"UnitId", productNamed("口香糖 薄荷味").value("UnitId")}, {"ContactId", Store}});
    QVERIFY(ok(reply));
    QCOMPARE(reply.value(wire::DataKey), QJsonValue(false));
}

void TestBackOfficeQuery::hangUpKeepsOneBillPerCashierAndCounter()
{
    const QJsonObject cola = productNamed("可乐 550ml");
    const QJsonObject bill = hungBill(cola);
    QJsonObject reply = ask(wire::request::AddSaleHangUp, bill);
    QVERIFY(ok(reply));
    const QString first = reply.value(wire::DataKey).toString();
    QVERIFY(!first.isEmpty());

    FilePeek peek(m_office->office().databasePath());
    const QJsonObject stored = QJsonDocument::fromJson(
        peek.value("SELECT bill_json FROM hang_bill WHERE hang_id = ?", {first}).toString().toUtf8()).object();
    QCOMPARE(stored, bill);

    // Another cashier parks his own; the same cashier's next bill replaces his first.
    const QString other = ask(wire::request::AddSaleHangUp, hungBill(cola, Admin))
                              .value(wire::DataKey).toString();
    reply = ask(wire::request::AddSaleHangUp, bill);
    const QString second = reply.value(wire::DataKey).toString();
    QVERIFY(ok(reply) && second != first);
    QVERIFY(!ok(ask(wire::request::QuerySaleHangUpDetail, QJsonObject{{"SaleId", first}, {"ContactId", Store}})));
    QVERIFY(ok(ask(wire::request::QuerySaleHangUpDetail, QJsonObject{{"SaleId", second}, {"ContactId", Store}})));
    QVERIFY(ok(ask(wire::request::QuerySaleHangUpDetail, QJsonObject{{"SaleId", other}, {"ContactId", Store}})));
    QCOMPARE(peek.value("SELECT COUNT(*) FROM hang_bill").toInt(), 2);
}

void TestBackOfficeQuery::hangUpDetail()
{
    const QJsonObject cola = productNamed("可乐 550ml");
    const QString id = ask(wire::request::AddSaleHangUp, hungBill(cola)).value(wire::DataKey).toString();
    const QJsonObject reply = ask(wire::request::QuerySaleHangUpDetail, QJsonObject{{"SaleId", id}, {"ContactId", Store}});
    QVERIFY(ok(reply));
    const QJsonObject data = reply.value(wire::DataKey).toObject();
    QCOMPARE(data.value("ClientId"), QJsonValue(Member));
    QCOMPARE(data.value("FavAmt"), QJsonValue(5));
    QCOMPARE(data.value("DiscountRate"), QJsonValue(100));
    QCOMPARE(data.value("TotalPoints"), QJsonValue(4));
    const QJsonArray lines = data.value("SaleDetails").toArray();
    QCOMPARE(lines.size(), 1);
    const QJsonObject line = lines.first().toObject();
    QCOMPARE(line.value("SaleCount"), QJsonValue(2));
    QCOMPARE(line.value("SalePrice"), QJsonValue(33));
    QCOMPARE(line.value("SaleRemark"), QJsonValue("【有改动】"));
    QCOMPARE(line.value("DiscountRate"), QJsonValue(80));
    QCOMPARE(line.value("AfterDicountPrice"), QJsonValue(26.4));
    QCOMPARE(line.value("FavType"), QJsonValue(2));
    QCOMPARE(line.value("ProductId"), cola.value("ProductId"));
    QCOMPARE(line.value("UnitId"), cola.value("UnitId1"));
    QCOMPARE(line.value("BarCode"), QJsonValue("6901234567809"));
    QCOMPARE(line.value("UnitName"), QJsonValue("箱"));
    QCOMPARE(line.value("MainUnitName"), QJsonValue("瓶"));
    QCOMPARE(line.value("UnitRatio"), QJsonValue(12));
    QCOMPARE(line.value("CurStoreCount"), QJsonValue(240));
    QVERIFY(line.value("ActivityIsEffect").isDouble());
    QVERIFY(line.value("isBindCoupon").isBool());

    // A rate bill comes back with its rate.
    QJsonObject rateBill = hungBill(cola);
    rateBill.remove("FavAmt");
    rateBill.insert("DiscountRate", 95);
    const QString rateId = ask(wire::request::AddSaleHangUp, rateBill).value(wire::DataKey).toString();
    const QJsonObject rate = ask(wire::request::QuerySaleHangUpDetail, QJsonObject{{"SaleId", rateId}, {"ContactId", Store}})
                                 .value(wire::DataKey)
                                 .toObject();
    QCOMPARE(rate.value("FavAmt"), QJsonValue(0));
    QCOMPARE(rate.value("DiscountRate"), QJsonValue(95));
    // Another store never sees it.
    QVERIFY(!ok(ask(wire::request::QuerySaleHangUpDetail, QJsonObject{{"SaleId", rateId}, {"ContactId", Branch}})));
}

void TestBackOfficeQuery::hangUpRefusals()
{
    const QJsonObject cola = productNamed("可乐 550ml");
    QJsonObject empty = hungBill(cola);
    empty.insert("ProductList", QJsonArray());
    QVERIFY(!ok(ask(wire::request::AddSaleHangUp, empty)));
    QVERIFY(!ok(ask(wire::request::AddSaleHangUp, hungBill(cola, "nobody"))));
    QVERIFY(!ok(ask(wire::request::AddSaleHangUp, hungBill(cola, Cashier, "no-device"))));
    QJsonObject elsewhere = hungBill(cola);
    elsewhere.insert("ContactId", Branch);
    QVERIFY(!ok(ask(wire::request::AddSaleHangUp, elsewhere)));
}

QTEST_MAIN(TestBackOfficeQuery)
#include "tst_backoffice_query.moc"
