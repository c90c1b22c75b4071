// The embedded back office as the payment gateway and the coupon desk: the demo outcomes of
// payment codes and QR orders, cancel and refund, one order per payment code, the QR
// pictures a phone can read, the store's own pay picture; coupon look-up states and the
// member's matched coupons.
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "PayOrders.h"
#include "FilePeek.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "Wire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

QJsonObject ask(const StandIn::Request &request, const QJsonObject &params)
{
    return StringUtil::QStringToQJson(
        AppProperty::MainControlObj->Post(wire::requestOf(request), StringUtil::QJsonToQString(params)));
}

QJsonObject merchant(int index)
{
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value("Merchants").toArray().at(index).toObject();
}

QString store(int index = 0)
{
    return merchant(index).value("Store").toObject().value("ContactId").toString();
}

QJsonObject pay(QJsonObject params, int storeIndex = 0)
{
    params.insert("ContactId", store(storeIndex));
    params.insert("UserId", merchant(storeIndex).value("UserId"));
    return ask(StandIn::OnlinePay, params);
}

QJsonObject data(const QJsonObject &reply)
{
    return reply.value(wire::DataKey).toObject();
}

bool ok(const QJsonObject &reply)
{
    return ServerReply::isSuccess(reply);
}

QString code18(int lastDigit, int serial = 0)
{
    return QStringLiteral("2890000000%1%2").arg(serial, 7, 10, QLatin1Char('0')).arg(lastDigit);
}

QString statusOf(const QString &prefix, const QString &orderId)
{
    const QJsonObject reply = pay({{"TranName", prefix + "GetOrderDetails"}, {"orderid", orderId}});
    if (data(reply).value("providerReached") == QJsonValue(false))
        return QStringLiteral("silent");
    return ok(reply) ? data(reply).value("paystatus").toString() : QStringLiteral("refused");
}

const QString MemberWithCoupons = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01");

} // namespace

class TestBackOfficePay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paymentCode_data();
    void paymentCode();
    void qrOrder_data();
    void qrOrder();
    void providerSilentThenPaid_data();
    void providerSilentThenPaid();
    void cancel_data();
    void cancel();
    void oneOrderPerCode();
    void codeClosedBeforeItArrives_data();
    void codeClosedBeforeItArrives();
    void refusals_data();
    void refusals();
    void qrPictureReads();
    void storePayPicture();
    void couponState_data();
    void couponState();
    void matchedCoupons_data();
    void matchedCoupons();

private:
    void ageOrder(const QString &orderId, int msecs);
    PayOrders orders() const;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOfficePay::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestBackOfficePay::cleanup()
{
    m_office.reset();
    m_home.reset();
}

void TestBackOfficePay::ageOrder(const QString &orderId, int msecs)
{
    {
        FilePeek db(m_office->office().databasePath());
        QVERIFY(db.exec("UPDATE pay_order SET created_ms = created_ms - ? WHERE order_id = ?", {msecs, orderId}));
    }
    QSqlDatabase::removeDatabase("fixture");
}

PayOrders TestBackOfficePay::orders() const
{
    return PayOrders(m_office->office().databasePath());
}

void TestBackOfficePay::paymentCode_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("digit");
    QTest::addColumn<QString>("answer");        // paystatus of the code reply, or "refused"
    QTest::addColumn<QStringList>("queries");   // paystatus of the status queries that follow
    for (const QString &prefix : {QStringLiteral("alipay"), QStringLiteral("wxpay")}) {
        const QByteArray p = prefix.toLatin1();
        QTest::newRow((p + " 1 paid at once").constData()) << prefix << 1 << "1" << QStringList{"1"};
        QTest::newRow((p + " 2 paid at the third query").constData()) << prefix << 2 << "0" << QStringList{"0", "0", "1", "1"};
        QTest::newRow((p + " 3 refused").constData()) << prefix << 3 << "refused" << QStringList();
        QTest::newRow((p + " 4 provider silent").constData()) << prefix << 4 << "0" << QStringList{"silent", "silent"};
        QTest::newRow((p + " 7 as 2").constData()) << prefix << 7 << "0" << QStringList{"0", "0", "1"};
    }
}

void TestBackOfficePay::paymentCode()
{
    QFETCH(QString, prefix);
    QFETCH(int, digit);
    QFETCH(QString, answer);
    QFETCH(QStringList, queries);
    const QJsonObject reply = pay({{"TranName", prefix + "Barcode"}, {"money", 12.5}, {"dynamic_id", code18(digit)}});
    if (answer == QLatin1String("refused")) {
        QVERIFY(!ok(reply));
        QVERIFY(!reply.value(wire::MessageKey).toString().isEmpty());
        QCOMPARE(orders().count(), 0);
        return;
    }
    QVERIFY(ok(reply));
    QCOMPARE(data(reply).value("paystatus").toString(), answer);
    const QString orderId = data(reply).value("orderid").toString();
    QVERIFY(!orderId.isEmpty());
    QStringList seen;
    for (int i = 0; i < queries.size(); ++i)
        seen << statusOf(prefix, orderId);
    QCOMPARE(seen, queries);
    QCOMPARE(orders().cents(1250).way(2).type(prefix == QLatin1String("alipay") ? 1 : 2).count(),
             1);
}

void TestBackOfficePay::qrOrder_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<double>("money");
    QTest::addColumn<QStringList>("queries");
    for (const QString &prefix : {QStringLiteral("alipay"), QStringLiteral("wxpay")}) {
        const QByteArray p = prefix.toLatin1();
        QTest::newRow((p + " cents end in 1").constData()) << prefix << 20.01 << QStringList{"1", "1"};
        QTest::newRow((p + " cents end in 2").constData()) << prefix << 20.02 << QStringList{"0", "0", "1"};
        QTest::newRow((p + " cents end in 3: failed").constData()) << prefix << 20.03 << QStringList{"2", "2", "2", "2"};
        QTest::newRow((p + " cents end in 4: silent").constData()) << prefix << 20.04 << QStringList{"silent", "silent"};
        QTest::newRow((p + " whole amount as 2").constData()) << prefix << 20.0 << QStringList{"0", "0", "1"};
    }
}

void TestBackOfficePay::qrOrder()
{
    QFETCH(QString, prefix);
    QFETCH(double, money);
    QFETCH(QStringList, queries);
    const QJsonObject reply = pay({{"TranName", prefix + "Qrcode"}, {"money", money}});
    QVERIFY(ok(reply));
    const QString orderId = data(reply).value("orderid").toString();
    QVERIFY(!orderId.isEmpty());
    QCOMPARE(data(reply).value("paystatus").toString(), QStringLiteral("0"));
    const QUrl picture(data(reply).value("pic_url").toString());
    QVERIFY(picture.isLocalFile());
    QVERIFY(QFile::exists(picture.toLocalFile()));
    QStringList seen;
    for (int i = 0; i < queries.size(); ++i)
        seen << statusOf(prefix, orderId);
    QCOMPARE(seen, queries);
    // The other provider's name does not reach this order.
    const QString other = prefix == QLatin1String("alipay") ? QStringLiteral("wxpay") : QStringLiteral("alipay");
    QCOMPARE(statusOf(other, orderId), QStringLiteral("refused"));
}

void TestBackOfficePay::providerSilentThenPaid_data()
{
    QTest::addColumn<QJsonObject>("start");
    QTest::newRow("payment code") << QJsonObject{{"TranName", "alipayBarcode"}, {"money", 3.0}, {"dynamic_id", code18(4)}};
    QTest::newRow("QR order") << QJsonObject{{"TranName", "alipayQrcode"}, {"money", 3.04}};
}

void TestBackOfficePay::providerSilentThenPaid()
{
    QFETCH(QJsonObject, start);
    const QJsonObject reply = pay(start);
    QVERIFY(ok(reply));
    const QString orderId = data(reply).value("orderid").toString();
    const QJsonObject silent = pay({{"TranName", "alipayGetOrderDetails"}, {"orderid", orderId}});
    QVERIFY(!ok(silent));
    QCOMPARE(data(silent).value("providerReached"), QJsonValue(false));
    ageOrder(orderId, 10500);
    QCOMPARE(statusOf("alipay", orderId), QStringLiteral("1"));
}

void TestBackOfficePay::cancel_data()
{
    QTest::addColumn<QJsonObject>("start");
    QTest::addColumn<int>("queriesBefore");
    QTest::addColumn<QString>("isRefund");
    QTest::addColumn<QString>("statusAfter");
    QTest::newRow("waiting QR order closed") << QJsonObject{{"TranName", "wxpayQrcode"}, {"money", 8.02}} << 1 << "1" << "0";
    QTest::newRow("paid QR order refunded") << QJsonObject{{"TranName", "wxpayQrcode"}, {"money", 8.01}} << 1 << "2" << "1";
    QTest::newRow("failed QR order closed") << QJsonObject{{"TranName", "wxpayQrcode"}, {"money", 8.03}} << 2 << "1" << "2";
    QTest::newRow("paid code refunded")
        << QJsonObject{{"TranName", "wxpayBarcode"}, {"money", 8.0}, {"dynamic_id", code18(1)}} << 0 << "2" << "1";
    QTest::newRow("waiting code closed")
        << QJsonObject{{"TranName", "wxpayBarcode"}, {"money", 8.0}, {"dynamic_id", code18(2)}} << 1 << "1" << "0";
}

void TestBackOfficePay::cancel()
{
    QFETCH(QJsonObject, start);
    QFETCH(int, queriesBefore);
    QFETCH(QString, isRefund);
    QFETCH(QString, statusAfter);
    const QString orderId = data(pay(start)).value("orderid").toString();
    for (int i = 0; i < queriesBefore; ++i)
        statusOf("wxpay", orderId);
    const QJsonObject reply = pay({{"TranName", "wxpayCancel"}, {"orderid", orderId}});
    QVERIFY(ok(reply));
    QCOMPARE(data(reply).value("is_refund").toString(), isRefund);
    // Cancelled is final: a second cancel says the same, and queries never turn it paid.
    QCOMPARE(data(pay({{"TranName", "wxpayCancel"}, {"orderid", orderId}})).value("is_refund").toString(), isRefund);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject query = pay({{"TranName", "wxpayGetOrderDetails"}, {"orderid", orderId}});
        QCOMPARE(data(query).value("paystatus").toString(), statusAfter);
        QCOMPARE(data(query).value("is_refund").toString(), isRefund);
    }
}

void TestBackOfficePay::oneOrderPerCode()
{
    const QJsonObject first = pay({{"TranName", "alipayBarcode"}, {"money", 5.0}, {"dynamic_id", code18(1, 9)}});
    const QJsonObject again = pay({{"TranName", "alipayBarcode"}, {"money", 5.0}, {"dynamic_id", code18(1, 9)}});
    QVERIFY(ok(first) && ok(again));
    QCOMPARE(data(again).value("orderid"), data(first).value("orderid"));
    QCOMPARE(orders().count(), 1);
    QCOMPARE(orders().status("1").count(), 1);
    // The same code for another amount is not a second payment either.
    QVERIFY(!ok(pay({{"TranName", "alipayBarcode"}, {"money", 6.0}, {"dynamic_id", code18(1, 9)}})));
    QCOMPARE(orders().count(), 1);
}

void TestBackOfficePay::codeClosedBeforeItArrives_data()
{
    QTest::addColumn<double>("arrivingMoney");
    QTest::newRow("the same amount") << 8.0;
    QTest::newRow("another amount") << 9.0;
}

// A code the counter asks about and closes before it arrives (its answer was lost on the way):
// asked by the code, the gateway knows no such order; the close by the code takes effect; the
// code that arrives later takes nothing, and asked again, the gateway names it closed.
void TestBackOfficePay::codeClosedBeforeItArrives()
{
    QFETCH(double, arrivingMoney);
    const QString code = code18(1, 7);
    const QJsonObject byCode{{"orderid", ""}, {"dynamic_id", code}};
    QJsonObject question = byCode;
    question.insert("TranName", "wxpayGetOrderDetails");
    QVERIFY(!ok(pay(question)));
    QJsonObject close = byCode;
    close.insert("TranName", "wxpayCancel");
    close.insert("money", 8.0);
    const QJsonObject closed = pay(close);
    QVERIFY(ok(closed));
    QCOMPARE(data(closed).value("is_refund").toString(), QStringLiteral("1"));
    QCOMPARE(data(closed).value("paystatus").toString(), QStringLiteral("0"));
    const QJsonObject late = pay({{"TranName", "wxpayBarcode"}, {"money", arrivingMoney}, {"dynamic_id", code}});
    if (ok(late))
        QCOMPARE(data(late).value("is_refund").toString(), QStringLiteral("1"));
    QCOMPARE(orders().count(), 1);
    QCOMPARE(orders().status("1").count(), 0);
    QCOMPARE(orders().refund("0").count(), 0);
    const QJsonObject asked = pay(question);
    QVERIFY(ok(asked));
    QCOMPARE(data(asked).value("is_refund").toString(), QStringLiteral("1"));
    QCOMPARE(data(asked).value("paystatus").toString(), QStringLiteral("0"));
}

void TestBackOfficePay::refusals_data()
{
    QTest::addColumn<QJsonObject>("params");
    QTest::addColumn<int>("storeIndex");
    QTest::newRow("unknown transaction") << QJsonObject{{"TranName", "cardPay"}, {"money", 1.0}} << 0;
    QTest::newRow("no amount") << QJsonObject{{"TranName", "alipayQrcode"}, {"money", 0}} << 0;
    QTest::newRow("negative amount") << QJsonObject{{"TranName", "alipayQrcode"}, {"money", -3}} << 0;
    QTest::newRow("short code") << QJsonObject{{"TranName", "alipayBarcode"}, {"money", 1.0}, {"dynamic_id", "12345"}} << 0;
    QTest::newRow("code with letters")
        << QJsonObject{{"TranName", "alipayBarcode"}, {"money", 1.0}, {"dynamic_id", "28900000000000000x"}} << 0;
    QTest::newRow("unknown order") << QJsonObject{{"TranName", "alipayCancel"}, {"orderid", "PO1"}} << 0;
}

void TestBackOfficePay::refusals()
{
    QFETCH(QJsonObject, params);
    QFETCH(int, storeIndex);
    const QJsonObject reply = pay(params, storeIndex);
    QVERIFY(!ok(reply));
    QVERIFY(!reply.value(wire::MessageKey).toString().isEmpty());
    QCOMPARE(orders().count(), 0);
}

void TestBackOfficePay::qrPictureReads()
{
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    if (zbarimg.isEmpty())
        QSKIP("zbarimg is not installed (scripts/setup.sh installs it)");
    const QJsonObject reply = pay({{"TranName", "alipayQrcode"}, {"money", 66.6}});
    const QString orderId = data(reply).value("orderid").toString();
    QProcess read;
    read.start(zbarimg, {"--quiet", "--raw", QUrl(data(reply).value("pic_url").toString()).toLocalFile()});
    QVERIFY(read.waitForFinished(30000));
    const QString text = QString::fromUtf8(read.readAllStandardOutput()).trimmed();
    QVERIFY2(text.contains(orderId), qPrintable(text));
    QVERIFY(text.contains("amt=6660"));
    // Another store cannot see the order.
    const QJsonObject foreign = pay({{"TranName", "alipayGetOrderDetails"}, {"orderid", orderId}}, 1);
    QVERIFY(!ok(foreign));
}

void TestBackOfficePay::storePayPicture()
{
    const QJsonObject login =
        ask(StandIn::Login, {{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", "1"}});
    QVERIFY2(ok(login), qPrintable(login.value(wire::MessageKey).toString()));
    const QUrl url(data(login).value("PayPicUrl").toString());
    QVERIFY(url.isLocalFile());
    QImage picture(url.toLocalFile());
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.width(), picture.height());
}

void TestBackOfficePay::couponState_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("activityName");
    QTest::newRow("usable") << "31000000002" << 0 << "饼干凭券八折";
    QTest::newRow("expired") << "31000000004" << 1 << "饼干凭券八折";
    QTest::newRow("disabled") << "31000000005" << 2 << "饼干凭券八折";
    QTest::newRow("used") << "31000000003" << 3 << "饼干凭券八折";
    QTest::newRow("no such coupon") << "39999999999" << 4 << "";
    QTest::newRow("activity not started") << "31000000006" << 5 << "新品饼干凭券九折";
    QTest::newRow("activity deleted") << "31000000007" << 6 << "";
    QTest::newRow("another store's coupon") << "32200000001" << 4 << "";
}

void TestBackOfficePay::couponState()
{
    QFETCH(QString, code);
    QFETCH(int, state);
    QFETCH(QString, activityName);
    const QJsonObject reply =
        ask(StandIn::TicketQuery, {{"CouponNo", code}, {"ContactId", store()}, {"SOBId", "sob"}});
    QCOMPARE(data(reply).value("CouponState"), QJsonValue(state));
    QCOMPARE(data(reply).value("ActivityName").toString(), activityName);
    if (state != 4) {
        QCOMPARE(data(reply).value("CouponCode").toString(), code);
        QVERIFY(!data(reply).value("Id").toString().isEmpty());
        QCOMPARE(data(reply).value("EndDate").toString().size() >= 10, true);
    }
    if (state == 0) {
        QCOMPARE(data(reply).value("ActivityType").toString(), QStringLiteral("3"));
        QCOMPARE(data(reply).value("ProductList").toArray().size(), 1);
    }
}

void TestBackOfficePay::matchedCoupons_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QStringList>("activities");   // names of the activities to match
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("member, both activities") << MemberWithCoupons << QStringList{"饼干凭券八折", "凭券洗洁精买二送一"}
                                             << QStringList{"31000000001", "32200000008"};
    QTest::newRow("member, one activity") << MemberWithCoupons << QStringList{"凭券洗洁精买二送一"}
                                          << QStringList{"32200000008"};
    QTest::newRow("member, activity without coupons") << MemberWithCoupons << QStringList{"新品饼干凭券九折"}
                                                      << QStringList();
    QTest::newRow("guest") << QString() << QStringList{"饼干凭券八折"} << QStringList();
}

void TestBackOfficePay::matchedCoupons()
{
    QFETCH(QString, clientId);
    QFETCH(QStringList, activities);
    QFETCH(QStringList, codes);
    // Activity ids by name, from a look-up of one of each activity's coupons.
    const QHash<QString, QString> sample{{"饼干凭券八折", "31000000002"},
                                         {"凭券洗洁精买二送一", "32200000008"},
                                         {"新品饼干凭券九折", "31000000006"}};
    QJsonArray list;
    for (const QString &name : activities) {
        const QJsonObject found = ask(StandIn::TicketQuery, {{"CouponNo", sample.value(name)}, {"ContactId", store()}});
        list.append(QJsonObject{{"ActivityId", data(found).value("ActivityId")}});
    }
    const QJsonObject reply = ask(StandIn::TicketMate, {{"ContactId", store()}, {"SOBId", "sob"},
                                                        {"ClientId", clientId}, {"ActivityIdList", list}});
    QStringList seen;
    for (const QJsonValue &c : data(reply).value("CouponList").toArray()) {
        seen << c.toObject().value("CouponCode").toString();
        QVERIFY(!c.toObject().value("Id").toString().isEmpty());
        QVERIFY(!c.toObject().value("ActivityName").toString().isEmpty());
    }
    QCOMPARE(seen, codes);
}

QTEST_MAIN(TestBackOfficePay)
#include "tst_backoffice_pay.moc"
