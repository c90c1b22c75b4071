// The favour a product enters the cart with: the rule table over favour type, guest or
// member, member fold and "IsAllowDiscount", the rule reply as data, and the rule request.
#include "AppProperty.h"
#include "Sale/PriceRule.h"
#include "Sale/SaleRequests.h"
#include "ScriptedBackOffice.h"
#include "StringUtil.h"
#include "Wire.h"

#include <QJsonDocument>
#include <QtTest>

Q_DECLARE_METATYPE(QJsonObject)

class TestPriceRule : public QObject
{
    Q_OBJECT
private slots:
    void ruleTable_data();
    void ruleTable();
    void copiedActivityKeys();
    void wholeBillFullReduction();
    void requestOnlyForQueryType2();
    void ruleReply_data();
    void ruleReply();
    void ruleFiguresMustRead_data();
    void ruleFiguresMustRead();
};

namespace {

const QString Member = QStringLiteral("member-1");

QJsonObject product(double salePrice, const QJsonValue &rule, const QString &remark = QString())
{
    QJsonObject p{{"ProductId", "p1"}, {"BarCode", "6901234567892"}, {"UnitId", "u1"},
                  {"ProductSalePrice", salePrice}, {"ProductRemark", remark}, {"QueryType", 1}};
    if (!rule.isUndefined())
        p.insert("DiscountObj", rule);
    return p;
}

QJsonObject rule(int type, double rate = 100, double price = 0, bool allowDiscount = true)
{
    return QJsonObject{{"Type", type}, {"DiscountRate", rate}, {"ProductPrice", price},
                       {"IsAllowDiscount", allowDiscount}, {"ActivityId", "act-1"}, {"isBindCoupon", false},
                       {"isHaveClientPrice", 0}, {"ClientPrice", 0}, {"ActivityIsEffect", 1},
                       {"ProductType", 1}, {"DisType", 1}, {"FullAmt", 30}, {"DisAmt", 5}, {"IsDouble", 0}};
}

} // namespace

void TestPriceRule::ruleTable_data()
{
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<double>("memberRate");
    QTest::addColumn<int>("fold");
    QTest::addColumn<QVariant>("favType");          // invalid: not written
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("activityRate");
    QTest::addColumn<QVariant>("afterPrice");       // invalid: not written
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("allowDiscount");

    const QVariant none;
    QTest::newRow("0 none") << product(20, rule(0)) << "" << 100.0 << 1 << QVariant(0) << 100.0 << 100.0 << none
                            << "" << true;
    QTest::newRow("2 flags only") << product(20, rule(2, 100, 0, false)) << Member << 90.0 << 1 << QVariant(2)
                                  << 100.0 << 100.0 << none << "" << false;
    QTest::newRow("1 special") << product(20, rule(1, 100, 15)) << "" << 100.0 << 1 << QVariant(1) << 75.0 << 75.0
                               << QVariant(15.0) << "【特价】" << true;
    QTest::newRow("1 special, rate as money text") << product(3, rule(1, 100, 2.5)) << "" << 100.0 << 1
                                                   << QVariant(1) << 83.33 << 83.33 << QVariant(2.5) << "【特价】"
                                                   << true;
    QTest::newRow("1 special, sale price 0") << product(0, rule(1, 100, 15)) << "" << 100.0 << 1 << QVariant(1)
                                             << 100.0 << 100.0 << QVariant(15.0) << "【特价】" << true;
    QTest::newRow("1 special, member never folded") << product(20, rule(1, 100, 15)) << Member << 90.0 << 1
                                                    << QVariant(1) << 75.0 << 75.0 << QVariant(15.0) << "【特价】"
                                                    << true;
    QTest::newRow("3 guest") << product(20, rule(3, 80)) << "" << 100.0 << 1 << QVariant(3) << 80.0 << 80.0 << none
                             << "【限时折扣】" << true;
    QTest::newRow("3 member 90, folded") << product(20, rule(3, 80)) << Member << 90.0 << 1 << QVariant(3) << 72.0
                                         << 80.0 << none << "【会员折扣90.00%】【限时折扣80.00%】" << true;
    QTest::newRow("3 member 100, folded") << product(20, rule(3, 80)) << Member << 100.0 << 1 << QVariant(3) << 80.0
                                          << 80.0 << none << "【限时折扣】" << true;
    QTest::newRow("3 member, fold off") << product(20, rule(3, 80)) << Member << 90.0 << 0 << QVariant(3) << 80.0
                                        << 80.0 << none << "【限时折扣】" << true;
    QTest::newRow("3 member, no further discount") << product(20, rule(3, 80, 0, false)) << Member << 90.0 << 1
                                                   << QVariant(3) << 80.0 << 80.0 << none << "【限时折扣】" << false;
    QTest::newRow("4 gift, member folded") << product(20, rule(4)) << Member << 90.0 << 1 << QVariant(4) << 90.0
                                           << 100.0 << none << "【会员折扣】" << true;
    QTest::newRow("4 gift, guest") << product(20, rule(4)) << "" << 90.0 << 1 << QVariant(4) << 100.0 << 100.0
                                   << none << "" << true;
    QTest::newRow("5 full reduction, member folded") << product(20, rule(5)) << Member << 90.0 << 1 << QVariant(5)
                                                     << 90.0 << 100.0 << none << "【会员折扣】" << true;
    QTest::newRow("5 long own remark, member folded") << product(20, rule(5), "【满减活动】") << Member << 90.0 << 1
                                                      << QVariant(5) << 90.0 << 100.0 << none
                                                      << "【会员折扣90.00%】【限时折扣100.00%】" << true;
    QTest::newRow("6 member price, guest") << product(3, rule(6, 100, 2.8)) << "" << 100.0 << 1 << QVariant(6)
                                           << 100.0 << 100.0 << none << "" << true;
    QTest::newRow("6 member price, member") << product(3, rule(6, 100, 2.8)) << Member << 90.0 << 1 << QVariant(6)
                                            << 93.33 << 93.33 << QVariant(2.8) << "【会员价】" << true;
    QTest::newRow("6 member price, sale price 0") << product(0, rule(6, 100, 2.8)) << Member << 90.0 << 1
                                                  << QVariant(6) << 100.0 << 100.0 << QVariant(2.8) << "【会员价】"
                                                  << true;
    QTest::newRow("7 member discount, never folded") << product(20, rule(7, 88)) << Member << 90.0 << 1
                                                     << QVariant(7) << 88.0 << 88.0 << none << "【会员折扣】" << true;
    QJsonObject ownRate = product(20, rule(8));
    ownRate.insert("DiscountRate", 95);
    QTest::newRow("8 unknown, own rate") << ownRate << Member << 90.0 << 1 << none << 95.0 << 95.0 << none << ""
                                         << false;
    QTest::newRow("8 unknown, no own rate") << product(20, rule(8)) << Member << 90.0 << 1 << none << 100.0
                                            << 100.0 << none << "" << false;
    QTest::newRow("no rule") << product(20, QJsonValue(QJsonValue::Undefined)) << "" << 100.0 << 1 << QVariant(0)
                             << 100.0 << 100.0 << none << "" << false;
    QTest::newRow("rule not an object") << product(20, QJsonValue("x")) << "" << 100.0 << 1 << QVariant(0)
                                        << 100.0 << 100.0 << none << "" << false;
}

void TestPriceRule::ruleTable()
{
    QFETCH(QJsonObject, input);
    QFETCH(QString, clientId);
    QFETCH(double, memberRate);
    QFETCH(int, fold);
    QFETCH(QVariant, favType);
    QFETCH(double, rate);
    QFETCH(double, activityRate);
    QFETCH(QVariant, afterPrice);
    QFETCH(QString, remark);
    QFETCH(bool, allowDiscount);

    PriceRule::Context context{clientId, memberRate, fold, "store"};
    PriceRule::BillFullReduce bill;
    const QJsonObject out = PriceRule::apply(input, context, &bill);

    QCOMPARE(out.contains("FavType"), favType.isValid());
    if (favType.isValid())
        QCOMPARE(out.value("FavType").toInt(), favType.toInt());
    QCOMPARE(out.value("DiscountRate").toDouble(), rate);
    QCOMPARE(out.value("ActivityDiscountRate").toDouble(), activityRate);
    QCOMPARE(out.contains("AfterDicountPrice"), afterPrice.isValid());
    if (afterPrice.isValid())
        QCOMPARE(out.value("AfterDicountPrice").toDouble(), afterPrice.toDouble());
    QCOMPARE(out.value("ProductRemark").toString(), remark);
    QCOMPARE(out.value("IsAllowDiscount").toBool(), allowDiscount);
    QVERIFY(!out.contains("QueryClientIsSuccess"));
}

void TestPriceRule::copiedActivityKeys()
{
    const PriceRule::Context guest{QString(), 100, 1, "store"};
    QJsonObject gift = rule(4);
    gift.insert("ProductType", 2);
    gift.insert("isBindCoupon", true);
    QJsonObject out = PriceRule::apply(product(20, gift), guest, nullptr);
    QCOMPARE(out.value("ActivityId").toString(), QString("act-1"));
    QCOMPARE(out.value("ProductType").toInt(), 2);
    QCOMPARE(out.value("isBindCoupon").toBool(), true);
    QCOMPARE(out.value("ActivityIsEffect").toInt(), 1);
    QCOMPARE(out.value("isMeetActivity").toInt(), 1);
    QVERIFY(!out.contains("FullAmt"));

    out = PriceRule::apply(product(20, rule(5)), guest, nullptr);
    QCOMPARE(out.value("FullAmt").toDouble(), 30.0);
    QCOMPARE(out.value("DisAmt").toDouble(), 5.0);
    QVERIFY(out.value("IsDouble").isDouble());
    QCOMPARE(out.value("isMeetActivity").toInt(), 0);
    QVERIFY(!out.contains("ProductType"));

    // A member price is announced for a guest too, without changing the price.
    QJsonObject memberPrice = rule(6, 100, 2.8);
    out = PriceRule::apply(product(3, memberPrice), guest, nullptr);
    QCOMPARE(out.value("isHaveClientPrice").toInt(), 1);
    QCOMPARE(out.value("ClientPrice").toDouble(), 2.8);

    // Special price and "none" copy no activity keys.
    out = PriceRule::apply(product(20, rule(1, 100, 15)), guest, nullptr);
    QVERIFY(!out.contains("ActivityId"));
    QVERIFY(!out.contains("isMeetActivity"));
}

void TestPriceRule::wholeBillFullReduction()
{
    const PriceRule::Context guest{QString(), 100, 0, "store"};
    PriceRule::BillFullReduce bill;
    QJsonObject wholeBill = rule(5);
    wholeBill.insert("DisType", 2);
    wholeBill.insert("FullAmt", 100);
    wholeBill.insert("DisAmt", 10);
    wholeBill.insert("IsDouble", 3);
    PriceRule::apply(product(20, wholeBill), guest, &bill);
    QCOMPARE(bill.type, 2);
    QCOMPARE(bill.fullAmt, 100.0);
    QCOMPARE(bill.disAmt, 10.0);
    QCOMPARE(bill.isDouble, 1.0);

    // A per-activity reduction changes only the type; the amounts stay.
    PriceRule::apply(product(20, rule(5)), guest, &bill);
    QCOMPARE(bill.type, 1);
    QCOMPARE(bill.fullAmt, 100.0);
    QCOMPARE(bill.disAmt, 10.0);

    // Other favours leave the bill's rule alone.
    PriceRule::apply(product(20, rule(3, 80)), guest, &bill);
    QCOMPARE(bill.type, 1);
}

// The selling window's request: posted only for a picked row of "QueryType" 2, with its keys
// in the order the back office reads them.
void TestPriceRule::requestOnlyForQueryType2()
{
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(wire::request::QueryProductDiscountNew.method, rule(3, 80));
    const PriceRule::Context member{Member, 90, 1, "store-1"};

    // The look-up's own rule: nothing is posted.
    QVERIFY(!PriceRule::needsRequest(product(20, rule(1, 100, 15))));
    PriceRule::Outcome outcome = SaleRequests::priceProduct(product(20, rule(1, 100, 15)), member, nullptr);
    QVERIFY(!outcome.failed);
    QCOMPARE(office.requests().size(), 0);
    QCOMPARE(outcome.product.value("FavType").toInt(), 1);

    QJsonObject picked = product(20, QJsonValue(QJsonValue::Undefined));
    picked.insert("QueryType", 2);
    QVERIFY(PriceRule::needsRequest(picked));
    outcome = SaleRequests::priceProduct(picked, member, nullptr);
    QVERIFY(!outcome.failed);
    QCOMPARE(office.requests().size(), 1);
    const ScriptedBackOffice::Request sent = office.requests().at(0);
    QCOMPARE(sent.service, QString::fromLatin1(wire::request::QueryProductDiscountNew.service));
    QCOMPARE(sent.method, QString::fromLatin1(wire::request::QueryProductDiscountNew.method));
    QCOMPARE(sent.route, QString::fromLatin1(wire::request::QueryProductDiscountNew.route));
    QCOMPARE(sent.params, PriceRule::requestParams(picked, member));
    QCOMPARE(sent.params, QString(R"({"ProductId":"p1","ClientId":"member-1","ContactId":"store-1",)"
                                  R"("BarCode":"6901234567892","UnitId":"u1"})"));
    QCOMPARE(outcome.product.value("DiscountObj").toObject(), rule(3, 80));
    QCOMPARE(outcome.product.value("FavType").toInt(), 3);
    QCOMPARE(outcome.product.value("DiscountRate").toDouble(), 72.0);

    // A refusal reaches the window as a failed outcome, the product dropped.
    office.onText(wire::request::QueryProductDiscountNew.method, wire::failureText(QStringLiteral("无此商品")));
    outcome = SaleRequests::priceProduct(picked, member, nullptr);
    QCOMPARE(office.requests().size(), 2);
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.message, QString("无此商品"));
}

// What the rule reply means, given as the text the back office answered: only the text
// "true" prices the product from its "Data"; anything else drops it with its message.
void TestPriceRule::ruleReply_data()
{
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<bool>("priced");
    QTest::newRow("text true") << R"({"IsSuccess":"true","Data":{"Type":3,"DiscountRate":80,"IsAllowDiscount":true}})" << true;
    QTest::newRow("refused") << R"({"IsSuccess":"false","Message":"无此商品"})" << false;
    QTest::newRow("JSON true") << R"({"IsSuccess":true,"Data":{"Type":1},"Message":"无此商品"})" << false;
    QTest::newRow("not JSON") << "<html>502</html>" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPriceRule::ruleReply()
{
    QFETCH(QString, replyText);
    QFETCH(bool, priced);
    QJsonObject picked = product(20, QJsonValue(QJsonValue::Undefined));
    picked.insert("QueryType", 2);
    PriceRule::BillFullReduce bill;
    const PriceRule::Outcome outcome = PriceRule::fromReply(picked, {Member, 90, 1, "s"}, &bill,
                                                            StringUtil::QStringToQJson(replyText));
    QCOMPARE(outcome.failed, !priced);
    if (priced) {
        QCOMPARE(outcome.product.value("DiscountObj").toObject().value("Type").toInt(), 3);
        QCOMPARE(outcome.product.value("FavType").toInt(), 3);
        QCOMPARE(outcome.product.value("DiscountRate").toDouble(), 72.0);
        QVERIFY(!outcome.product.contains("QueryClientIsSuccess"));
        return;
    }
    QCOMPARE(outcome.product.value("QueryClientIsSuccess").toInt(), 1);
    QVERIFY(!outcome.product.contains("FavType"));
    QVERIFY(!outcome.product.contains("DiscountObj"));
    QCOMPARE(outcome.message, replyText.contains("无此商品") ? QString("无此商品") : QString());
}

// The rule's figures, from the look-up row or from the rule request: text reads as its
// number, anything unreadable refuses the product like a failed request.
void TestPriceRule::ruleFiguresMustRead_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<double>("rate");      // -1: refused
    QTest::newRow("special price as text") << 1 << "ProductPrice" << QJsonValue("15.00") << false << 75.0;
    QTest::newRow("rate as text") << 3 << "DiscountRate" << QJsonValue("80") << false << 72.0;
    QTest::newRow("rate as text, requested") << 3 << "DiscountRate" << QJsonValue("80") << true << 72.0;
    QTest::newRow("special price 1e308") << 1 << "ProductPrice" << QJsonValue(1e308) << false << -1.0;
    QTest::newRow("special price -1") << 1 << "ProductPrice" << QJsonValue(-1) << false << -1.0;
    QTest::newRow("rate NaN") << 3 << "DiscountRate" << QJsonValue("NaN") << false << -1.0;
    QTest::newRow("rate 1e308, requested") << 3 << "DiscountRate" << QJsonValue(1e308) << true << -1.0;
    QTest::newRow("member price a word") << 6 << "ProductPrice" << QJsonValue("abc") << false << -1.0;
    QTest::newRow("full amount NaN") << 5 << "FullAmt" << QJsonValue("NaN") << false << -1.0;
}

void TestPriceRule::ruleFiguresMustRead()
{
    QFETCH(int, type);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, requested);
    QFETCH(double, rate);
    QJsonObject r = rule(type, 100, 15);
    r.insert(key, value);
    QJsonObject asked = product(20, requested ? QJsonValue(QJsonValue::Undefined) : QJsonValue(r));
    PriceRule::BillFullReduce bill;
    const PriceRule::Context context{Member, 90, 1, "store-1"};
    const PriceRule::Outcome outcome =
        requested ? PriceRule::fromReply(asked, context, &bill,
                                         QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, r}})
                  : PriceRule::priced(asked, context, &bill);
    if (rate < 0) {
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.product.value("QueryClientIsSuccess").toInt(), 1);
        QVERIFY(!outcome.product.contains("FavType"));
        QCOMPARE(bill.type, PriceRule::BillFullReduce().type);
        return;
    }
    QVERIFY(!outcome.failed);
    QCOMPARE(outcome.product.value("DiscountRate").toDouble(), rate);
}

QTEST_GUILESS_MAIN(TestPriceRule)
#include "tst_price_rule.moc"
