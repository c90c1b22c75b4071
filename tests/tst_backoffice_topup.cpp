// The embedded back office's member top-up ("Client/addClientReceive"): the balance it
// keeps by balance, amount and gift, the debt figures it books from its own balance (never
// the counter's), what it stores and answers, one top-up per store and key, and what it
// refuses.
#include "AppProperty.h"
#include "Client/TopUpRules.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "TestBooks.h"
#include "TestHome.h"
#include "Wire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

QJsonObject ask(const wire::KnownRequest &request, const QJsonObject &params)
{
    return StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        QLatin1String(request.service), QLatin1String(request.method), StringUtil::QJsonToQString(params),
        QLatin1String(request.route)));
}

QJsonObject merchant()
{
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value("Merchants").toArray().at(0).toObject();
}

TopUpRules::Counter counter()
{
    const QJsonObject m = merchant();
    return TopUpRules::Counter{m.value("Store").toObject().value("ContactId").toString(),
                               m.value("AccountSet").toObject().value("SOBId").toString(),
                               m.value("Employees").toArray().at(0).toObject().value("UserId").toString(),
                               m.value("DeviceId").toString()};
}

QString memberId(const QString &code)
{
    for (const QJsonValue &m : merchant().value("Members").toArray())
        if (m.toObject().value("ClientCode").toString() == code)
            return m.toObject().value("ClientId").toString();
    return QString();
}

QJsonObject topUp(const QJsonObject &params)
{
    return ask(wire::requestOf(wire::TopUpDocument), params);
}

// The balance as the look-up shows it ("PreAmt", negative: owed).
double balanceOf(const QString &code)
{
    const QJsonObject reply = ask(wire::request::GetClientInfoByPhoneOrCode, {{"ClientKey", code}, {"ContactId", counter().contactId}});
    return reply.value(wire::DataKey).toArray().at(0).toObject().value("PreAmt").toDouble();
}

} // namespace

class TestBackOfficeTopUp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void balances_data();
    void balances();
    void oneTopUpPerKey();
    void twoOfficesBookAsOne();
    void settledTimeBooksTheDay();
    void refusals_data();
    void refusals();

private:
    QJsonObject request(const QString &code, const TopUpRules::TopUp &t, const QString &key, int payWay = 1);
    void setBalance(const QString &code, double balance);
    int receiveRows();

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOfficeTopUp::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
    const TopUpRules::Counter c = counter();
    const QJsonObject shift = ask(wire::request::StartUserShiftInfo,
                                  {{"ContactId", c.contactId}, {"SOBId", c.sobId}, {"UserId", c.userId},
                                   {"DeviceId", c.deviceId}});
    QVERIFY(ServerReply::isSuccess(shift));
}

void TestBackOfficeTopUp::cleanup()
{
    m_office.reset();
    m_home.reset();
}

QJsonObject TestBackOfficeTopUp::request(const QString &code, const TopUpRules::TopUp &t, const QString &key, int payWay)
{
    QJsonObject r = TopUpRules::request(counter(), memberId(code), t, payWay);
    r.insert(wire::ReceiveKey, key);
    return r;
}

void TestBackOfficeTopUp::setBalance(const QString &code, double balance)
{
    m_office->office().close();
    FilePeek db(m_office->office().databasePath());
    QVERIFY(db.exec("UPDATE client SET pre_amt_cents = CAST(round(CAST(? AS DOUBLE PRECISION) * 100) AS BIGINT), rece_amt_cents = CAST(round(CAST(? AS DOUBLE PRECISION) * 100) AS BIGINT) WHERE client_id = ?",
                    {balance > 0 ? balance : 0.0, balance < 0 ? -balance : 0.0, memberId(code)}));
}

int TestBackOfficeTopUp::receiveRows()
{
    m_office->office().close();
    int rows = -1;
    {
        FilePeek db(m_office->office().databasePath());
        const QVariant count = db.value("SELECT count(*) FROM client_receive");
        if (count.isValid())
            rows = count.toInt();
    }
    return rows;
}

void TestBackOfficeTopUp::balances_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("gift");
    QTest::addColumn<double>("after");
    QTest::newRow("40 + 100 + 10") << 40.0 << 100.0 << 10.0 << 150.0;
    QTest::newRow("0 + 50") << 0.0 << 50.0 << 0.0 << 50.0;
    QTest::newRow("owing 30, 20 + 5") << -30.0 << 20.0 << 5.0 << -5.0;
    QTest::newRow("owing 30, 50 + 10") << -30.0 << 50.0 << 10.0 << 30.0;
    QTest::newRow("owing 30, 30") << -30.0 << 30.0 << 0.0 << 0.0;
    QTest::newRow("owing 80, 50") << -80.0 << 50.0 << 0.0 << -30.0;
    QTest::newRow("12345.67 + 100") << 12345.67 << 100.0 << 0.0 << 12445.67;
}

void TestBackOfficeTopUp::balances()
{
    QFETCH(double, stored);
    QFETCH(double, amount);
    QFETCH(double, gift);
    QFETCH(double, after);
    setBalance("8800005", stored);
    QCOMPARE(balanceOf("8800005"), stored);
    // The counter believes another balance (another till sold to her since it read her): its
    // debt keys are neither applied nor kept.
    const QJsonObject sent = request("8800005", TopUpRules::TopUp{stored + 7, amount, gift}, "k-1", 2);
    const QJsonObject reply = topUp(sent);
    QVERIFY(ServerReply::isSuccess(reply));
    const QJsonObject data = reply.value(wire::DataKey).toObject();
    QVERIFY(data.value(wire::TopUpDocument.numberKey).toString().startsWith(QLatin1String(wire::TopUpDocument.prefix)));
    QVERIFY(!data.value(wire::TopUpDocument.idKey).toString().isEmpty());
    QVERIFY(data.value("CreateDate").toString().contains('T'));
    // The office's figures, in the counter's meaning of them, from the balance it held.
    const QJsonObject booked = TopUpRules::debtKeys(TopUpRules::TopUp{stored, amount, gift});
    for (const char *key : {"Arrears", "RemainPreAmt", "arrearsRemainPreAmt"})
        QCOMPARE(data.value(QLatin1String(key)).toDouble(), booked.value(QLatin1String(key)).toDouble());
    QCOMPARE(data.value("Balance").toDouble(), after);
    // What the counter's slip prints from the answer.
    const TopUpRules::TopUp printed = TopUpRules::asBooked(TopUpRules::TopUp{stored + 7, amount, gift}, data);
    QCOMPARE(printed.balance, stored);
    QCOMPARE(printed.after(), after);
    QCOMPARE(balanceOf("8800005"), after);
    const QJsonObject info = ask(wire::requestOf(StandIn::ClientPoint), {{"ClientId", memberId("8800005")}})
                                 .value(wire::DataKey).toObject().value("ClientInfo").toObject();
    QCOMPARE(info.value("preamt").toDouble() - info.value("receamt").toDouble(), after);

    m_office->office().close();
    FilePeek db(m_office->office().databasePath());
    const QList<QVariantList> rows = db.rows("SELECT top_up_type, (amt_cur_receive_cents / 100.0), (fav_amt_cents / 100.0), (arrears_cents / 100.0), (remain_pre_amt_cents / 100.0),"
                                             " (arrears_remain_pre_amt_cents / 100.0), create_user_id, device_id, shift_id, receive_json"
                                             " FROM client_receive");
    QCOMPARE(rows.size(), 1);
    const QVariantList &row = rows.first();
    QCOMPARE(row.at(0).toInt(), 2);
    QCOMPARE(row.at(1).toDouble(), amount);
    QCOMPARE(row.at(2).toDouble(), gift);
    QCOMPARE(row.at(3).toDouble(), booked.value("Arrears").toDouble());
    QCOMPARE(row.at(4).toDouble(), booked.value("RemainPreAmt").toDouble());
    QCOMPARE(row.at(5).toDouble(), booked.value("arrearsRemainPreAmt").toDouble());
    // The document says what the row says.
    const QJsonObject document = QJsonDocument::fromJson(row.at(9).toString().toUtf8()).object();
    for (const char *key : {"Arrears", "RemainPreAmt", "arrearsRemainPreAmt"})
        QCOMPARE(document.value(QLatin1String(key)).toDouble(), booked.value(QLatin1String(key)).toDouble());
    QCOMPARE(row.at(6).toString(), counter().userId);
    QCOMPARE(row.at(7).toString(), counter().deviceId);
    QVERIFY(!row.at(8).toString().isEmpty());
}

void TestBackOfficeTopUp::oneTopUpPerKey()
{
    const double before = balanceOf("8800001");
    const QJsonObject sent = request("8800001", TopUpRules::TopUp{before, 100, 10}, "k-1");
    const QJsonObject first = topUp(sent);
    const QJsonObject again = topUp(sent);
    QVERIFY(ServerReply::isSuccess(again));
    QCOMPARE(again.value(wire::DataKey), first.value(wire::DataKey));
    QCOMPARE(balanceOf("8800001"), before + 110);
    QCOMPARE(receiveRows(), 1);
    // Another top-up under a used key is refused; under a new key it is a second one.
    QJsonObject changed = sent;
    changed.insert(wire::TopUpDocument.amountKey, 200);
    const QJsonObject refused = topUp(changed);
    QCOMPARE(refused.value(wire::SuccessKey), QJsonValue("false"));
    QVERIFY(!refused.value(wire::MessageKey).toString().isEmpty());
    changed.insert(wire::ReceiveKey, "k-2");
    const QJsonObject second = topUp(changed);
    QVERIFY(ServerReply::isSuccess(second));
    QVERIFY(second.value(wire::DataKey).toObject().value(wire::TopUpDocument.numberKey)
            != first.value(wire::DataKey).toObject().value(wire::TopUpDocument.numberKey));
    QCOMPARE(balanceOf("8800001"), before + 320);
    QCOMPARE(receiveRows(), 2);
}

// Two offices over the same books, as two server processes over one database: top-ups posted
// through both at once are each booked once, numbered apart, and her balance is their sum.
// Each office's own lock holds only its own writers: the books' lock makes them one office.
void TestBackOfficeTopUp::twoOfficesBookAsOne()
{
    EmbeddedBackOffice &first = m_office->office();
    const QString books = first.databasePath();
    std::unique_ptr<EmbeddedBackOffice> second(
        TestBooks::onPostgres()
            ? new EmbeddedBackOffice(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(books), m_home->path()})
            : new EmbeddedBackOffice(EmbeddedBackOffice::BooksFile{books}));
    QVERIFY(second->unreachableReason().isEmpty());
    const double before = balanceOf("8800001");
    constexpr int Threads = 4;
    constexpr int Each = 6;
    QVector<QJsonObject> requests;
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < Each; ++i)
            requests << request("8800001", TopUpRules::TopUp{before, 10, 1}, QStringLiteral("two-%1-%2").arg(t).arg(i));
    std::atomic<int> booked{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            EmbeddedBackOffice &office = t % 2 ? *second : first;
            for (int i = 0; i < Each; ++i) {
                const QJsonObject reply = StringUtil::QStringToQJson(
                    office.post(QLatin1String(wire::TopUpDocument.service), QLatin1String(wire::TopUpDocument.method),
                                StringUtil::QJsonToQString(requests.at(t * Each + i)),
                                QLatin1String(wire::TopUpDocument.route)));
                if (ServerReply::isSuccess(reply))
                    ++booked;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(booked.load(), Threads * Each);
    QCOMPARE(balanceOf("8800001"), before + Threads * Each * 11);
    FilePeek db(books);
    QCOMPARE(db.value("SELECT count(DISTINCT receive_no) FROM client_receive").toInt(), Threads * Each);
    QCOMPARE(db.value("SELECT count(DISTINCT book_seq) FROM client_receive").toInt(), Threads * Each);
}

void TestBackOfficeTopUp::settledTimeBooksTheDay()
{
    // Settled two days ago in the cashier's period of then (since handed over, or going on):
    // booked on that day.
    const QDate day = QDate::currentDate().addDays(-2);
    FilePeek db(m_office->office().databasePath());
    QVERIFY(db.exec("UPDATE user_shift SET start_date = ? WHERE user_id = ? AND device_id = ?",
                    {day.toString("yyyy-MM-dd") + " 08:00:00", counter().userId, counter().deviceId}));
    QJsonObject sent = request("8800004", TopUpRules::TopUp{80, 20, 0}, "k-late");
    sent.insert(wire::SettleTimeKey, day.toString("yyyy-MM-dd") + " 10:00:00");
    const QJsonObject data = topUp(sent).value(wire::DataKey).toObject();
    QCOMPARE(data.value("CreateDate"), QJsonValue(day.toString("yyyy-MM-dd") + "T10:00:00"));
    QCOMPARE(data.value(wire::TopUpDocument.numberKey), QJsonValue(wire::printedNumber(wire::TopUpDocument, day.toString("yyyyMMdd"), 1)));
}

void TestBackOfficeTopUp::refusals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown store") << "ContactId" << QJsonValue("nowhere") << "门店不存在";
    QTest::newRow("unknown user") << "CreateUserId" << QJsonValue("nobody") << "账户不存在";
    QTest::newRow("unknown device") << "DeviceId" << QJsonValue("none") << "设备不存在";
    QTest::newRow("unknown member") << "ClientId" << QJsonValue("x' OR '1'='1") << "会员不存在";
    QTest::newRow("amount 0") << wire::TopUpDocument.amountKey << QJsonValue(0) << "充值金额不正确";
    QTest::newRow("amount a word") << wire::TopUpDocument.amountKey << QJsonValue("abc") << "充值金额不正确";
    QTest::newRow("negative gift") << "FavAmt" << QJsonValue(-5) << "赠送金额不正确";
    QTest::newRow("unknown pay way") << "TopUpType" << QJsonValue(9) << "充值方式不正确";
}

void TestBackOfficeTopUp::refusals()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, message);
    const double before = balanceOf("8800001");
    QJsonObject sent = request("8800001", TopUpRules::TopUp{before, 100, 0}, "k-1");
    sent.insert(key, value);
    const QJsonObject reply = topUp(sent);
    QCOMPARE(reply.value(wire::SuccessKey), QJsonValue("false"));
    QCOMPARE(reply.value(wire::MessageKey).toString(), message);
    QCOMPARE(balanceOf("8800001"), before);
    QCOMPARE(receiveRows(), 0);
}

QTEST_MAIN(TestBackOfficeTopUp)
#include "tst_backoffice_topup.moc"
