#include "AppProperty.h"
#include "Common.h"
#include "MainControl.h"
#include "ScriptedBackOffice.h"
#include "ServerRequest.h"
#include "StringUtil.h"

#include <QtTest>

class TestFoundation : public QObject
{
    Q_OBJECT
private slots:
    void replyEnvelope_data();
    void replyEnvelope();
    void moneyText_data();
    void moneyText();
};

void TestFoundation::replyEnvelope_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("textSuccess");
    QTest::addColumn<bool>("boolSuccess");
    QTest::addColumn<bool>("eitherSuccess");
    QTest::addColumn<bool>("notFalse");
    QTest::newRow("text true") << "{\"IsSuccess\":\"true\",\"Data\":1}" << true << false << true << true;
    QTest::newRow("json true") << "{\"IsSuccess\":true}" << false << true << true << true;
    QTest::newRow("text false") << "{\"IsSuccess\":\"false\"}" << false << false << false << false;
    QTest::newRow("json false") << "{\"IsSuccess\":false}" << false << false << false << true;
    QTest::newRow("missing key") << "{\"Data\":{}}" << false << false << false << true;
    QTest::newRow("empty text") << "{\"IsSuccess\":\"\"}" << false << false << false << true;
    QTest::newRow("text True") << "{\"IsSuccess\":\"True\"}" << false << false << false << true;
    QTest::newRow("number 1") << "{\"IsSuccess\":1}" << false << false << false << true;
    QTest::newRow("array reply") << "[{\"IsSuccess\":\"true\"}]" << false << false << false << true;
    QTest::newRow("not json") << "<html>502</html>" << false << false << false << true;
    QTest::newRow("empty") << "" << false << false << false << true;
}

void TestFoundation::replyEnvelope()
{
    QFETCH(QString, reply);
    QFETCH(bool, textSuccess);
    QFETCH(bool, boolSuccess);
    QFETCH(bool, eitherSuccess);
    QFETCH(bool, notFalse);
    ScriptedBackOffice office;
    office.install();
    office.onRequest(QStringLiteral("S"), QStringLiteral("m"), QStringLiteral("R/m"),
                     [reply](const ScriptedBackOffice::Request &) { return reply; });
    const QJsonObject obj = ServerReply::postText(QStringLiteral("S"), QStringLiteral("m"), QString(),
                                                  QStringLiteral("R/m"));
    QCOMPARE(ServerReply::isSuccess(obj), textSuccess);
    QCOMPARE(ServerReply::isBoolSuccess(obj), boolSuccess);
    QCOMPARE(ServerReply::isTextOrBoolSuccess(obj), eitherSuccess);
    QCOMPARE(ServerReply::isNotFalse(obj), notFalse);
}

void TestFoundation::moneyText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 100.0 << "100.00";
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("negative zero") << -0.001 << "0.00";
    QTest::newRow("half cent up") << 1.005 << "1.01";
    QTest::newRow("binary noise") << 0.1 + 0.2 << "0.30";
    QTest::newRow("negative half") << -2.345 << "-2.35";
    QTest::newRow("no grouping") << 1234567.891 << "1234567.89";
}

void TestFoundation::moneyText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    const QString formatted = Common::formatNumber(value);
    QCOMPARE(formatted, text);
    QVERIFY(formatted.contains('.'));
    bool ok = false;
    const double back = formatted.toDouble(&ok);
    QVERIFY(ok);
    QCOMPARE(Common::formatNumber(back), formatted);
}

QTEST_MAIN(TestFoundation)
#include "tst_foundation.moc"
