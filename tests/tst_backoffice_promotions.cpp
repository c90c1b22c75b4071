// The embedded back office's promotion answers as the selling window reads them: the gift
// activity of a product (a JSON boolean success), the price rule's roles in a gift
// activity, the discount flag of a parked line, and the demo store's activities.
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "MainControl.h"
#include "Sale/PriceRule.h"
#include "Sale/Promotion.h"
#include "Sale/SaleRequests.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "Wire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QtTest>
#include <memory>

namespace {

QString storeOf(int index)
{
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value("Merchants").toArray().at(index).toObject()
        .value("Store").toObject().value("ContactId").toString();
}

QJsonObject post(const wire::KnownRequest &request, const QJsonObject &params)
{
    return StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        QLatin1String(request.service), QLatin1String(request.method), StringUtil::QJsonToQString(params),
        QLatin1String(request.route)));
}

// The look-up row of a barcode in a store (the first unit that carries it).
QJsonObject row(const QString &code, int store = 0)
{
    const QJsonObject reply = post(wire::request::QueryProductByBarCode,
                                   {{"BarCode", code}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", storeOf(store)}});
    return reply.value(wire::DataKey).toArray().at(0).toObject();
}

QJsonObject gift(const QString &code, int store = 0)
{
    const QJsonObject product = row(code, store);
    return post(wire::request::JudgeProductIsGiving,
                {{"ProductId", product.value("ProductId")}, {"UnitId", product.value("UnitId")}});
}

QJsonObject rule(const QString &code, int store = 0)
{
    const QJsonObject product = row(code, store);
    const QJsonObject reply = post(wire::request::QueryProductDiscountNew,
                                   {{"ProductId", product.value("ProductId")}, {"ClientId", ""},
                                    {"ContactId", storeOf(store)}, {"BarCode", code}, {"UnitId", product.value("UnitId")}});
    return reply;
}

bool isGuid(const QString &text)
{
    return !QUuid(text).isNull();
}

} // namespace

class TestBackOfficePromotions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void giftActivityIsABooleanSuccess();
    void giftActivityOfEachKind_data();
    void giftActivityOfEachKind();
    void noGiftActivityFails();
    void ruleRoles_data();
    void ruleRoles();
    void discountFlagOfAParkedLine();
    void oneStoreFoldsTheOtherDoesNot();
    void demoScansThroughTheEngine();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOfficePromotions::initTestCase()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestBackOfficePromotions::cleanupTestCase()
{
    m_office.reset();
    m_home.reset();
}

void TestBackOfficePromotions::giftActivityIsABooleanSuccess()
{
    const QJsonObject reply = gift("6902345678910");
    QCOMPARE(reply.value(wire::SuccessKey), QJsonValue(true));
    // The selling window's reader takes it; the text form would be refused.
    QJsonObject product = row("6902345678910");
    QVERIFY(Promotion::GiftActivity::applyReply(product, reply).contains("ActivityGroup"));
    QJsonObject asText = reply;
    asText.insert(wire::SuccessKey, "true");
    QVERIFY(!Promotion::GiftActivity::applyReply(product, asText).contains("ActivityGroup"));
    // And the rule request's reader takes only the text.
    const QJsonObject ruleReply = rule("6902345678910");
    QCOMPARE(ruleReply.value(wire::SuccessKey), QJsonValue("true"));
    QVERIFY(ServerReply::isSuccess(ruleReply));
    QJsonObject ruleAsBool = ruleReply;
    ruleAsBool.insert(wire::SuccessKey, true);
    QVERIFY(!ServerReply::isSuccess(ruleAsBool));
}

void TestBackOfficePromotions::giftActivityOfEachKind_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("members");
    QTest::addColumn<QString>("entries");   // barcode:count:type, ...
    QTest::addColumn<bool>("coupon");
    QTest::newRow("separate gift, bought product") << "6902345678910" << "6902345678910,6901234567892"
                                                   << "6902345678910:2:1,6901234567892:1:2" << false;
    QTest::newRow("separate gift, the gift") << "6901234567892" << "6902345678910,6901234567892"
                                             << "6902345678910:2:1,6901234567892:1:2" << false;
    QTest::newRow("buy 2 get 1") << "6911000000010" << "6911000000010,6911000000010"
                                 << "6911000000010:2:1,6911000000010:1:2" << false;
    QTest::newRow("coupon-tied") << "6912000000017" << "6912000000017,6912000000017"
                                 << "6912000000017:2:1,6912000000017:1:2" << true;
}

void TestBackOfficePromotions::giftActivityOfEachKind()
{
    QFETCH(QString, code);
    QFETCH(QString, members);
    QFETCH(QString, entries);
    QFETCH(bool, coupon);
    const QJsonObject data = gift(code).value(wire::DataKey).toObject();
    QVERIFY(isGuid(data.value("ActivityId").toString()));
    QCOMPARE(isGuid(data.value("CouponId").toString()), coupon);
    if (!coupon)
        QCOMPARE(data.value("CouponId"), QJsonValue(""));
    const QJsonArray groups = data.value("GiftList").toArray();
    QCOMPARE(groups.size(), 1);
    const QString groupId = groups.at(0).toObject().value("GroupId").toString();
    QCOMPARE(groups.at(0).toObject().value("ProductList").toString(), members);
    QStringList got;
    for (const QJsonValue &value : data.value("ProductList").toObject().value(groupId).toArray()) {
        const QJsonObject entry = value.toObject();
        QVERIFY(entry.value("SaleCount").isDouble());
        QVERIFY(entry.value("ProductType").isDouble());
        got << QStringLiteral("%1:%2:%3").arg(entry.value("BarCode").toString())
                   .arg(entry.value("SaleCount").toDouble()).arg(entry.value("ProductType").toInt());
    }
    QCOMPARE(got.join(','), entries);
}

void TestBackOfficePromotions::noGiftActivityFails()
{
    const QJsonObject reply = gift("6906789012347");
    QCOMPARE(reply.value(wire::SuccessKey), QJsonValue(false));
    QVERIFY(!reply.value(wire::MessageKey).toString().isEmpty());
}

void TestBackOfficePromotions::ruleRoles_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("productType");
    QTest::addColumn<int>("effect");
    QTest::addColumn<bool>("bindCoupon");
    QTest::newRow("must buy") << "6902345678910" << 4 << 2 << 1 << false;
    QTest::newRow("gift only") << "6901234567892" << 4 << 1 << 1 << false;
    QTest::newRow("bought and given") << "6911000000010" << 4 << 2 << 1 << false;
    QTest::newRow("coupon-tied bought and given") << "6912000000017" << 4 << 2 << 0 << true;
    QTest::newRow("coupon-tied discount") << "6905678901236" << 3 << 0 << 0 << true;
    QTest::newRow("reduction per activity, repeating") << "6911000000027" << 5 << 0 << 1 << false;
    QTest::newRow("reduction per activity, once") << "200032100500004904" << 5 << 0 << 1 << false;
}

void TestBackOfficePromotions::ruleRoles()
{
    QFETCH(QString, code);
    QFETCH(int, type);
    QFETCH(int, productType);
    QFETCH(int, effect);
    QFETCH(bool, bindCoupon);
    const QJsonObject data = rule(code).value(wire::DataKey).toObject();
    QCOMPARE(data.value("Type").toInt(), type);
    QCOMPARE(data.value("ProductType").toInt(), productType);
    QCOMPARE(data.value("ActivityIsEffect").toInt(), effect);
    QCOMPARE(data.value("isBindCoupon").toBool(), bindCoupon);
    QVERIFY(isGuid(data.value("ActivityId").toString()));
}

void TestBackOfficePromotions::discountFlagOfAParkedLine()
{
    for (const auto &[code, allowed] : {std::pair<QString, bool>{"6906789012347", false}, {"6905678901236", true}}) {
        const QJsonObject product = row(code);
        const QJsonObject reply = post(wire::request::QueryProductDiscount,
                                       {{"ProductId", product.value("ProductId")}, {"ClientId", ""},
                                        {"ContactId", storeOf(0)}, {"BarCode", code}});
        QVERIFY(ServerReply::isSuccess(reply));
        QCOMPARE(reply.value(wire::DataKey).toObject().value("IsAllowDiscount"), QJsonValue(allowed));
    }
}

void TestBackOfficePromotions::oneStoreFoldsTheOtherDoesNot()
{
    FilePeek peek(m_office->office().databasePath());
    const QString sql = QStringLiteral("SELECT value FROM sys_config WHERE contact_id = ? AND code = 'IsAllowMemberFold'");
    QCOMPARE(peek.value(sql, {storeOf(0)}).toString(), QString("1"));
    QCOMPARE(peek.value(sql, {storeOf(1)}).toString(), QString("0"));
}

// The demo's buy-2-get-1, read by the selling window's own readers, gives a gift line at 3.
void TestBackOfficePromotions::demoScansThroughTheEngine()
{
    Promotion::Cart cart;
    PriceRule::BillFullReduce bill;
    for (int i = 0; i < 3; ++i) {
        if (cart.lineCount() == 1) {
            cart.write(0, Promotion::Col::Count, QString::number(cart.number(0, Promotion::Col::Count) + 1, 'f', 3));
        } else {
            QJsonObject product = row("6911000000010");
            product = PriceRule::apply(product, PriceRule::Context{}, &bill);
            product.insert("Count", 1);
            product = SaleRequests::giftActivity(product, cart.state.giftRecordByBarCode);
            cart.insertLine(product);
        }
        Promotion::recalcActivityPrice(cart);
        Promotion::applyActivities(cart);
    }
    QCOMPARE(cart.lineCount(), 2);
    QCOMPARE(cart.text(0, Promotion::Col::Count), QStringLiteral("2.000"));
    QCOMPARE(cart.text(1, Promotion::Col::Remark), QStringLiteral("【赠品】"));
    QCOMPARE(Promotion::billTotal(cart), 6.4);
}

QTEST_GUILESS_MAIN(TestBackOfficePromotions)
#include "tst_backoffice_promotions.moc"
