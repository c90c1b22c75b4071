// The embedded back office's product answers for scanning: codes several products share,
// names searched when no code matches, the price rule of one unit and its points flag.
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "Wire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

QJsonObject ask(const wire::KnownRequest &request, const QJsonObject &params)
{
    return StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        QLatin1String(request.service), QLatin1String(request.method), StringUtil::QJsonToQString(params),
        QLatin1String(request.route)));
}

QString storeOf(int index)
{
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value("Merchants").toArray().at(index).toObject()
        .value("Store").toObject().value("ContactId").toString();
}

QJsonArray lookUpCode(const QString &code, int store = 0)
{
    const QJsonObject reply = ask(wire::request::QueryProductByBarCode,
                                  {{"BarCode", code}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", storeOf(store)}});
    return ServerReply::isSuccess(reply) ? reply.value(wire::DataKey).toArray() : QJsonArray{QJsonValue()};
}

QStringList names(const QJsonArray &rows)
{
    QStringList list;
    for (const QJsonValue &row : rows)
        list << row.toObject().value("ProductName").toString();
    return list;
}

} // namespace

class TestBackOfficeProducts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lookUp_data();
    void lookUp();
    void everyRowCarriesItsRule();
    void priceRuleOfOneUnit_data();
    void priceRuleOfOneUnit();
    void pointsFlagIsABoolean();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOfficeProducts::initTestCase()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestBackOfficeProducts::cleanupTestCase()
{
    m_office.reset();
    m_home.reset();
}

void TestBackOfficeProducts::lookUp_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("a code two products share") << "6910000000013"
                                               << QStringList{"一次性纸杯 大号 50只", "一次性纸杯 小号 50只"};
    QTest::newRow("weighed product by its five characters") << "00321" << QStringList{"红富士苹果"};
    QTest::newRow("a plain code shaped like a scale label") << "200032100500004904" << QStringList{"苹果脆片 100g"};
    QTest::newRow("name contains the text") << "纸杯" << QStringList{"一次性纸杯 大号 50只", "一次性纸杯 小号 50只"};
    QTest::newRow("every unit of a named product") << "可乐" << QStringList{"可乐 550ml", "可乐 550ml"};
    QTest::newRow("percent is literal") << "%" << QStringList{};
    QTest::newRow("underscore is literal") << "_" << QStringList{};
    QTest::newRow("quote is a value") << "纸杯' OR '1'='1" << QStringList{};
    QTest::newRow("no disabled product by name") << "香皂" << QStringList{};
    QTest::newRow("no no-code product by name") << "无码收银" << QStringList{};
}

void TestBackOfficeProducts::lookUp()
{
    QFETCH(QString, code);
    QFETCH(QStringList, found);
    QCOMPARE(names(lookUpCode(code)), found);
}

void TestBackOfficeProducts::everyRowCarriesItsRule()
{
    const QJsonArray rows = lookUpCode("6910000000013");
    QCOMPARE(rows.size(), 2);
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        QVERIFY(row.value("DiscountObj").isObject());
        QVERIFY(row.value("CurStoreCount").isDouble());
        QVERIFY(row.value("CanPoint").isBool());
    }
    QCOMPARE(rows.at(0).toObject().value("CurStoreCount").toDouble(), 0.0);
    QCOMPARE(rows.at(1).toObject().value("CurStoreCount").toDouble(), 30.0);
}

void TestBackOfficeProducts::priceRuleOfOneUnit_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("price");
    QTest::newRow("special price") << "6903456789014" << 1 << 2.5;
    QTest::newRow("member price announced") << "00410" << 6 << 29.9;
    QTest::newRow("time-limited discount") << "6904567890125" << 3 << 0.0;
    QTest::newRow("full reduction") << "00321" << 5 << 0.0;
    QTest::newRow("no favour") << "6906789012347" << 2 << 0.0;
}

void TestBackOfficeProducts::priceRuleOfOneUnit()
{
    QFETCH(QString, code);
    QFETCH(int, type);
    QFETCH(double, price);
    const QJsonObject row = lookUpCode(code).at(0).toObject();
    const QJsonObject reply = ask(wire::request::QueryProductDiscountNew,
                                  {{"ProductId", row.value("ProductId")}, {"ClientId", ""},
                                   {"ContactId", storeOf(0)}, {"BarCode", code}, {"UnitId", row.value("UnitId")}});
    QCOMPARE(reply.value(wire::SuccessKey).toString(), QString("true"));
    const QJsonObject rule = reply.value(wire::DataKey).toObject();
    QCOMPARE(rule.value("Type").toInt(), type);
    QCOMPARE(rule.value("ProductPrice").toDouble(), price);
    // The same rule the look-up row carried.
    QCOMPARE(rule, row.value("DiscountObj").toObject());

    const QJsonObject unknown = ask(wire::request::QueryProductDiscountNew,
                                    {{"ProductId", row.value("ProductId")}, {"ClientId", ""},
                                     {"ContactId", storeOf(0)}, {"BarCode", code}, {"UnitId", "nope"}});
    QCOMPARE(unknown.value(wire::SuccessKey).toString(), QString("false"));
}

void TestBackOfficeProducts::pointsFlagIsABoolean()
{
    const auto canPoint = [](const QString &code) {
        const QJsonObject row = lookUpCode(code).at(0).toObject();
        return ask(wire::request::QueryProductCanPointMain,
                   {{"ProductId", row.value("ProductId")}, {"UnitId", row.value("UnitId")}, {"ContactId", storeOf(0)}});
    };
    QJsonObject reply = canPoint("6901234567892");
    QCOMPARE(reply.value(wire::SuccessKey).toString(), QString("true"));
    QCOMPARE(reply.value(wire::DataKey), QJsonValue(true));
    reply = canPoint("6906789012347");   // chewing gum earns nothing
    QCOMPARE(reply.value(wire::DataKey), QJsonValue(false));
    reply = ask(wire::request::QueryProductCanPointMain,
                {{"ProductId", "x"}, {"UnitId", "y"}, {"ContactId", storeOf(0)}});
    QCOMPARE(reply.value(wire::SuccessKey).toString(), QString("false"));
}

QTEST_GUILESS_MAIN(TestBackOfficeProducts)
#include "tst_backoffice_products.moc"
