// Label-scale codes: decoding by the store's layout and the filter that keeps the looked-up
// rows of the printed product code.
#include "AppProperty.h"
#include "Sale/ScaleCode.h"
#include "StringUtil.h"
#include "Wire.h"

#include <QJsonArray>
#include <QtTest>

class TestScaleCode : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void layoutFollowsTheStoreSettings();
    void filterKeepsTheProductCodeRows();
    void amountOnlyLabelBuysItsQuantity_data();
    void amountOnlyLabelBuysItsQuantity();
    void filterOfAFailedOrPlainReply();
};

void TestScaleCode::decode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("amountPlaces");
    QTest::addColumn<int>("weightPlaces");
    QTest::addColumn<bool>("isScale");
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("weight");

    const QString layout = QStringLiteral("NNNNNEEEEE");
    QTest::newRow("the store's example") << "200032101234009875" << "20" << layout << 2 << 3
                                         << true << "00321" << 9.87 << 1.234;
    QTest::newRow("one longer") << "2000321012340098751" << "20" << layout << 2 << 3
                                << false << "" << 0.0 << 0.0;
    QTest::newRow("one shorter") << "20003210123400987" << "20" << layout << 2 << 3
                                 << false << "" << 0.0 << 0.0;
    QTest::newRow("wrong prefix") << "210032101234009875" << "20" << layout << 2 << 3
                                  << false << "" << 0.0 << 0.0;
    QTest::newRow("amount only") << "2000321012505" << "20" << "EEEEE" << 2 << 3
                                 << true << "00321" << 12.5 << 0.0;
    QTest::newRow("weight only") << "2000321012505" << "20" << "NNNNN" << 2 << 3
                                 << true << "00321" << 0.0 << 1.25;
    QTest::newRow("decimals = digits") << "2000321012505" << "20" << "EEEEE" << 5 << 3
                                       << true << "00321" << 0.0125 << 0.0;
    QTest::newRow("no decimals") << "200032101234009875" << "20" << layout << 0 << 0
                                 << true << "00321" << 987.0 << 1234.0;
    QTest::newRow("more decimals than digits") << "20003210985" << "20" << "EEE" << 5 << 3
                                               << true << "00321" << 0.00098 << 0.0;
    QTest::newRow("non-digit in the weight") << "2000321012A4009875" << "20" << layout << 2 << 3
                                             << true << "00321" << 9.87 << 0.0;
    QTest::newRow("other letters unread") << "2000321012XX098755" << "20" << "NNNXXEEEEE" << 2 << 3
                                          << true << "00321" << 98.75 << 0.012;
    QTest::newRow("first run only") << "20003211200345" << "20" << "NNEENN" << 0 << 0
                                    << true << "00321" << 0.0 << 12.0;
    QTest::newRow("three-character prefix") << "2010032101234009875" << "201" << layout << 2 << 3
                                            << true << "00321" << 9.87 << 1.234;
    QTest::newRow("prefix compared whole") << "2000032101234009875" << "201" << layout << 2 << 3
                                           << false << "" << 0.0 << 0.0;
    QTest::newRow("empty prefix") << "0032101234009875" << "" << layout << 2 << 3
                                  << false << "" << 0.0 << 0.0;
    QTest::newRow("empty rule code") << "20003215" << "20" << "" << 2 << 3
                                     << false << "" << 0.0 << 0.0;
}

void TestScaleCode::decode()
{
    QFETCH(QString, code);
    QFETCH(QString, prefix);
    QFETCH(QString, rule);
    QFETCH(int, amountPlaces);
    QFETCH(int, weightPlaces);
    QFETCH(bool, isScale);
    QFETCH(QString, productCode);
    QFETCH(double, amount);
    QFETCH(double, weight);

    const QJsonObject decoded = ScaleCode::decode(code, {prefix, rule, amountPlaces, weightPlaces});
    QCOMPARE(decoded.value("isScaleProduct").toBool(), isScale);
    QCOMPARE(decoded.value("ProductCode").toString(), productCode);
    QCOMPARE(decoded.value("ProductAmt").toDouble(), amount);
    QCOMPARE(decoded.value("ProductWeight").toDouble(), weight);
    QCOMPARE(decoded.keys().size(), 4);
}

void TestScaleCode::layoutFollowsTheStoreSettings()
{
    AppProperty::ScaleNO = "20";
    AppProperty::RuleCode = "NNNNNEEEEE";
    AppProperty::AmtPlace = 2;
    AppProperty::CountPlace = 3;
    const ScaleCode::Layout layout = ScaleCode::currentLayout();
    QCOMPARE(layout.prefix, QString("20"));
    QCOMPARE(layout.ruleCode, QString("NNNNNEEEEE"));
    QCOMPARE(layout.amountPlaces, 2);
    QCOMPARE(layout.weightPlaces, 3);
    AppProperty::resetToDefaults();
}

namespace {

QJsonObject row(const QString &barCode, const QString &name, double price)
{
    return QJsonObject{{"BarCode", barCode}, {"ProductName", name}, {"ProductSalePrice", price},
                       {"ProductId", name + "-id"}, {"CurStoreCount", 5}};
}

QString reply(const QJsonArray &rows)
{
    return StringUtil::QJsonToQString(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, rows}, {wire::MessageKey, "ok"}});
}

QJsonObject decoded(const QString &code, double amount, double weight)
{
    return QJsonObject{{"isScaleProduct", true}, {"ProductCode", code}, {"ProductAmt", amount},
                       {"ProductWeight", weight}};
}

} // namespace

void TestScaleCode::filterKeepsTheProductCodeRows()
{
    const QString text = reply({row("6901234567892", "cola", 3), row("00321", "apple", 9.8),
                                row("003211", "other", 1)});
    const QJsonObject out = StringUtil::QStringToQJson(
        ScaleCode::filterReply(text, decoded("00321", 9.87, 1.234), 3));
    QVERIFY(ServerReply::isSuccess(out));
    QCOMPARE(out.value(wire::MessageKey).toString(), QString("ok"));
    const QJsonArray data = out.value(wire::DataKey).toArray();
    QCOMPARE(data.size(), 1);
    const QJsonObject kept = data.at(0).toObject();
    QCOMPARE(kept.value("ProductName").toString(), QString("apple"));
    QCOMPARE(kept.value("isScaleProduct").toBool(), true);
    QCOMPARE(kept.value("ProductWeight").toDouble(), 1.234);
    QCOMPARE(kept.value("ProductPrice").toDouble(), 9.87);
    QCOMPARE(kept.value("CurStoreCount").toDouble(), 5.0);
}

void TestScaleCode::amountOnlyLabelBuysItsQuantity_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("weight");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("places");
    QTest::addColumn<double>("quantity");
    QTest::newRow("weight printed") << 9.8 << 0.5 << 9.8 << 3 << 0.5;
    QTest::newRow("amount only") << 4.9 << 0.0 << 9.8 << 3 << 0.5;
    QTest::newRow("amount only, rounded") << 10.0 << 0.0 << 3.0 << 3 << 3.333;
    QTest::newRow("amount only, two places") << 10.0 << 0.0 << 3.0 << 2 << 3.33;
    QTest::newRow("price 0 stays 0") << 4.9 << 0.0 << 0.0 << 3 << 0.0;
    QTest::newRow("nothing printed") << 0.0 << 0.0 << 9.8 << 3 << 0.0;
}

void TestScaleCode::amountOnlyLabelBuysItsQuantity()
{
    QFETCH(double, amount);
    QFETCH(double, weight);
    QFETCH(double, price);
    QFETCH(int, places);
    QFETCH(double, quantity);
    const QJsonObject out = StringUtil::QStringToQJson(
        ScaleCode::filterReply(reply({row("00321", "apple", price)}), decoded("00321", amount, weight), places));
    const QJsonObject kept = out.value(wire::DataKey).toArray().at(0).toObject();
    QCOMPARE(kept.value("ProductWeight").toDouble(), quantity);
    QCOMPARE(kept.value("ProductPrice").toDouble(), amount);
}

void TestScaleCode::filterOfAFailedOrPlainReply()
{
    // A plain code decodes to no product code: nothing is kept.
    const QJsonObject plain{{"isScaleProduct", false}, {"ProductCode", ""}, {"ProductAmt", 0},
                            {"ProductWeight", 0}};
    QJsonObject out = StringUtil::QStringToQJson(
        ScaleCode::filterReply(reply({row("6901234567892", "cola", 3)}), plain, 3));
    QVERIFY(out.value(wire::DataKey).isArray());
    QCOMPARE(out.value(wire::DataKey).toArray().size(), 0);

    // A failure keeps its envelope and gains an empty array.
    out = StringUtil::QStringToQJson(ScaleCode::filterReply(
        R"({"IsSuccess":"false","Message":"down"})", decoded("00321", 1, 1), 3));
    QCOMPARE(out.value(wire::SuccessKey).toString(), QString("false"));
    QCOMPARE(out.value(wire::MessageKey).toString(), QString("down"));
    QCOMPARE(out.value(wire::DataKey).toArray().size(), 0);
}

QTEST_GUILESS_MAIN(TestScaleCode)
#include "tst_scale_code.moc"
