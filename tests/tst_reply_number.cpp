// The one reader of figures in back-office replies: what reads, what is unreadable.
#include "ReplyNumber.h"

#include <QJsonDocument>
#include <QtTest>


class TestReplyNumber : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void missingAndOptional();
};

void TestReplyNumber::read_data()
{
    // The value as it stands in a reply's JSON text, under the key "v".
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("anySign");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");
    QTest::newRow("number") << "12.5" << false << true << 12.5;
    QTest::newRow("zero") << "0" << false << true << 0.0;
    QTest::newRow("text with decimals") << R"("10.00")" << false << true << 10.0;
    QTest::newRow("text with blanks") << R"(" 3 ")" << false << true << 3.0;
    QTest::newRow("text in exponent form") << R"("1.5e2")" << false << true << 150.0;
    QTest::newRow("just below the bound") << "999999999.99" << false << true << 999999999.99;
    QTest::newRow("negative where allowed") << "-15.5" << true << true << -15.5;
    QTest::newRow("negative text where allowed") << R"("-0.07")" << true << true << -0.07;
    QTest::newRow("negative zero reads as 0") << "-0" << true << true << 0.0;
    QTest::newRow("negative price") << "-1" << false << false << 0.0;
    QTest::newRow("negative price as text") << R"("-1.00")" << false << false << 0.0;
    QTest::newRow("1e308") << "1e308" << true << false << 0.0;
    QTest::newRow("1e308 as text") << R"("1e308")" << true << false << 0.0;
    QTest::newRow("the bound") << "1e9" << true << false << 0.0;
    QTest::newRow("below minus the bound") << "-1e9" << true << false << 0.0;
    QTest::newRow("NaN text") << R"("NaN")" << true << false << 0.0;
    QTest::newRow("inf text") << R"("inf")" << true << false << 0.0;
    QTest::newRow("overflowing text") << R"("1e400")" << true << false << 0.0;
    QTest::newRow("empty text") << R"("")" << true << false << 0.0;
    QTest::newRow("word") << R"("abc")" << true << false << 0.0;
    QTest::newRow("grouped thousands") << R"("1,000")" << true << false << 0.0;
    QTest::newRow("money sign") << R"("￥5")" << true << false << 0.0;
    QTest::newRow("null") << "null" << true << false << 0.0;
    QTest::newRow("boolean") << "true" << true << false << 0.0;
    QTest::newRow("array") << "[1]" << true << false << 0.0;
    QTest::newRow("object") << R"({"v":1})" << true << false << 0.0;
}

void TestReplyNumber::read()
{
    QFETCH(QString, json);
    QFETCH(bool, anySign);
    QFETCH(bool, readable);
    QFETCH(double, value);
    const QJsonObject reply = QJsonDocument::fromJson(QStringLiteral("{\"v\":%1}").arg(json).toUtf8()).object();
    QVERIFY2(reply.contains("v"), "the test's JSON parses");
    const std::optional<double> got =
        ReplyNumber::field(reply, "v", anySign ? ReplyNumber::AnySign : ReplyNumber::NotNegative);
    QCOMPARE(got.has_value(), readable);
    if (readable) {
        QCOMPARE(*got, value);
        QVERIFY(!std::signbit(*got) || *got < 0);
    }
}

void TestReplyNumber::missingAndOptional()
{
    const QJsonObject reply{{"present", "2.50"}, {"null", QJsonValue()}, {"bad", "NaN"}};
    QVERIFY(!ReplyNumber::field(reply, "missing"));
    QVERIFY(!ReplyNumber::field(reply, "null"));
    QCOMPARE(ReplyNumber::optionalField(reply, "missing", 100.0).value(), 100.0);
    QCOMPARE(ReplyNumber::optionalField(reply, "null", 7.0).value(), 7.0);
    QCOMPARE(ReplyNumber::optionalField(reply, "present", 0.0).value(), 2.5);
    // Present but unreadable is never the fallback.
    QVERIFY(!ReplyNumber::optionalField(reply, "bad", 0.0));
}

QTEST_MAIN(TestReplyNumber)
#include "tst_reply_number.moc"
