// What the selling window reads from the hang-up and retrieval replies: the parked id, the
// cart line of a parked line, the whole-bill discount, and a retrieval reply checked whole
// before anything of the cart changes.
#include "Sale/HangUpRules.h"
#include "Wire.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// A parked line as the back office hands it back; the figure under test replaced.
QJsonObject detailLine(const char *key = nullptr, const QJsonValue &value = QJsonValue())
{
    QJsonObject line{{"ProductId", "p-1"}, {"UnitId", "u-1"}, {"BarCode", "6901234567809"}, {"ProductName", "可乐"},
                     {"SaleCount", 2},     {"SalePrice", 3.5}, {"SaleRemark", ""},     {"DiscountRate", 100},
                     {"AfterDicountPrice", 3.5}, {"UnitRatio", 0}, {"CurStoreCount", 20}};
    if (key)
        line.insert(QLatin1String(key), value);
    return line;
}

QString reply(const QJsonObject &line, const QJsonObject &header = {})
{
    QJsonObject data{{"SaleId", "h-1"}, {"ClientId", ""}, {"FavAmt", 0}, {"DiscountRate", 100},
                     {"TotalPoints", 0}, {"SaleDetails", QJsonArray{detailLine(), line}}};
    for (auto it = header.begin(); it != header.end(); ++it)
        data.insert(it.key(), it.value());
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}}).toJson(QJsonDocument::Compact));
}

} // namespace

class TestHangUpRules : public QObject
{
    Q_OBJECT
private slots:
    void parkedBillId_data();
    void parkedBillId();
    void cartLine();
    void billDiscount_data();
    void billDiscount();
    void readDetail_data();
    void readDetail();
    void tooLargeIsRefusedBeforeItsLines();
    void cartLinesInOrderWithTheirFlags();
    void copyOfPostedBillReadsLikeTheReply();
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

void TestHangUpRules::readDetail_data()
{
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<double>("count");      // of the second line, when usable
    QTest::addColumn<double>("price");
    const int usable = HangUpRules::Detail::Usable;
    const int failed = HangUpRules::Detail::Failed;
    const int unreadable = HangUpRules::Detail::Unreadable;
    QTest::newRow("good") << reply(detailLine()) << usable << 2.0 << 3.5;
    QTest::newRow("numbers as text") << reply(detailLine("SaleCount", "3.000")) << usable << 3.0 << 3.5;
    QTest::newRow("price as text") << reply(detailLine("SalePrice", "10.00")) << usable << 2.0 << 10.0;
    QTest::newRow("rate left out sells at the full price")
        << reply(detailLine("DiscountRate", QJsonValue(QJsonValue::Undefined))) << usable << 2.0 << 3.5;
    QTest::newRow("HTML") << "<html><body>502 Bad Gateway</body></html>" << failed << 0.0 << 0.0;
    QTest::newRow("empty") << "" << failed << 0.0 << 0.0;
    QTest::newRow("null") << "null" << failed << 0.0 << 0.0;
    QTest::newRow("array") << "[]" << failed << 0.0 << 0.0;
    QTest::newRow("no IsSuccess") << R"({"Data":{"SaleDetails":[]}})" << failed << 0.0 << 0.0;
    QTest::newRow("IsSuccess false") << R"({"IsSuccess":"false","Message":"挂单不存在"})" << failed << 0.0 << 0.0;
    QTest::newRow("IsSuccess JSON true") << QString(reply(detailLine())).replace(R"("IsSuccess":"true")",
                                                                               R"("IsSuccess":true)")
                                         << failed << 0.0 << 0.0;
    QTest::newRow("no Data") << R"({"IsSuccess":"true"})" << failed << 0.0 << 0.0;
    QTest::newRow("Data a text") << R"({"IsSuccess":"true","Data":"h-1"})" << failed << 0.0 << 0.0;
    QTest::newRow("no lines") << R"({"IsSuccess":"true","Data":{"SaleDetails":[]}})" << failed << 0.0 << 0.0;
    QTest::newRow("lines not an array") << R"({"IsSuccess":"true","Data":{"SaleDetails":{}}})" << failed << 0.0
                                        << 0.0;
    QTest::newRow("line not a record") << R"({"IsSuccess":"true","Data":{"SaleDetails":[3]}})" << unreadable
                                       << 0.0 << 0.0;
    QTest::newRow("line without product") << reply(detailLine("ProductId", "")) << unreadable << 0.0 << 0.0;
    QTest::newRow("price 1e308") << reply(detailLine("SalePrice", 1e308)) << unreadable << 0.0 << 0.0;
    QTest::newRow("price -1") << reply(detailLine("SalePrice", -1)) << unreadable << 0.0 << 0.0;
    QTest::newRow("price NaN") << reply(detailLine("SalePrice", "NaN")) << unreadable << 0.0 << 0.0;
    QTest::newRow("price missing") << reply(detailLine("SalePrice", QJsonValue(QJsonValue::Undefined)))
                                   << unreadable << 0.0 << 0.0;
    QTest::newRow("price a word") << reply(detailLine("SalePrice", "abc")) << unreadable << 0.0 << 0.0;
    QTest::newRow("count -1") << reply(detailLine("SaleCount", -1)) << unreadable << 0.0 << 0.0;
    QTest::newRow("count NaN") << reply(detailLine("SaleCount", "NaN")) << unreadable << 0.0 << 0.0;
    QTest::newRow("count null") << reply(detailLine("SaleCount", QJsonValue())) << unreadable << 0.0 << 0.0;
    QTest::newRow("rate 1e308") << reply(detailLine("DiscountRate", 1e308)) << unreadable << 0.0 << 0.0;
    QTest::newRow("after-discount price -1") << reply(detailLine("AfterDicountPrice", -1)) << unreadable << 0.0
                                             << 0.0;
    QTest::newRow("bill amount off NaN") << reply(detailLine(), {{"FavAmt", "NaN"}}) << unreadable << 0.0 << 0.0;
    QTest::newRow("bill points a word") << reply(detailLine(), {{"TotalPoints", "x"}}) << unreadable << 0.0 << 0.0;
}

void TestHangUpRules::readDetail()
{
    QFETCH(QString, replyText);
    QFETCH(int, outcome);
    QFETCH(double, count);
    QFETCH(double, price);
    const HangUpRules::Detail detail =
        HangUpRules::readDetail(QJsonDocument::fromJson(replyText.toUtf8()).object());
    QCOMPARE(int(detail.outcome), outcome);
    if (!detail.usable()) {
        QVERIFY(detail.lines.isEmpty());
        QCOMPARE(detail.notice, outcome == HangUpRules::Detail::Failed ? QStringLiteral("取单失败")
                                                                       : QStringLiteral("单据数据异常"));
        return;
    }
    QVERIFY(detail.notice.isEmpty());
    QCOMPARE(detail.lines.size(), 2);
    const QJsonObject line = detail.lines.at(1);
    // Every figure the cart reads is a JSON number now.
    QCOMPARE(line.value("SaleCount"), QJsonValue(count));
    QCOMPARE(line.value("SalePrice"), QJsonValue(price));
    QCOMPARE(line.value("DiscountRate"), QJsonValue(100.0));
    const QJsonObject cart = HangUpRules::cartLine(line, true, true);
    QCOMPARE(cart.value("Count").toDouble(), count);
    QCOMPARE(cart.value("ProductSalePrice").toDouble(), price);
}

void TestHangUpRules::tooLargeIsRefusedBeforeItsLines()
{
    QJsonArray lines;
    for (int i = 0; i < 10000; ++i)
        lines.append(detailLine("SaleCount", i));
    const QJsonObject big{{wire::SuccessKey, "true"}, {wire::DataKey, QJsonObject{{"SaleDetails", lines}}}};
    QElapsedTimer clock;
    clock.start();
    const HangUpRules::Detail detail = HangUpRules::readDetail(big);
    QCOMPARE(int(detail.outcome), int(HangUpRules::Detail::TooLarge));
    QCOMPARE(detail.notice, QStringLiteral("单据数据异常"));
    QVERIFY(detail.lines.isEmpty());
    QVERIFY2(clock.elapsed() < 1000, "refused at once");

    // The largest bill the cart takes still reads.
    while (lines.size() > HangUpRules::MaxDetailLines)
        lines.removeLast();
    QVERIFY(HangUpRules::readDetail({{wire::SuccessKey, "true"}, {wire::DataKey, QJsonObject{{"SaleDetails", lines}}}})
                .usable());
}

void TestHangUpRules::cartLinesInOrderWithTheirFlags()
{
    QJsonObject second = detailLine("ProductId", "p-2");
    second.insert("SalePrice", "4.20");
    const HangUpRules::Detail detail = HangUpRules::readDetail(
        {{wire::SuccessKey, "true"},
         {wire::DataKey, QJsonObject{{"FavAmt", "5.00"}, {"ClientId", "m-1"}, {"TotalPoints", "12"},
                              {"SaleDetails", QJsonArray{detailLine(), second}}}}});
    QVERIFY(detail.usable());
    QCOMPARE(detail.discount.mode, 1);
    QCOMPARE(detail.discount.text, QStringLiteral("5"));
    QCOMPARE(detail.points, 12.0);
    QCOMPARE(detail.clientId, QStringLiteral("m-1"));
    QStringList asked;
    const QVector<QJsonObject> records = HangUpRules::cartLines(detail, [&](const QJsonObject &line) {
        asked << line.value("ProductId").toString();
        return HangUpRules::LineFlags{line.value("ProductId") == QJsonValue("p-2"), true};
    });
    QCOMPARE(asked, (QStringList{"p-1", "p-2"}));
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).value("CanPoint"), QJsonValue(false));
    QCOMPARE(records.at(1).value("CanPoint"), QJsonValue(true));
    QCOMPARE(records.at(1).value("ProductSalePrice"), QJsonValue(4.2));
    QCOMPARE(records.at(1).value("IsAllowDiscount"), QJsonValue(true));

    // A refused detail builds nothing and asks nothing.
    asked.clear();
    QVERIFY(HangUpRules::cartLines(HangUpRules::readDetail({}), [&](const QJsonObject &) {
                asked << "x";
                return HangUpRules::LineFlags();
            }).isEmpty());
    QVERIFY(asked.isEmpty());
}

void TestHangUpRules::copyOfPostedBillReadsLikeTheReply()
{
    // The bill as the window posts it to park it.
    const QJsonObject posted{
        {"ClientId", "m-1"}, {"FavAmt", "1.50"}, {"DiscountRate", 95}, {"TotalPoints", 7}, {"SaleAmt", 28.5},
        {"ProductList",
         QJsonArray{QJsonObject{{"ProductId", "p-1"}, {"UnitId", "u-1"}, {"BarCode", "690"}, {"ProductName", "可乐"},
                                {"UnitName1", "瓶"}, {"SalePrice", 3.5}, {"SaleCount", 3}, {"DiscountPrice", 3.15},
                                {"DiscountRate", 90}, {"SaleAmt", 9.45}, {"SaleRemark", "【有改动】"},
                                {"FavType", "0"}, {"AfterPrice", 3.0}}}}};
    const QJsonObject copy = HangUpRules::detailOfPosted(posted);
    const HangUpRules::Detail detail = HangUpRules::readDetail({{wire::SuccessKey, "true"}, {wire::DataKey, copy}});
    QVERIFY(detail.usable());
    QCOMPARE(detail.clientId, QStringLiteral("m-1"));
    QCOMPARE(detail.discount.mode, 1);
    QCOMPARE(detail.discount.text, QStringLiteral("1.5"));
    QCOMPARE(detail.points, 7.0);
    QCOMPARE(detail.lines.size(), 1);
    const QJsonObject line = HangUpRules::cartLine(detail.lines.at(0), false, true);
    QCOMPARE(line.value("Count"), QJsonValue(3));
    QCOMPARE(line.value("ProductSalePrice"), QJsonValue(3.5));
    QCOMPARE(line.value("AfterDicountPrice"), QJsonValue(3.15));
    QCOMPARE(line.value("DiscountRate"), QJsonValue(90));
    QCOMPARE(line.value("ProductRemark"), QJsonValue("【有改动】"));
    QCOMPARE(line.value("UnitName"), QJsonValue("瓶"));
    QCOMPARE(line.value("BarCode"), QJsonValue("690"));
}

QTEST_MAIN(TestHangUpRules)
#include "tst_hangup_rules.moc"
