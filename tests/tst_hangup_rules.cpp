// What the selling window reads from the hang-up and retrieval replies.
#include "Sale/HangUpRules.h"

#include <QJsonDocument>
#include <QtTest>

class TestHangUpRules : public QObject
{
    Q_OBJECT
private slots:
    void parkedBillId_data();
    void parkedBillId();
    void cartLine();
    void billDiscount_data();
    void billDiscount();
};

void TestHangUpRules::parkedBillId_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("id");
    QTest::newRow("id") << R"({"IsSuccess":"true","Data":"h-1"})" << "h-1";
    QTest::newRow("numeric id") << R"({"IsSuccess":"true","Data":1024})" << "1024";
    QTest::newRow("success without id") << R"({"IsSuccess":"true"})" << "";
    QTest::newRow("success with an empty id") << R"({"IsSuccess":"true","Data":"  "})" << "";
    QTest::newRow("success with an object") << R"({"IsSuccess":"true","Data":{}})" << "";
    QTest::newRow("boolean success") << R"({"IsSuccess":true,"Data":"h-1"})" << "";
    QTest::newRow("failure") << R"({"IsSuccess":"false","Data":"h-1","Message":"挂单失败"})" << "";
}

void TestHangUpRules::parkedBillId()
{
    QFETCH(QString, reply);
    QFETCH(QString, id);
    QCOMPARE(HangUpRules::parkedBillId(QJsonDocument::fromJson(reply.toUtf8()).object()), id);
}

void TestHangUpRules::cartLine()
{
    const QJsonObject detail{{"SaleCount", 2}, {"SalePrice", 33}, {"SaleRemark", "【有改动】"}, {"ProductId", "p"},
                             {"UnitId", "u"}, {"BarCode", "6901234567809"}, {"DiscountRate", 80},
                             {"AfterDicountPrice", 26.4}, {"CanPoint", true}, {"IsAllowDiscount", true}};
    const QJsonObject line = HangUpRules::cartLine(detail, false, false);
    QCOMPARE(line.value("Count"), QJsonValue(2));
    QCOMPARE(line.value("ProductSalePrice"), QJsonValue(33));
    QCOMPARE(line.value("ProductRemark"), QJsonValue("【有改动】"));
    QCOMPARE(line.value("CanPoint"), QJsonValue(false));
    QCOMPARE(line.value("IsAllowDiscount"), QJsonValue(false));
    QCOMPARE(line.value("DiscountRate"), QJsonValue(80));
    QCOMPARE(line.value("BarCode"), QJsonValue("6901234567809"));
    QCOMPARE(line.value("UnitId"), QJsonValue("u"));

    // The no-code product: the reply names its record's unit, the line keeps none.
    QJsonObject noCode = detail;
    noCode.insert("UnitName", "件");
    QCOMPARE(HangUpRules::cartLine(noCode, false, false).value("UnitName"), QJsonValue("件"));
    const QJsonObject noCodeLine = HangUpRules::cartLine(noCode, true, true, true);
    QCOMPARE(noCodeLine.value("UnitName"), QJsonValue(""));
    QCOMPARE(noCodeLine.value("UnitRatio"), QJsonValue(0));
    QCOMPARE(noCodeLine.value("Count"), QJsonValue(2));
    QCOMPARE(noCodeLine.value("CanPoint"), QJsonValue(true));
}

void TestHangUpRules::billDiscount_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("amount 5") << R"({"FavAmt":5,"DiscountRate":100})" << 1 << "5";
    QTest::newRow("amount 1.65") << R"({"FavAmt":1.65})" << 1 << "1.65";
    QTest::newRow("rate 95") << R"({"FavAmt":0,"DiscountRate":95})" << 0 << "95";
    QTest::newRow("rate 87.5") << R"({"DiscountRate":87.5})" << 0 << "87.5";
}

void TestHangUpRules::billDiscount()
{
    QFETCH(QString, data);
    QFETCH(int, mode);
    QFETCH(QString, text);
    const HangUpRules::BillDiscount got =
        HangUpRules::billDiscount(QJsonDocument::fromJson(data.toUtf8()).object());
    QCOMPARE(got.mode, mode);
    QCOMPARE(got.text, text);
}

QTEST_MAIN(TestHangUpRules)
#include "tst_hangup_rules.moc"
