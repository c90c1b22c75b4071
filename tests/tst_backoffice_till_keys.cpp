// Which till is which at a shared office, and who may log in how often. A till's key claims
// only its own device: a machine with a new key is a new till, never the store's existing one
// with its open period; the till the office runs in records its key, so books moved to a
// server know it; the operator gives a device of an earlier release to a till, lists a store's
// tills and retires one. Keys are kept as digests and the books are their owner's alone.
// Wrong passwords slow the address that sends them, an unknown account answers as a wrong
// password does, and a flood of logins leaves the other tills' saves their time.
#include "BoBooking.h"
#include "BoServedMark.h"
#include "BoSessions.h"
#include "BooksAudit.h"
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "FolderFiles.h"
#include "Ledger/PendingBills.h"
#include "ServerProcess.h"
#include "ShiftOffice.h"
#include "TestBooks.h"
#include "TillKey.h"
#include "Wire.h"
#include "WireLedger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using ShiftOffice::Store;
const QString FirstDevice = ShiftOffice::Device;
const QString WrongPassword = QStringLiteral("用户名或密码错误");
const QString Retired = QString::fromUtf8(wire::RetiredMessage);
const QString Stranger = QStringLiteral("192.0.2.66");
const QString OwnTill = QStringLiteral("192.0.2.10");

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

bool ok(const QJsonObject &reply)
{
    return ServerReply::isSuccess(reply);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

struct Till
{
    QString token;
    QString userId;
    QString deviceId;
    QString sobId;
    QJsonObject counter() const
    {
        return {{"ContactId", Store}, {"SOBId", sobId}, {"UserId", userId}, {"DeviceId", deviceId}};
    }
};

// A login's parameters: the merchant ("store001") or an employee ("store001:1001"), with
// what a till sends beside them.
QJsonObject loginParams(const QString &account, const QString &password, const QString &key,
                        const QString &contactId = QString(), const QString &boss = QString())
{
    if (account.contains(':')) {
        const QStringList parts = account.split(':');
        return {{"UserName", parts[1]}, {"Password", password}, {"LoginType", 2},
                {"ContactId", contactId.isNull() ? Store : contactId}, {"BossLoginName", boss.isNull() ? parts[0] : boss},
                {wire::DeviceKeyKey, key}};
    }
    return {{"UserName", account}, {"Password", password}, {"LoginType", 1}, {"ContactId", contactId},
            {"BossLoginName", boss}, {wire::DeviceKeyKey, key}};
}

// The office on books of the engine the test runs on, asked as tills over the network ask it.
class Books
{
public:
    Books()
    {
        m_books = TestBooks::onPostgres() ? TestBooks::freshPostgres() : QDir(dir.path()).filePath(QStringLiteral("books.db"));
        reopen();
    }
    // The office stops and starts again on the same books.
    void reopen()
    {
        office.reset();
        if (TestBooks::onPostgres())
            office.reset(new EmbeddedBackOffice(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(m_books), dir.path()}));
        else
            office.reset(new EmbeddedBackOffice(EmbeddedBackOffice::BooksFile{m_books}));
    }
    QString path() const { return office->databasePath(); }
    // The server's mark of how far it served these books, where a server of them keeps it.
    QString servedMark() const
    {
        return TestBooks::onPostgres() ? bo::servedMarkIn(dir.path()) : bo::servedMarkOf(m_books);
    }
    // The operator's copy of the books into copy, and that copy put back in their place with
    // the office stopped, as README's backup and restore make them; the office starts again.
    bool backUp(const QString &copy) const { return ServerProcess::backUp(m_books, copy); }
    bool putBack(const QString &copy)
    {
        office.reset();
        m_books = ServerProcess::putBack(m_books, copy);
        if (m_books.isEmpty())
            return false;
        reopen();
        return true;
    }

    QJsonObject served(const char *service, const char *method, const char *route, const QJsonObject &params,
                       const QString &token = QString(), const QString &peer = OwnTill, int *status = nullptr)
    {
        const EmbeddedBackOffice::Served s =
            office->serve(QLatin1String(service), QLatin1String(method), compact(params), QLatin1String(route), token, peer);
        if (status)
            *status = s.status;
        return parsed(s.body);
    }
    QJsonObject served(const wire::KnownRequest &request, const QJsonObject &params, const QString &token = QString(),
                       const QString &peer = OwnTill, int *status = nullptr)
    {
        return served(request.service, request.method, request.route, params, token, peer, status);
    }
    QJsonObject logInReply(const QJsonObject &params, const QString &peer = OwnTill)
    {
        return served(wire::requestOf(StandIn::Login), params, QString(), peer);
    }
    Till logIn(const QString &account, const QString &key, const QString &peer = OwnTill)
    {
        const QString password = account.contains(':') ? "583027" : "888888";
        const QJsonObject reply = logInReply(loginParams(account, password, key), peer);
        const QJsonObject d = reply.value(wire::DataKey).toObject();
        return Till{wire::tokenOf(reply), d.value("UserId").toString(), d.value("DeviceId").toString(),
                    d.value("SOBId").toString()};
    }
    // A till of store001 at work: its cashier 1001 logged in with key, the period open.
    Till atWork(const QString &key)
    {
        const Till till = logIn("store001:1001", key);
        if (openPeriod(till).isEmpty())
            QTest::qFail("the till's period did not open", __FILE__, __LINE__);
        return till;
    }
    // The login of the till the office runs in (no network, its own key).
    Till logInAsOwnTill(const QString &key)
    {
        const QJsonObject reply =
            parsed(office->post(StandIn::Service, StandIn::Login.method,
                                QString::fromUtf8(compact(loginParams("store001:1001", "583027", key))), StandIn::Login.route));
        const QJsonObject d = reply.value(wire::DataKey).toObject();
        return Till{wire::tokenOf(reply), d.value("UserId").toString(), d.value("DeviceId").toString(),
                    d.value("SOBId").toString()};
    }
    QString openPeriod(const Till &till, int *status = nullptr)
    {
        return served(wire::request::StartUserShiftInfo, till.counter(), till.token, OwnTill, status)
            .value(wire::DataKey)
            .toString();
    }
    // A bill of one water, paid in cash.
    QJsonObject sale(const Till &till)
    {
        FilePeek db(path());
        const QVariantList unit = db.rows("SELECT u.product_id, u.unit_id, u.sale_price_cents / 100.0 AS sale_price, p.product_name FROM product_unit u"
                                          " JOIN product p ON p.contact_id = u.contact_id AND p.product_id = u.product_id"
                                          " WHERE u.contact_id = ? AND u.bar_code = ?",
                                          {Store, QStringLiteral("6902345678903")})
                                      .value(0);
        const double price = unit.value(2).toDouble();
        const QJsonObject line{{"ProductId", unit.value(0).toString()}, {"UnitId", unit.value(1).toString()},
                               {"ProductName", unit.value(3).toString()}, {"BarCode", "6902345678903"},
                               {"SalePrice", price}, {"DiscountPrice", price}, {"SaleCount", 1},
                               {"SaleAmt", price}, {"AfterAmt", price}, {"AfterPrice", price}, {"DiscountRate", 100.0},
                               {"PointRule", 10.0}, {"FavType", "0"}};
        QJsonObject bill = till.counter();
        for (const char *amount : {"SaleAmt", wire::SaleDocument.amountKey, "ReceAmt", "CashAmt"})
            bill.insert(QLatin1String(amount), price);
        for (const char *zero : {"BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt", "GivechangeAmt", "FractionAmt", "DisAmt",
                                 "TotalPoints"})
            bill.insert(QLatin1String(zero), 0.0);
        bill.insert("DiscountRate", 100.0);
        bill.insert("ClientId", "");
        bill.insert("payType", "1");
        bill.insert(wire::BillKey, newKey());
        bill.insert("ProductList", QJsonArray{line});
        return bill;
    }
    QJsonObject sell(const Till &till, const QJsonObject &bill, const QString &peer = OwnTill)
    {
        return served(wire::requestOf(wire::SaleDocument), bill, till.token, peer);
    }
    // The operator's command on these books, through the server program itself. SQLite books
    // are one office's at a time: the office here lets go of them for the command, as a server
    // is stopped for it, and takes them again after; PostgreSQL books take the command while
    // the office serves them.
    int command(const QStringList &arguments, QString *output)
    {
        const bool oneOffice = !TestBooks::onPostgres();
        if (oneOffice)
            office.reset();
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(ServerProcess::program(), ServerProcess::servingArguments(m_books, dir.path()) + arguments);
        const bool ended = run.waitForFinished(120000);
        *output = QString::fromUtf8(run.readAll());
        if (oneOffice)
            reopen();
        if (!ended)
            return -1;
        return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }
    QString value(const QString &sql, const QVariantList &values = {})
    {
        FilePeek db(path());
        return db.value(sql, values).toString();
    }

    QTemporaryDir dir;
    std::unique_ptr<EmbeddedBackOffice> office;

private:
    QString m_books;
};

// The folder a till leaves behind when its machine dies: its key and its ledger of kept
// documents (as the till keeps them: waiting, left open by a crash, refused, voided).
class TillFolder
{
public:
    TillFolder(const QString &path, const QString &key) : m_path(path)
    {
        QDir().mkpath(QDir(path).filePath(QStringLiteral("assets")));
        QFile file(QDir(path).filePath(QStringLiteral("till.key")));
        if (file.open(QIODevice::WriteOnly))
            file.write(key.toLatin1() + '\n');
    }
    QString path() const { return m_path; }
    QString ledger() const { return QDir(m_path).filePath(QString::fromLatin1(wire::ledger::FilePath)); }
    // A document as the till enters it, settled a minute ago, then left in that state.
    void keep(const PendingBills::Kind &kind, QJsonObject document, PendingBills::State state,
              const QString &message = QString())
    {
        document.insert(PendingBills::settleTimeName(),
                        PendingBills::timeText(QDateTime::currentDateTime().addSecs(-60)));
        PendingBills ledger(this->ledger());
        QVERIFY(ledger.open(kind, document));
        if (state != PendingBills::State::Open)
            QVERIFY(ledger.setState(document.value(QLatin1String(kind.keyName)).toString(), state, message));
    }
    // A sale the office acknowledged with that reply, as the till keeps it after printing.
    void acknowledged(const QJsonObject &bill, const QJsonObject &reply) const
    {
        PendingBills ledger(this->ledger());
        PendingBills::Entry e;
        e.key = bill.value(wire::BillKey).toString();
        e.kind = QString::fromLatin1(wire::SaleDocument.name);
        e.document = bill;
        QVERIFY(ledger.acknowledge(e, reply));
    }

private:
    QString m_path;
};

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

class TestBackOfficeTillKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void newKeyIsANewTillNeverTheStoresDevice();
    void ownTillsKeyIsKnownToTheServer();
    void keysAreKeptAsDigests();
    void operatorGivesTheKeylessDeviceToATill();
    void retiredTillIsRefused();
    void retiredTillDeliversWhatItKeptAndNothingElse();
    void booksAreTheirOwnersAlone();
    void tillsShowTheirLastRequestAndOpenPeriodsFigures();
    void replacedMachineTakesItsKeyedDevice();
    void deadTillsKeptDocumentsBookedOnce();
    void collectRefusedWhileTheTillsProgramRuns();
    void deadTillsAcknowledgedDocumentsBackAfterARestore();
    void tillSetUpAfterTheCopyGivesItsBillsBackThroughItsFolder_data();
    void tillSetUpAfterTheCopyGivesItsBillsBackThroughItsFolder();
    void halfWrittenLedgerBooksWhatWasWritten();
    void refusedKeptDocumentsListed_data();
    void refusedKeptDocumentsListed();
    void refusalsKeptBoundedInSizeAndNumber();
    void tillsCountWhatWasRefused();

    void wrongPasswordsSlowTheSender_data();
    void wrongPasswordsSlowTheSender();
    void addressGuessingManyAccountsIsHeldBack();
    void unknownAccountAnswersAsAWrongPassword();
    void heldAccountOutlastsAFullTableOfGuesses();
    void loginFloodLeavesSavesTheirTime();
};

// Kept documents the office refused as they landed, of two tills of store001 and of a till of
// branch001, made once for the cases that read them.
struct RefusedDay
{
    struct Document
    {
        QString key;        // as the listing shows it
        QStringList said;   // what its line of the listing holds
    };
    Books b;
    Till first, second;
    QString price;                      // the water's, as the listing shows money
    QMap<QString, Document> documents;  // by the test's name of each

    RefusedDay()
    {
        first = b.atWork(newKey());
        second = b.atWork(newKey());
        const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        const QString tomorrow = QDateTime::currentDateTime().addDays(1).toString("yyyy-MM-dd 09:00:00");
        const QString member = b.value("SELECT client_id FROM client WHERE client_code = '8800001' AND contact_id = ?", {Store});
        FilePeek(b.path()).exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 0 WHERE client_id = ?", {member});

        // Paid from stored value she no longer holds.
        QJsonObject stored = b.sale(first);
        price = QString::number(stored.value(wire::SaleDocument.amountKey).toDouble(), 'f', 2);
        stored.insert("ClientId", member);
        stored.insert("CashAmt", 0.0);
        stored.insert("PreAmt", stored.value(wire::SaleDocument.amountKey));
        stored.insert("payType", "3");
        stored.insert(wire::SettleTimeKey, now);
        stored.insert(wire::KeptKey, 1);
        refuse("stored value", b.sell(first, stored), stored.value(wire::BillKey).toString(),
               {"till " + first.deviceId, "cashier 1001", "\tsale (no number printed)\t", "settled " + now,
                "member 8800001 张敏", QStringLiteral("\t%1 (储值卡 %1)\t").arg(price), "cause 会员储值卡余额不足"});

        // A top-up dated past the office's clock, with the number the till printed on it.
        const QString printed =
            wire::printedNumber(wire::TopUpDocument, QDate::currentDate().addDays(1).toString("yyyyMMdd"), 7);
        QJsonObject topUp{{"ContactId", Store}, {"SOBId", first.sobId}, {"CreateUserId", first.userId},
                          {"DeviceId", first.deviceId}, {"ClientId", member}, {"AmtCurReceive", 10}, {"FavAmt", 2},
                          {"TopUpType", 4}, {wire::ReceiveKey, newKey()}, {wire::SettleTimeKey, tomorrow},
                          {wire::KeptKey, 1}, {wire::PrintedNumberKey, printed}};
        refuse("late top-up", b.served(wire::requestOf(wire::TopUpDocument), topUp, first.token),
               topUp.value(wire::ReceiveKey).toString(),
               {"till " + first.deviceId, "\ttop-up " + printed + "\t", "settled " + tomorrow, "member 8800001 张敏",
                "\t10.00 (微信支付 10.00 储值赠送 2.00)\t", "cause 单据结算时间 " + tomorrow + " 晚于后台时间"});

        // Cash, dated before the cashier's first period at the other till.
        // Its key as a till may send one: shown, never a field, a line or a terminal's escape of its own.
        QJsonObject early = b.sale(second);
        const QString uuid = newKey();
        early.insert(wire::BillKey, "早\t\x1b[2J\n" + uuid);
        early.insert(wire::SettleTimeKey, "2001-01-01 10:00:00");
        early.insert(wire::KeptKey, 1);
        refuse("early sale", b.sell(second, early), early.value(wire::BillKey).toString(),
               {"till " + second.deviceId, "settled 2001-01-01 10:00:00", "member -",
                QStringLiteral("\t%1 (现金 %1)\t").arg(price), "cause 单据结算时间 2001-01-01 10:00:00 早于该收银员"},
               "早\\u0009\\u001b[2J\\n" + uuid);

        // A return of a pack of tissues, its money given back in cash, dated past the office's clock.
        const QVariantList tissue =
            FilePeek(b.path()).rows("SELECT product_id, unit_id FROM product_unit WHERE contact_id = ? AND bar_code = ?",
                                    {Store, "6907890123458"}).value(0);
        QJsonObject back = second.counter();
        for (const auto &[k, v] : std::initializer_list<std::pair<const char *, QJsonValue>>{
                 {"SaleId", ""}, {"ClientId", ""}, {"payType", "1"}, {"CashAmt", 1.0}, {"BankAmt", 0}, {"PreAmt", 0},
                 {"ReceAmt", 1.0}, {wire::ReturnDocument.amountKey, 1.0}, {"ReturnAmt", 1.0}, {"ProductCount", 1},
                 {wire::BillKey, newKey()}, {wire::SettleTimeKey, tomorrow}, {wire::KeptKey, 1}})
            back.insert(QLatin1String(k), v);
        back.insert("ProductList", QJsonArray{QJsonObject{{"ProductId", tissue.value(0).toString()},
                                                          {"UnitId", tissue.value(1).toString()},
                                                          {"ReturnCount", 1}, {"ReturnAmt", 1.0}}});
        refuse("late return", b.served(wire::requestOf(wire::ReturnDocument), back, second.token),
               back.value(wire::BillKey).toString(),
               {"till " + second.deviceId, "\treturn (no number printed)\t", "settled " + tomorrow, "member -",
                "\t-1.00 (现金 1.00)\t", "cause 单据结算时间 " + tomorrow + " 晚于后台时间"});

        // Another store's: never in store001's listing.
        const QJsonObject reply = b.logInReply(loginParams("branch001:1001", "583027", newKey(), ShiftOffice::Branch));
        const QJsonObject d = reply.value(wire::DataKey).toObject();
        const Till branch{wire::tokenOf(reply), d.value("UserId").toString(), d.value("DeviceId").toString(),
                          d.value("SOBId").toString()};
        QJsonObject theirs{{"ContactId", ShiftOffice::Branch}, {"SOBId", branch.sobId}, {"CreateUserId", branch.userId},
                           {"DeviceId", branch.deviceId},
                           {"ClientId", b.value("SELECT client_id FROM client WHERE contact_id = ? ORDER BY client_id LIMIT 1",
                                                {ShiftOffice::Branch})},
                           {"AmtCurReceive", 30}, {"FavAmt", 0}, {"TopUpType", 1}, {wire::ReceiveKey, newKey()},
                           {wire::SettleTimeKey, tomorrow}, {wire::KeptKey, 1}};
        refuse("branch", b.served(wire::requestOf(wire::TopUpDocument), theirs, branch.token),
               theirs.value(wire::ReceiveKey).toString(), {"\tbranch001\t", "\t30.00 (现金 30.00)\t"});
    }
    void refuse(const QString &name, const QJsonObject &reply, const QString &key, const QStringList &said,
                const QString &shown = QString())
    {
        if (ok(reply))
            QTest::qFail(qPrintable(name + " was booked"), __FILE__, __LINE__);
        if (b.value("SELECT count(*) FROM refused_document WHERE client_key = ?", {key}) != "1")
            QTest::qFail(qPrintable(name + " was not recorded: " + reply.value(wire::MessageKey).toString()), __FILE__, __LINE__);
        documents.insert(name, Document{shown.isEmpty() ? key : shown, said});
    }
};

std::unique_ptr<RefusedDay> theRefusedDay;

RefusedDay &refusedDay()
{
    if (!theRefusedDay)
        theRefusedDay = std::make_unique<RefusedDay>();
    return *theRefusedDay;
}

void TestBackOfficeTillKeys::initTestCase()
{
    if (TestBooks::onPostgres() && !TestBooks::postgresMissing().isEmpty())
        QSKIP(qPrintable(TestBooks::postgresMissing()));
}

void TestBackOfficeTillKeys::cleanupTestCase()
{
    theRefusedDay.reset();
}

void TestBackOfficeTillKeys::init()
{
    bo::loginTries::forgetAll();
}

// A second machine with a key the office never saw is a till of its own: it gets a new
// device, not the store's existing one, and not that device's open period.
void TestBackOfficeTillKeys::newKeyIsANewTillNeverTheStoresDevice()
{
    Books b;
    const Till own = b.logInAsOwnTill(newKey());
    QCOMPARE(own.deviceId, FirstDevice);
    const QString open = parsed(b.office->post(wire::request::StartUserShiftInfo.service,
                                               wire::request::StartUserShiftInfo.method,
                                               QString::fromUtf8(compact(own.counter())),
                                               wire::request::StartUserShiftInfo.route))
                             .value(wire::DataKey)
                             .toString();
    QVERIFY(!open.isEmpty());

    const Till second = b.logIn("store001:1001", newKey());
    QVERIFY(!second.token.isEmpty());
    QVERIFY(second.deviceId != FirstDevice);
    const QString itsPeriod = b.openPeriod(second);
    QVERIFY(!itsPeriod.isEmpty());
    QVERIFY(itsPeriod != open);
    // Naming the first till's device is refused, whatever the key.
    int status = 0;
    Till posing = second;
    posing.deviceId = FirstDevice;
    b.openPeriod(posing, &status);
    QCOMPARE(status, 401);

    // Books that never knew a key (no till logged in yet): the first key over the network is
    // still a new till.
    Books fresh;
    const Till first = fresh.logIn("store001", newKey());
    QVERIFY(!first.deviceId.isEmpty());
    QVERIFY(first.deviceId != FirstDevice);
    QCOMPARE(fresh.value("SELECT count(*) FROM device WHERE device_id = ? AND device_key IS NULL", {FirstDevice}), "1");
    // A key is the till's for good: the same key is the same device at every login.
    const QString key = newKey();
    const QString device = fresh.logIn("store001", key).deviceId;
    QCOMPARE(fresh.logIn("store001:1001", key).deviceId, device);
}

// The till the office runs in records its key at its login: once its books are served to
// tills over the network, that till is known as the device it always was, with its period.
void TestBackOfficeTillKeys::ownTillsKeyIsKnownToTheServer()
{
    Books b;
    const QString key = newKey();
    const Till own = b.logInAsOwnTill(key);
    QCOMPARE(own.deviceId, FirstDevice);
    const QString open = parsed(b.office->post(wire::request::StartUserShiftInfo.service,
                                               wire::request::StartUserShiftInfo.method,
                                               QString::fromUtf8(compact(own.counter())),
                                               wire::request::StartUserShiftInfo.route))
                             .value(wire::DataKey)
                             .toString();
    const Till served = b.logIn("store001:1001", key);
    QCOMPARE(served.deviceId, FirstDevice);
    QCOMPARE(b.openPeriod(served), open);
}

// The books keep a digest of each key: reading them does not give a key to log in with.
// Keys of an earlier release, kept as sent, become digests at the next start and still find
// their till.
void TestBackOfficeTillKeys::keysAreKeptAsDigests()
{
    Books b;
    const QString key = newKey();
    const QString device = b.logIn("store001", key).deviceId;
    const QString digest = "sha256:" + QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    QCOMPARE(b.value("SELECT device_key FROM device WHERE device_id = ?", {device}), digest);
    QCOMPARE(b.value("SELECT count(*) FROM device WHERE device_key LIKE ?", {"%" + key + "%"}), "0");

    // An earlier release's key in the clear.
    const QString older = newKey();
    {
        FilePeek db(b.path());
        QVERIFY(db.exec("UPDATE device SET device_key = ? WHERE device_id = ?", {older, FirstDevice}));
    }
    b.reopen();
    QCOMPARE(b.value("SELECT device_key FROM device WHERE device_id = ?", {FirstDevice}), bo::keyDigest(older));
    QCOMPARE(b.logIn("store001:1001", older).deviceId, FirstDevice);
}

// Books of an earlier release: the store's device has no key. The operator lists the store's
// tills, sees the one that logged in since as a new device and gives it the old one, period
// and all; its login in between ends, and its next login is the old device.
void TestBackOfficeTillKeys::operatorGivesTheKeylessDeviceToATill()
{
    Books b;
    const QString open = parsed(b.office->post(wire::request::StartUserShiftInfo.service,
                                               wire::request::StartUserShiftInfo.method,
                                               QString::fromUtf8(compact({{"ContactId", Store},
                                                                          {"UserId", ShiftOffice::Cashier},
                                                                          {"DeviceId", FirstDevice},
                                                                          {"SOBId", "sob"}})),
                                               wire::request::StartUserShiftInfo.route))
                             .value(wire::DataKey)
                             .toString();
    QVERIFY(!open.isEmpty());
    const QString key = newKey();
    const Till till = b.logIn("store001:1001", key);
    QVERIFY(till.deviceId != FirstDevice);

    QString out;
    QCOMPARE(b.command({"--tills", "store001"}, &out), 0);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    const auto lineOf = [&](const QString &device) {
        for (const QString &line : lines)
            if (line.startsWith(device))
                return line;
        return QString();
    };
    QVERIFY2(lineOf(FirstDevice).contains("no key") && lineOf(FirstDevice).contains(open), qPrintable(out));
    QVERIFY2(lineOf(till.deviceId).contains("keyed") && lineOf(till.deviceId).contains("first login 2"), qPrintable(out));

    QCOMPARE(b.command({"--give", till.deviceId, "--to", FirstDevice}, &out), 1);   // the other way round
    QCOMPARE(b.command({"--give", FirstDevice, "--to", till.deviceId}, &out), 0);
    int status = 0;
    b.openPeriod(till, &status);
    QCOMPARE(status, 401);
    const Till again = b.logIn("store001:1001", key);
    QCOMPARE(again.deviceId, FirstDevice);
    QCOMPARE(b.openPeriod(again), open);
    // Given once: the device is a till's now.
    QVERIFY(b.command({"--give", FirstDevice, "--to", till.deviceId}, &out) != 0);
}

// A stolen or replaced till is retired: its tokens end at once, its key is refused at every
// login, and what it booked stays, once, in its own period.
void TestBackOfficeTillKeys::retiredTillIsRefused()
{
    Books b;
    const QString key = newKey();
    const Till till = b.logIn("store001:1001", key);
    const QString period = b.openPeriod(till);
    QVERIFY(!period.isEmpty());
    QVERIFY(ok(b.sell(till, b.sale(till))));
    const Till other = b.logIn("store001:1000", newKey());
    QVERIFY(!b.openPeriod(other).isEmpty());

    QString out;
    QCOMPARE(b.command({"--retire", till.deviceId}, &out), 0);
    int status = 0;
    b.served(wire::requestOf(wire::SaleDocument), b.sale(till), till.token, OwnTill, &status);
    QCOMPARE(status, 401);
    const QJsonObject login = b.logInReply(loginParams("store001:1001", "583027", key));
    QVERIFY(!ok(login));
    QCOMPARE(login.value(wire::MessageKey).toString(), Retired);
    QCOMPARE(b.value("SELECT count(*) FROM till_session WHERE device_id = ? AND ended_at IS NULL", {till.deviceId}), "0");
    QCOMPARE(b.value("SELECT count(*) FROM sale_bill WHERE device_id = ? AND shift_id = ?", {till.deviceId, period}), "1");
    // The other till goes on.
    QVERIFY(ok(b.sell(other, b.sale(other))));
    QCOMPARE(b.command({"--tills", Store}, &out), 0);
    QVERIFY2(out.contains(till.deviceId + "\tretired "), qPrintable(out));
    QVERIFY(b.command({"--retire", "no-such-device"}, &out) != 0);
}

// A retired till that starts again holding bills it kept while its office was away logs in to
// deliver them: each booked once in its own period, decided as any kept bill; a bill settled
// after its retirement is refused with why (and the refusal recorded, as for kept bills); any
// other request with that login is refused and reads nothing. Then its period is handed over
// from the books. A till that keeps nothing is refused as before.
void TestBackOfficeTillKeys::retiredTillDeliversWhatItKeptAndNothingElse()
{
    Books b;
    const BooksAudit::Openings openings = BooksAudit::openingsNow(b.path());
    const QString key = newKey();
    const Till till = b.atWork(key);
    const QString period = b.openPeriod(till);
    QVERIFY(ok(b.sell(till, b.sale(till))));
    // Settled while the office was away: kept at the till.
    QJsonObject kept = b.sale(till);
    kept.insert(PendingBills::settleTimeName(), PendingBills::timeText(QDateTime::currentDateTime().addSecs(-60)));
    kept.insert(PendingBills::keptName(), 1);
    // It used one of the store's coupons; another stays the store's.
    const QString coupon = b.value("SELECT coupon_id FROM coupon WHERE contact_id = ? AND coupon_state = 0"
                                   " ORDER BY coupon_id LIMIT 1", {Store});
    const QString another = b.value("SELECT coupon_id FROM coupon WHERE contact_id = ? AND coupon_state = 0"
                                    " AND coupon_id <> ? ORDER BY coupon_id LIMIT 1", {Store, coupon});
    QVERIFY(!coupon.isEmpty() && !another.isEmpty());
    kept.insert("CouponIdList", QJsonArray{QJsonObject{{"CouponId", coupon}}});
    QString out;
    QCOMPARE(b.command({"--retire", till.deviceId}, &out), 0);
    const QDateTime retiredAt =
        QDateTime::fromString(b.value("SELECT retired_at FROM device WHERE device_id = ?", {till.deviceId}), "yyyy-MM-dd HH:mm:ss");
    QVERIFY(retiredAt.isValid());

    // It declares what it keeps: the kept bill, by its key.
    const QJsonArray declared{kept.value(wire::BillKey)};
    const auto logIn = [&](const QJsonValue &keptCount, const QJsonArray &keys) {
        QJsonObject params = loginParams("store001:1001", "583027", key);
        if (!keptCount.isUndefined())
            params.insert(wire::KeptCountKey, keptCount);
        params.insert(wire::KeptKeysKey, keys);
        return b.logInReply(params);
    };
    for (const QJsonValue &nothingKept : {QJsonValue(QJsonValue::Undefined), QJsonValue(0), QJsonValue("x")}) {
        const QJsonObject refused = logIn(nothingKept, declared);
        QVERIFY(!ok(refused));
        QCOMPARE(refused.value(wire::MessageKey).toString(), Retired);
    }
    // Its logins as the books kept them before: the delivery's is the office's own record of it.
    QVERIFY(FilePeek(b.path()).exec("UPDATE device SET first_login_at = '2026-01-02 08:00:00',"
                                    " last_login_at = '2026-01-02 09:00:00' WHERE device_id = ?",
                                    {till.deviceId}));
    const QJsonObject in = logIn(1, declared);
    QVERIFY2(ok(in), compact(in).constData());
    QCOMPARE(b.value("SELECT last_login_at FROM device WHERE device_id = ?", {till.deviceId}),
             QStringLiteral("2026-01-02 09:00:00"));
    QCOMPARE(b.command({"--tills", "store001"}, &out), 0);
    const QRegularExpression logins(QRegularExpression::escape(till.deviceId)
                                    + "\\tretired [^\\t]+\\tfirst login 2026-01-02 08:00:00\\tlast login (\\S+ \\S+)\\t");
    const QRegularExpressionMatch listed = logins.match(out);
    QVERIFY2(listed.hasMatch() && listed.captured(1) >= retiredAt.toString("yyyy-MM-dd HH:mm:ss"), qPrintable(out));
    QCOMPARE(in.value(wire::MessageKey).toString(), Retired);
    const QJsonObject data = in.value(wire::DataKey).toObject();
    QCOMPARE(data.value(wire::DeviceRetiredKey).toBool(), true);
    QCOMPARE(data.value("DeviceId").toString(), till.deviceId);
    const Till delivering{wire::tokenOf(in), data.value("UserId").toString(), till.deviceId, till.sobId};
    QVERIFY(!delivering.token.isEmpty());
    // Nothing of the store's data comes with it.
    for (const char *withheld : {"UserPerm", "PayPicUrl", "IsAdmin", "OpenKeyboardId"})
        QVERIFY2(!data.contains(QLatin1String(withheld)), withheld);

    const QString bills = "SELECT count(*) FROM sale_bill WHERE device_id = ? AND shift_id = ?";
    const QJsonObject booked = b.sell(delivering, kept);
    QVERIFY2(ok(booked), compact(booked).constData());
    const QString number = booked.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString();
    QCOMPARE(b.value(bills, {till.deviceId, period}), "2");
    // Sent again (its answer lost, or the till started once more): the same bill, once.
    const QJsonObject again = b.sell(delivering, kept);
    QCOMPARE(again.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString(), number);
    const QJsonObject secondStart = logIn(1, declared);
    const Till restarted{wire::tokenOf(secondStart), delivering.userId,
                         till.deviceId, till.sobId};
    QCOMPARE(b.sell(restarted, kept).value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString(), number);
    QCOMPARE(b.value(bills, {till.deviceId, period}), "2");

    // Settled after the retirement: refused with why, the refusal recorded as for kept bills.
    QJsonObject late = b.sale(till);
    late.insert(PendingBills::settleTimeName(), PendingBills::timeText(retiredAt.addSecs(5)));
    late.insert(PendingBills::keptName(), 1);
    const QJsonObject lateReply = b.sell(delivering, late);
    QVERIFY(!ok(lateReply));
    QVERIFY2(lateReply.value(wire::MessageKey).toString().contains("晚于本机停用时间"), compact(lateReply).constData());
    QCOMPARE(b.value("SELECT count(*) FROM refused_document WHERE client_key = ? AND device_id = ?",
                     {late.value(wire::BillKey).toString(), till.deviceId}),
             "1");
    // A bill settled now (not kept) is no delivery.
    QJsonObject now = b.sale(till);
    const QJsonObject nowReply = b.sell(delivering, now);
    QVERIFY(!ok(nowReply));
    QVERIFY2(nowReply.value(wire::MessageKey).toString().contains("只能上传停用前保存的单据"), compact(nowReply).constData());
    QCOMPARE(b.value(bills, {till.deviceId, period}), "2");
    // A kept bill it did not declare at this login: refused with why, whatever it kept.
    QJsonObject undeclared = b.sale(till);
    undeclared.insert(PendingBills::settleTimeName(), PendingBills::timeText(retiredAt.addSecs(-30)));
    undeclared.insert(PendingBills::keptName(), 1);
    const QJsonObject undeclaredReply = b.sell(delivering, undeclared);
    QVERIFY(!ok(undeclaredReply));
    QVERIFY2(undeclaredReply.value(wire::MessageKey).toString().contains("未在本次登录时申报"), compact(undeclaredReply).constData());
    QCOMPARE(b.value(bills, {till.deviceId, period}), "2");
    // Nor a kept cash top-up it did not declare: the member's account does not move.
    const QString member = b.value("SELECT client_id FROM client WHERE client_code = '8800004'");
    const QString held = b.value("SELECT pre_amt_cents / 100.0 FROM client WHERE client_id = ?", {member});
    QJsonObject topUp = till.counter();
    topUp.remove("UserId");
    for (const auto &[k, v] : std::initializer_list<std::pair<const char *, QJsonValue>>{
             {"CreateUserId", till.userId}, {"ClientId", member}, {"AmtCurReceive", 5000.0}, {"FavAmt", 0.0},
             {"TopUpType", 1}, {wire::ReceiveKey, newKey()},
             {wire::SettleTimeKey, PendingBills::timeText(retiredAt.addSecs(-30))}, {wire::KeptKey, 1}})
        topUp.insert(QLatin1String(k), v);
    const QJsonObject topUpReply =
        b.served(wire::requestOf(wire::TopUpDocument), topUp, delivering.token);

    QVERIFY2(!ok(topUpReply) && topUpReply.value(wire::MessageKey).toString().contains("未在本次登录时申报"),
             compact(topUpReply).constData());
    QCOMPARE(b.value("SELECT pre_amt_cents / 100.0 FROM client WHERE client_id = ?", {member}), held);
    // A declaration whose count names more documents than its keys, or a key twice: no login.
    QVERIFY(!ok(logIn(2, declared)));
    QVERIFY(!ok(logIn(2, QJsonArray{kept.value(wire::BillKey), kept.value(wire::BillKey)})));

    // Coupons: only those of a bill it delivered, named by its key, and of those only the ones
    // the bill carries.
    const QJsonArray coupons{QJsonObject{{"CouponId", coupon}}, QJsonObject{{"CouponId", another}}};
    QVERIFY(!ok(b.served(wire::requestOf(StandIn::TicketUsed),
                         {{"CouponIdList", coupons}, {wire::BillKey, late.value(wire::BillKey)}}, delivering.token)));
    QVERIFY(ok(b.served(wire::requestOf(StandIn::TicketUsed),
                        {{"CouponIdList", coupons}, {wire::BillKey, kept.value(wire::BillKey)}}, delivering.token)));
    QCOMPARE(b.value("SELECT coupon_state FROM coupon WHERE coupon_id = ?", {coupon}), "3");
    QCOMPARE(b.value("SELECT coupon_state FROM coupon WHERE coupon_id = ?", {another}), "0");

    // Anything else: refused, nothing of the store in the answer.
    const wire::KnownRequest others[]{wire::request::DownloadCatalogue, wire::request::GetClientInfoByPhoneOrCode,
                                      wire::requestOf(StandIn::SyncData), wire::request::StartUserShiftInfo,
                                      wire::request::QueryTotalSaleDetail};
    QJsonObject asked = till.counter();
    asked.insert("PhoneOrCode", "8800001");
    asked.insert("Type", "2");
    for (const wire::KnownRequest &other : others) {
        int status = 0;
        const QJsonObject reply = b.served(other, asked, delivering.token, OwnTill, &status);
        QVERIFY2(status == 403 && !ok(reply) && !reply.contains(wire::DataKey),
                 qPrintable(QLatin1String(other.method) + ": " + compact(reply)));
        QVERIFY2(reply.value(wire::MessageKey).toString().startsWith(Retired), qPrintable(compact(reply)));
    }
    QCOMPARE(b.value("SELECT count(*) FROM user_shift WHERE device_id = ?", {till.deviceId}), "1");

    // The period the bill landed in stays open; the operator hands it over from the books.
    QCOMPARE(b.command({"--hand-over", till.deviceId}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("handed over period %1 of cashier 1001").arg(period)), qPrintable(out));
    QVERIFY2(out.contains("销售笔数 2"), qPrintable(out));
    const QStringList faults = BooksAudit::audit(b.path(), QString(), openings);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// The books file and what SQLite keeps beside it, and a till's key file and what its assets/
// keep, are readable by their owner alone, whatever the process's umask, also where an earlier
// release left them readable by all.
void TestBackOfficeTillKeys::booksAreTheirOwnersAlone()
{
    const mode_t before = umask(022);
    QTemporaryDir home;
    QCOMPARE(QFileInfo(QDir(home.path()).filePath("till.key")).exists(), false);
    QVERIFY(!TillKey::of(home.path()).isEmpty());
    struct stat st;
    QCOMPARE(stat(QFile::encodeName(QDir(home.path()).filePath("till.key")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    const auto mode = [&st](const QString &file) {
        return stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(0);
    };

    // A till's home as an earlier release left it, readable by all: its key, the login database
    // with the password digests, the kept documents, the catalogue copy and its backup, each
    // with what SQLite keeps beside it. This release's first start makes them the user's alone.
    QTemporaryDir earlier;
    const QDir old(earlier.path());
    QVERIFY(old.mkpath("assets") && old.mkpath("dbBackup"));
    const QString ledgerFile = QString::fromLatin1(wire::ledger::FilePath);
    const QStringList kept{"till.key", "assets/kolva_login_user.db", ledgerFile, ledgerFile + "-wal", ledgerFile + "-shm",
                           "assets/ALL_DB_sob6.db",
                           "dbBackup/ALL_DB_sob6_isclear_20261216.db"};
    for (const QString &name : kept) {
        QFile file(old.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name == "till.key" ? "0123456789abcdef0123456789abcdef\n" : "x");
        file.close();
        QVERIFY(QFile::setPermissions(old.filePath(name), QFileDevice::Permissions(0x6644)));
    }
    TillKey::keepToOwner(old.path());
    for (const QString &name : kept)
        QVERIFY2(mode(old.filePath(name)) == 0600, qPrintable(QStringLiteral("%1 %2").arg(name).arg(mode(old.filePath(name)), 0, 8)));
    QVERIFY(QFile::setPermissions(old.filePath("till.key"), QFileDevice::Permissions(0x6644)));
    QCOMPARE(TillKey::of(old.path()), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QCOMPARE(mode(old.filePath("till.key")), mode_t(0600));
    // A ledger made now is its user's alone from its first byte, and so is what SQLite keeps beside it.
    {
        const QString ledger = QDir(home.path()).filePath(wire::ledger::FilePath);
        PendingBills made(ledger);
        QVERIFY(made.keep(QJsonObject{{wire::BillKey, newKey()}, {wire::SaleDocument.amountKey, 1.0}}));
        for (const char *beside : {"", "-wal", "-shm"})
            QVERIFY2(mode(ledger + QLatin1String(beside)) == 0600, beside);
    }
    if (TestBooks::onPostgres()) {
        umask(before);
        return;
    }
    // New books, and books of an earlier release made readable by all.
    QTemporaryDir dir;
    const QString older = QDir(dir.path()).filePath("older.db");
    {
        EmbeddedBackOffice made(EmbeddedBackOffice::BooksFile{older});
    }
    QVERIFY(QFile::setPermissions(older, QFileDevice::Permissions(0x6644)));
    for (const QString &path : {QDir(dir.path()).filePath("books.db"), older}) {
        EmbeddedBackOffice office(EmbeddedBackOffice::BooksFile{path});
        QVERIFY(ok(parsed(office.serve(StandIn::Service, StandIn::Login.method,
                                       compact(loginParams("store001", "888888", newKey())), StandIn::Login.route,
                                       QString(), OwnTill)
                              .body)));
        for (const char *beside : {"", "-wal", "-shm"}) {
            const QString file = path + QLatin1String(beside);
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            QCOMPARE(stat(QFile::encodeName(file).constData(), &st), 0);
            QVERIFY2((st.st_mode & 0777) == 0600, qPrintable(QStringLiteral("%1 %2").arg(file).arg(st.st_mode & 0777, 0, 8)));
        }
    }
    umask(before);
}

// The operator's list: each till's last request and where it came from, and for an open
// period the figures its handover would print now.
void TestBackOfficeTillKeys::tillsShowTheirLastRequestAndOpenPeriodsFigures()
{
    Books b;
    const Till till = b.logIn("store001:1001", newKey());
    const QString period = b.openPeriod(till);
    const QJsonObject bill = b.sale(till);
    QVERIFY(ok(b.sell(till, bill)));
    const QString price = QString::number(bill.value(wire::SaleDocument.amountKey).toDouble(), 'f', 2);
    QString out;
    QCOMPARE(b.command({"--tills", "store001"}, &out), 0);
    const QStringList lines = out.split('\n');
    int at = -1;
    for (int i = 0; i < lines.size() && at < 0; ++i)
        if (lines.at(i).startsWith(till.deviceId + '\t'))
            at = i;
    QVERIFY2(at >= 0 && at + 1 < lines.size(), qPrintable(out));
    QVERIFY2(QRegularExpression(QStringLiteral("\tlast request 20\\d\\d-\\d\\d-\\d\\d [0-9:]{8} from %1\topen period %2 \\(cashier"
                                               " 1001, since ")
                                    .arg(QRegularExpression::escape(OwnTill), period))
                 .match(lines.at(at))
                 .hasMatch(),
             qPrintable(lines.at(at)));
    QCOMPARE(lines.at(at + 1).section(": ", 1),
             QStringLiteral("总现金 %1 销售额 %1 销售笔数 1 现金 %1 银联卡 0.00 储值卡 0.00 支付宝 0.00 微信支付 0.00 收银合计 %1"
                            " 退货金额 0.00 退货笔数 0 储值金额 0.00 (现金 0.00 银联卡 0.00 支付宝 0.00 微信 0.00) 储值赠送 0.00")
                 .arg(price));
    QVERIFY(lines.at(at + 1).startsWith(QStringLiteral("\tperiod %1 of cashier 1001 since ").arg(period)));
}

// A till's machine replaced: the new machine logs in as a new device, and the operator gives it
// the old device, keyed as it is, with its open period. The old machine's key is refused from
// then on, and its logins end.
void TestBackOfficeTillKeys::replacedMachineTakesItsKeyedDevice()
{
    Books b;
    const QString oldKey = newKey(), newMachine = newKey();
    const Till old = b.logIn("store001:1001", oldKey);
    const QString period = b.openPeriod(old);
    QVERIFY(ok(b.sell(old, b.sale(old))));
    const Till replacing = b.logIn("store001:1001", newMachine);
    QVERIFY(replacing.deviceId != old.deviceId);

    // The old machine came first, a day before.
    {
        FilePeek db(b.path());
        QVERIFY(db.exec("UPDATE device SET first_login_at = '2026-01-02 08:00:00' WHERE device_id = ?", {old.deviceId}));
    }
    const QString lastLogin = b.value("SELECT last_login_at FROM device WHERE device_id = ?", {replacing.deviceId});
    QString out;
    QCOMPARE(b.command({"--give", old.deviceId, "--to", replacing.deviceId}, &out), 1);
    QVERIFY2(out.contains("--keyed"), qPrintable(out));
    QCOMPARE(b.command({"--give", old.deviceId, "--to", replacing.deviceId, "--keyed"}, &out), 0);
    QVERIFY2(out.contains("the key of the machine it replaced is refused"), qPrintable(out));
    for (const Till &ended : {old, replacing}) {
        int status = 0;
        b.openPeriod(ended, &status);
        QCOMPARE(status, 401);
    }
    const Till again = b.logIn("store001:1001", newMachine);
    QCOMPARE(again.deviceId, old.deviceId);
    QCOMPARE(b.openPeriod(again), period);
    QVERIFY(ok(b.sell(again, b.sale(again))));
    QCOMPARE(b.value("SELECT count(*) FROM sale_bill WHERE device_id = ? AND shift_id = ?", {old.deviceId, period}), "2");
    const QJsonObject refused = b.logInReply(loginParams("store001:1001", "583027", oldKey));
    QCOMPARE(refused.value(wire::MessageKey).toString(), Retired);
    QCOMPARE(b.command({"--tills", "store001"}, &out), 0);
    QVERIFY2(out.contains(replacing.deviceId + "\tretired "), qPrintable(out));
    // The device keeps its own first login; its last is the new machine's.
    QVERIFY2(out.contains(old.deviceId + "\tkeyed\tfirst login 2026-01-02 08:00:00\tlast login "), qPrintable(out));
    QVERIFY(b.value("SELECT last_login_at FROM device WHERE device_id = ?", {old.deviceId}) >= lastLogin);
}

// A till dies holding kept documents. While it is logged in its folder is not read (it may still
// send them, or void its open bill); retired, its folder is read: what it kept is booked once, in
// the period the office books a kept document in, each by its key (one the office booked before,
// whose answer the till never got, is not booked again); what it refused or voided is named and
// not sent; one the office refuses is named with why. Read twice, nothing is booked twice. Then
// its open period is handed over from the books, and the books add up. The till's folder is read,
// never written.
void TestBackOfficeTillKeys::deadTillsKeptDocumentsBookedOnce()
{
    Books b;
    const BooksAudit::Openings openings = BooksAudit::openingsNow(b.path());
    const QString key = newKey();
    const Till till = b.atWork(key);
    const QString period = b.openPeriod(till);
    TillFolder folder(b.dir.filePath("dead till"), key);
    const QJsonObject waiting = b.sale(till), open = b.sale(till), answered = b.sale(till);
    folder.keep(PendingBills::saleKind(), waiting, PendingBills::State::Waiting);
    folder.keep(PendingBills::saleKind(), open, PendingBills::State::Open);
    // Booked, its answer lost on the way back: the till still keeps it.
    const QJsonObject booked = b.sell(till, answered);
    QVERIFY(ok(booked));
    folder.keep(PendingBills::saleKind(), answered, PendingBills::State::Waiting);
    folder.keep(PendingBills::saleKind(), b.sale(till), PendingBills::State::Refused, "会员不存在");
    folder.keep(PendingBills::saleKind(), b.sale(till), PendingBills::State::Void);
    QJsonObject topUp = till.counter();
    topUp.remove("UserId");
    for (const auto &[k, v] : std::initializer_list<std::pair<const char *, QJsonValue>>{
             {"CreateUserId", till.userId}, {"ClientId", b.value("SELECT client_id FROM client WHERE client_code = '8800001'")},
             {"AmtCurReceive", 10.0}, {"FavAmt", 0.0}, {"TopUpType", 1}, {wire::ReceiveKey, newKey()}})
        topUp.insert(QLatin1String(k), v);
    folder.keep(PendingBills::topUpKind(), topUp, PendingBills::State::Waiting);
    QJsonObject empty = b.sale(till);
    empty.insert("ProductList", QJsonArray());
    folder.keep(PendingBills::saleKind(), empty, PendingBills::State::Waiting);
    const QMap<QString, QByteArray> ledger = filesOf(QDir(folder.path()).filePath("assets"));
    const QString bills = "SELECT count(*) FROM sale_bill WHERE device_id = ? AND shift_id = ?";

    // Logged in, it works: nothing read, nothing booked.
    QString out;
    QCOMPARE(b.command({"--collect", folder.path()}, &out), 1);
    QVERIFY2(out.contains(QStringLiteral("the till %1 of %2 is logged in at the office").arg(till.deviceId, folder.path())),
             qPrintable(out));
    QCOMPARE(b.value(bills, {till.deviceId, period}), "1");

    QCOMPARE(b.command({"--retire", till.deviceId}, &out), 0);
    for (int round = 1; round <= 2; ++round) {
        QCOMPARE(b.command({"--collect", folder.path()}, &out), 1);   // one refused by the office
        const auto saidOf = [&out](const QJsonObject &document, const char *keyName = wire::BillKey) {
            for (const QString &line : out.split('\n'))
                if (line.contains(document.value(QLatin1String(keyName)).toString()))
                    return line;
            return QString();
        };
        const QString first = round == 1 ? "booked as XS" : "booked already as XS";
        QVERIFY2(saidOf(waiting).contains(first), qPrintable(out));
        QVERIFY2(saidOf(open).contains(first), qPrintable(out));
        QVERIFY2(saidOf(answered).contains("booked already as " + booked.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString()),
                 qPrintable(out));
        QVERIFY2(saidOf(topUp, wire::ReceiveKey).contains(round == 1 ? "booked as CZ" : "booked already as CZ"), qPrintable(out));
        QVERIFY2(saidOf(empty).contains("refused by the office: 销售单没有商品"), qPrintable(out));
        QVERIFY2(out.contains("refused before (会员不存在); not sent again"), qPrintable(out));
        QVERIFY2(out.contains("voided at the till; not sent"), qPrintable(out));
        QVERIFY2(out.contains(round == 1 ? "7 kept documents: 3 booked now, 1 booked before, 1 refused, 2 not sent"
                                         : "7 kept documents: 0 booked now, 4 booked before, 1 refused, 2 not sent"),
                 qPrintable(out));
        // Each in the period open at its till, once.
        QCOMPARE(b.value(bills, {till.deviceId, period}), "3");
        QCOMPARE(b.value("SELECT count(*) FROM client_receive WHERE device_id = ? AND shift_id = ?", {till.deviceId, period}),
                 "1");
    }
    QCOMPARE(filesOf(QDir(folder.path()).filePath("assets")), ledger);

    // The retired till's period handed over from the books, with what was collected in it.
    QCOMPARE(b.command({"--hand-over", till.deviceId}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("handed over period %1 of cashier 1001").arg(period)), qPrintable(out));
    QVERIFY2(out.contains("销售笔数 3") && out.contains("储值金额 10.00"), qPrintable(out));
    QCOMPARE(b.value("SELECT count(*) FROM shift_handover WHERE shift_id = ?", {period}), "1");
    QCOMPARE(b.command({"--hand-over", till.deviceId}, &out), 0);
    QVERIFY2(out.contains("has no open period"), qPrintable(out));
    const QStringList faults = BooksAudit::audit(b.path(), QString(), openings);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// The boss's listing of what tills kept and the office refused: each with what it was (its till,
// cashier, member, number printed, money and how it was paid, as the till sent it), why, and
// when it landed; of one store or every store; of a day the documents were settled or landed.
void TestBackOfficeTillKeys::refusedKeptDocumentsListed_data()
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString tomorrow = QDate::currentDate().addDays(1).toString("yyyy-MM-dd");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("last");
    QTest::newRow("empty books") << QStringList{"store001"} << QStringList{}
                                 << "no kept document of store001 was refused";
    QTest::newRow("a store") << QStringList{"store001"}
                             << QStringList{"stored value", "late top-up", "early sale", "late return"}
                             << "refused kept documents 4 (net %1) of store001: each customer";
    QTest::newRow("the other store") << QStringList{"branch001"} << QStringList{"branch"}
                                     << "refused kept documents 1 (net 30.00) of branch001: each customer";
    QTest::newRow("every store") << QStringList{}
                                 << QStringList{"stored value", "late top-up", "early sale", "late return", "branch"}
                                 << "refused kept documents 5 (net %2) of any store: each customer";
    QTest::newRow("landed today") << QStringList{"store001", "--day", today}
                                  << QStringList{"stored value", "late top-up", "early sale", "late return"}
                                  << "refused kept documents 4 (net %1) of store001 settled or landed on " + today;
    QTest::newRow("settled that day") << QStringList{"store001", "--day", "2001-01-01"} << QStringList{"early sale"}
                                      << "refused kept documents 1 (net %3) of store001 settled or landed on 2001-01-01";
    QTest::newRow("settled tomorrow, every store") << QStringList{"--day", tomorrow}
                                                   << QStringList{"late top-up", "late return", "branch"}
                                                   << "refused kept documents 3 (net 39.00) of any store settled or";
    QTest::newRow("a day without") << QStringList{"store001", "--day", "2000-01-01"} << QStringList{}
                                   << "no kept document of store001 settled or landed on 2000-01-01 was refused";
    QTest::newRow("no such store") << QStringList{"store999"} << QStringList{} << "no store is store999";
}

void TestBackOfficeTillKeys::refusedKeptDocumentsListed()
{
    QFETCH(QStringList, asked);
    QFETCH(QStringList, listed);
    QFETCH(QString, last);
    std::unique_ptr<Books> fresh;
    if (QByteArray(QTest::currentDataTag()) == "empty books")
        fresh = std::make_unique<Books>();
    RefusedDay *day = fresh ? nullptr : &refusedDay();
    Books &b = fresh ? *fresh : day->b;
    if (day && last.contains('%')) {
        const double price = day->price.toDouble();
        last.replace("%1", QString::number(2 * price + 9.0, 'f', 2))
            .replace("%2", QString::number(2 * price + 39.0, 'f', 2))
            .replace("%3", day->price);
    }
    const QString sums = b.value("SELECT count(*) FROM refused_document") + "/" + b.value("SELECT count(*) FROM sale_bill");
    QString out;
    QCOMPARE(b.command(QStringList{"--refused"} + asked, &out), last.startsWith("no store") ? 1 : 0);
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.last().contains(last), qPrintable(out));
    lines.removeLast();
    QCOMPARE(lines.size(), listed.size());
    // In the order they landed, each with what it was and why.
    for (int i = 0; i < listed.size(); ++i) {
        const RefusedDay::Document &d = day->documents.value(listed.at(i));
        QVERIFY2(lines.at(i).startsWith("landed " + QDate::currentDate().toString("yyyy-MM-dd") + " "), qPrintable(lines.at(i)));
        QVERIFY2(lines.at(i).endsWith("\tkey " + d.key), qPrintable(listed.at(i) + ": " + lines.at(i)));
        for (const QString &part : d.said)
            QVERIFY2(lines.at(i).contains(part), qPrintable(listed.at(i) + " lacks " + part + ": " + lines.at(i)));
    }
    // It only reads.
    QCOMPARE(b.value("SELECT count(*) FROM refused_document") + "/" + b.value("SELECT count(*) FROM sale_bill"), sums);
}

// Each till's refused kept documents beside its figures: how many and their money, and those
// settled in an open period under that period's figures, which do not hold them.
// A till's kept bills refused by the hundred, each with a field of hundreds of kilobytes: each
// refusal kept with what shows it, its document cut to its figures; past the day's bound only
// counted.
void TestBackOfficeTillKeys::refusalsKeptBoundedInSizeAndNumber()
{
    Books b;
    const Till till = b.atWork(newKey());
    b.openPeriod(till);
    const QString pad(300 * 1024, QLatin1Char('x'));
    const int posted = int(bo::RefusalsKeptPerTillDay) + 10;
    for (int i = 0; i < posted; ++i) {
        QJsonObject bill = b.sale(till);
        bill.insert(PendingBills::settleTimeName(), QStringLiteral("2099-01-01 10:00:00"));
        bill.insert(PendingBills::keptName(), 1);
        if (i < 20)
            bill.insert(QStringLiteral("SaleRemark"), pad);
        const QJsonObject reply = b.sell(till, bill);
        QVERIFY2(!ok(reply) && reply.value(wire::MessageKey).toString().contains("晚于后台时间"), compact(reply).constData());
    }
    QCOMPARE(b.value("SELECT count(*) FROM refused_document WHERE device_id = ?", {till.deviceId}).toInt(),
             int(bo::RefusalsKeptPerTillDay));
    QVERIFY(b.value("SELECT max(length(document_json)) FROM refused_document").toInt() < bo::RefusedDocumentChars);
    const QJsonObject cut = QJsonDocument::fromJson(
        b.value("SELECT document_json FROM refused_document ORDER BY book_seq LIMIT 1").toUtf8()).object();
    QVERIFY(cut.value("ClientDocumentChars").toInt() > pad.size());
    QCOMPARE(cut.value("ProductListCount").toInt(), 1);
    QVERIFY(cut.contains(wire::SaleDocument.amountKey) && cut.contains(wire::BillKey));
    QCOMPARE(b.value("SELECT refused FROM refused_count WHERE device_id = ?", {till.deviceId}).toInt(), 10);
}

void TestBackOfficeTillKeys::tillsCountWhatWasRefused()
{
    RefusedDay &day = refusedDay();
    const double price = day.price.toDouble();
    QString out;
    QCOMPARE(day.b.command({"--tills", "store001"}, &out), 0);
    const QStringList lines = out.split('\n');
    const auto after = [&lines](const QString &device) -> QStringList {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(device + '\t'))
                return lines.mid(i, 3);
        return QStringList();
    };
    const QStringList first = after(day.first.deviceId), second = after(day.second.deviceId);
    QVERIFY2(first.size() == 3 && second.size() == 3, qPrintable(out));
    QVERIFY2(first.at(0).endsWith(QStringLiteral("\trefused kept documents 2 (net %1)").arg(price + 10.0, 0, 'f', 2)),
             qPrintable(first.at(0)));
    QVERIFY2(first.at(1).startsWith("\tperiod "), qPrintable(first.at(1)));
    QCOMPARE(first.at(2), QStringLiteral("\t\tnot in these figures: refused kept documents 2 (net %1) settled in the period")
                              .arg(price + 10.0, 0, 'f', 2));
    // Dated before its period: the till's, not the period's; a return's money given back is taken off.
    QVERIFY2(second.at(0).endsWith(QStringLiteral("\trefused kept documents 2 (net %1)").arg(price - 1.0, 0, 'f', 2)),
             qPrintable(second.at(0)));
    QCOMPARE(second.at(2), QStringLiteral("\t\tnot in these figures: refused kept documents 1 (net -1.00) settled in the period"));
    QVERIFY2(!out.contains("30.00"), qPrintable(out));
    QVERIFY2(lines.filter("\trefused kept documents 0").size() == lines.filter(QRegularExpression("^[^\t]")).size() - 2,
             qPrintable(out));
}

// Books put back from a copy lack what a dead till saw acknowledged since: its folder read by the
// operator gives them back under the numbers its receipts hold, once; what the books still hold
// is not booked again.
void TestBackOfficeTillKeys::deadTillsAcknowledgedDocumentsBackAfterARestore()
{
    Books b;
    const QString key = newKey();
    const Till till = b.atWork(key);
    TillFolder folder(b.dir.filePath("dead till"), key);
    const auto acknowledged = [&folder](const QJsonObject &bill, const QJsonObject &reply) {
        folder.acknowledged(bill, reply);
    };
    // Held by the books still.
    QJsonObject held = b.sale(till);
    held.insert(PendingBills::settleTimeName(), PendingBills::timeText(QDateTime::currentDateTime().addSecs(-120)));
    const QJsonObject booked = b.sell(till, held);
    QVERIFY(ok(booked));
    acknowledged(held, booked);
    // Booked after the copy the books were put back from: a number and an id they never gave.
    QJsonObject lost = b.sale(till);
    lost.insert(PendingBills::settleTimeName(), PendingBills::timeText(QDateTime::currentDateTime().addSecs(-60)));
    const QString printed = QStringLiteral("XS%1%2").arg(QDate::currentDate().toString("yyyyMMdd"), "0907");
    const QString id = newKey();
    acknowledged(lost, QJsonObject{{wire::SuccessKey, "true"},
                                   {wire::DataKey, QJsonObject{{wire::SaleDocument.numberKey, printed},
                                                               {wire::SaleDocument.idKey, id}}}});


    QString out;
    QCOMPARE(b.command({"--retire", till.deviceId}, &out), 0);
    for (int round = 1; round <= 2; ++round) {
        QCOMPARE(b.command({"--collect", folder.path()}, &out), 0);
        QVERIFY2(out.contains(QStringLiteral("acknowledged sale %1").arg(printed)), qPrintable(out));
        QVERIFY2(out.contains(round == 1 ? QStringLiteral("booked as %1").arg(printed)
                                         : QStringLiteral("booked already as %1").arg(printed)),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("booked already as %1")
                                  .arg(booked.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString())),
                 qPrintable(out));
        QCOMPARE(b.value("SELECT sale_id FROM sale_bill WHERE sale_no = ?", {printed}), id);
    }
    // The running numbers past it.
    const Till next = b.atWork(newKey());
    const QJsonObject after = b.sell(next, b.sale(next));
    QVERIFY(ok(after));
    QVERIFY(after.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString() > printed);
}

void TestBackOfficeTillKeys::tillSetUpAfterTheCopyGivesItsBillsBackThroughItsFolder_data()
{
    QTest::addColumn<bool>("loggedInSince");
    QTest::newRow("never logged in to the books put back") << false;
    QTest::newRow("logged in since, then retired") << true;
}

// A till set up after the copy the books were put back from, then dead: its folder read by the
// operator gives back what it printed under the numbers printed, at the device they were booked
// at, once, as its own login would; then its period is handed over and the books check clean.
void TestBackOfficeTillKeys::tillSetUpAfterTheCopyGivesItsBillsBackThroughItsFolder()
{
    QFETCH(bool, loggedInSince);
    Books b;
    const QString mark = b.servedMark();
    QVERIFY(b.office->keepServedMark(mark).isEmpty());
    const QString copy = b.dir.filePath(QStringLiteral("copy"));
    QVERIFY(b.backUp(copy));

    const QString key = newKey();
    const Till till = b.atWork(key);
    TillFolder folder(b.dir.filePath("new till"), key);
    QStringList printed;
    for (int i = 0; i < 2; ++i) {
        QJsonObject bill = b.sale(till);
        bill.insert(PendingBills::settleTimeName(), PendingBills::timeText(QDateTime::currentDateTime().addSecs(i - 60)));
        const QJsonObject reply = b.sell(till, bill);
        QVERIFY2(ok(reply), compact(reply).constData());
        printed << reply.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString();
        folder.acknowledged(bill, reply);
    }
    QVERIFY(b.office->keepServedMark(mark).isEmpty());

    QVERIFY(b.putBack(copy));
    const QString said = b.office->keepServedMark(mark);
    QVERIFY2(said.contains(QLatin1String("the books came back older than this office served them")), qPrintable(said));
    QString out;
    if (loggedInSince) {
        const Till since = b.logIn("store001:1001", key);
        QVERIFY(!since.deviceId.isEmpty() && since.deviceId != till.deviceId);
        QCOMPARE(b.command({"--retire", since.deviceId}, &out), 0);
    }
    for (int round = 1; round <= 2; ++round) {
        QVERIFY2(b.command({"--collect", folder.path()}, &out) == 0, qPrintable(out));
        for (const QString &number : qAsConst(printed)) {
            QVERIFY2(out.contains(round == 1 ? QStringLiteral("booked as %1").arg(number)
                                             : QStringLiteral("booked already as %1").arg(number)),
                     qPrintable(out));
            QCOMPARE(b.value("SELECT count(*) FROM sale_bill WHERE sale_no = ?", {number}), QStringLiteral("1"));
            QCOMPARE(b.value("SELECT device_id FROM sale_bill WHERE sale_no = ?", {number}), till.deviceId);
        }
    }
    if (!loggedInSince)
        QCOMPARE(b.command({"--retire", till.deviceId}, &out), 0);
    QVERIFY2(b.command({"--hand-over", till.deviceId}, &out) == 0, qPrintable(out));
    QVERIFY2(b.command({"--check"}, &out) == 0, qPrintable(out));
}

// A program runs from the till's folder: that till works, and its folder is not read.
void TestBackOfficeTillKeys::collectRefusedWhileTheTillsProgramRuns()
{
    Books b;
    const QString key = newKey();
    const Till till = b.atWork(key);
    TillFolder folder(b.dir.filePath("running till"), key);
    folder.keep(PendingBills::saleKind(), b.sale(till), PendingBills::State::Open);
    QString out;
    QCOMPARE(b.command({"--retire", till.deviceId}, &out), 0);
    const QString program = QDir(folder.path()).filePath("cashier");
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QProcess running;
    running.start(program, {"600"});
    QVERIFY(running.waitForStarted());
    QCOMPARE(b.command({"--collect", folder.path()}, &out), 1);
    QVERIFY2(out.contains(QStringLiteral("runs here as process %1").arg(running.processId())), qPrintable(out));
    QCOMPARE(b.value("SELECT count(*) FROM sale_bill WHERE device_id = ?", {till.deviceId}), "0");
    running.kill();
    QVERIFY(running.waitForFinished());
    QCOMPARE(b.command({"--collect", folder.path()}, &out), 0);
    QCOMPARE(b.value("SELECT count(*) FROM sale_bill WHERE device_id = ?", {till.deviceId}), "1");
}

// A till that died in the middle of writing its ledger: what it committed is read and booked,
// what it was writing never was (the till keeps a document before it posts or prints it).
void TestBackOfficeTillKeys::halfWrittenLedgerBooksWhatWasWritten()
{
    Books b;
    const QString key = newKey();
    const Till till = b.atWork(key);
    TillFolder folder(b.dir.filePath("torn till"), key);
    QTemporaryDir writing;
    TillFolder live(writing.path(), key);
    const QList<QJsonObject> kept{b.sale(till), b.sale(till), b.sale(till)};
    {
        PendingBills ledger(live.ledger());
        for (const QJsonObject &bill : kept)
            QVERIFY(ledger.keep(bill));
        // The files as the machine's death left them: the last entry written half.
        for (const char *file : {"", "-wal"})
            QVERIFY(QFile::copy(live.ledger() + QLatin1String(file), folder.ledger() + QLatin1String(file)));
    }
    QFile log(folder.ledger() + "-wal");
    QVERIFY(log.size() > 4096);
    QVERIFY(log.resize(log.size() - 100));
    QString out;
    QCOMPARE(b.command({"--retire", till.deviceId}, &out), 0);
    QCOMPARE(b.command({"--collect", folder.path()}, &out), 0);
    QVERIFY2(out.contains("2 kept documents: 2 booked now"), qPrintable(out));
    QCOMPARE(b.value("SELECT count(*) FROM sale_bill WHERE device_id = ?", {till.deviceId}), "2");
    QVERIFY(!out.contains(kept.last().value(wire::BillKey).toString()));
}

void TestBackOfficeTillKeys::wrongPasswordsSlowTheSender_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("varied");   // the field the stranger changes at every guess
    QTest::newRow("merchant, another ContactId each time") << "store001" << "ContactId";
    QTest::newRow("merchant, another BossLoginName each time") << "store001" << "BossLoginName";
    QTest::newRow("employee, with and without the merchant's name") << "store001:1001" << "BossLoginName";
}

// A stranger's wrong guesses hold the stranger back at the account, however the fields the
// login does not go by are changed; the real till, from its own address, logs in at once.
void TestBackOfficeTillKeys::wrongPasswordsSlowTheSender()
{
    QFETCH(QString, account);
    QFETCH(QString, varied);
    Books b;
    const QString key = newKey();
    for (int i = 0; i < 6; ++i) {
        QJsonObject guess = loginParams(account, "wrong1", newKey());
        if (varied == "ContactId")
            guess.insert("ContactId", QString::number(1000 + i));
        else
            guess.insert("BossLoginName", account.contains(':') ? (i % 2 ? "store001" : "") : QString::number(i));
        b.logInReply(guess, Stranger);
    }
    QJsonObject right = loginParams(account, account.contains(':') ? "583027" : "888888", newKey());
    if (varied == "ContactId" && !account.contains(':'))
        right.insert("ContactId", "another");
    const QJsonObject held = b.logInReply(right, Stranger);
    QVERIFY2(!ok(held) && held.value(wire::MessageKey).toString().startsWith(QStringLiteral("密码错误次数过多")),
             qPrintable(QJsonDocument(held).toJson()));
    // The till itself, at its own address, meanwhile.
    const Till till = b.logIn(account, key, OwnTill);
    QVERIFY(!till.token.isEmpty());
    QVERIFY(!b.openPeriod(till).isEmpty());
}

// An address that tries one account after another, as fast as it can, is held back at every
// account, the right password too; the till at its own address logs in at once.
void TestBackOfficeTillKeys::addressGuessingManyAccountsIsHeldBack()
{
    Books b;
    for (int i = 0; i < 24; ++i)
        b.logInReply(loginParams(QStringLiteral("shop%1").arg(i), "888888", newKey()), Stranger);
    const QJsonObject held = b.logInReply(loginParams("branch001", "888888", newKey()), Stranger);
    QVERIFY2(!ok(held) && QRegularExpression("^(密码错误次数过多|登录过于频繁)，请[1-9][0-9]*秒后再试$")
                              .match(held.value(wire::MessageKey).toString())
                              .hasMatch(),
             qPrintable(QJsonDocument(held).toJson()));
    QVERIFY(!b.logIn("branch001", newKey(), OwnTill).token.isEmpty());
    // The machine's own programs are not held to the pace (the embedded till, a local tool).
    for (int i = 0; i < 24; ++i)
        QVERIFY(!b.logIn("branch001", newKey(), QStringLiteral("127.0.0.1")).token.isEmpty());
}

// An unknown account and a wrong password are one answer, in one time: neither the text nor
// the time tells which accounts exist.
void TestBackOfficeTillKeys::unknownAccountAnswersAsAWrongPassword()
{
    Books b;
    std::vector<qint64> unknown, wrong;
    for (int i = 0; i < 5; ++i) {
        for (const bool known : {true, false}) {
            const QString from = QStringLiteral("192.0.2.%1").arg(100 + i);
            QElapsedTimer timer;
            timer.start();
            const QJsonObject reply =
                b.logInReply(loginParams(known ? "store001" : QStringLiteral("nosuchshop%1").arg(i), "wrong1", newKey()), from);
            (known ? wrong : unknown).push_back(timer.nsecsElapsed() / 1000);
            QVERIFY(!ok(reply));
            QCOMPARE(reply.value(wire::MessageKey).toString(), WrongPassword);
            QVERIFY(!reply.contains(wire::DataKey));
        }
    }
    // The hash is most of a wrong password's time: an unknown account that skipped it would
    // answer in a fraction of it.
    QVERIFY2(median(unknown) * 2 >= median(wrong) && median(wrong) * 2 >= median(unknown),
             qPrintable(QStringLiteral("unknown %1 us, wrong %2 us").arg(median(unknown)).arg(median(wrong))));
}

// The counts of wrong passwords are bounded, but a count that holds an account back is never
// what goes to make room: a table refilled with guesses from many addresses leaves the held
// account held.
void TestBackOfficeTillKeys::heldAccountOutlastsAFullTableOfGuesses()
{
    const QString account = QStringLiteral("user|held");
    const QString from = QStringLiteral("192.0.2.7");
    // Held for minutes: the guesses below take a while on a slow machine.
    for (int i = 0; i < 14; ++i)
        bo::loginTries::failed(account, from);
    QVERIFY(bo::loginTries::heldBackFor(account, from) > 60);
    for (int i = 0; i < 120000; ++i)
        bo::loginTries::failed(QStringLiteral("user|guess-%1").arg(i),
                               QStringLiteral("198.51.%1.%2").arg(i / 250 % 250).arg(i % 250 + 1));
    QVERIFY(bo::loginTries::heldBackFor(account, from) > 0);
}

// Logins from one address as fast as it can send them, while another till saves bills: its
// saves stay within twice their time (no hash runs inside the writers' lock). Bounded: 8
// senders, at most 200 logins, until the saves are done.
void TestBackOfficeTillKeys::loginFloodLeavesSavesTheirTime()
{
    Books b;
    const Till till = b.logIn("store001:1001", newKey());
    QVERIFY(!b.openPeriod(till).isEmpty());
    const auto saves = [&](int count) -> std::vector<qint64> {
        std::vector<qint64> times;
        for (int i = 0; i < count; ++i) {
            const QJsonObject bill = b.sale(till);
            QElapsedTimer timer;
            timer.start();
            const QJsonObject reply = b.sell(till, bill);
            times.push_back(timer.nsecsElapsed() / 1000);
            if (!ok(reply))
                qWarning() << "a save failed" << reply;
        }
        return times;
    };
    saves(3);   // warm: connections and caches

    // The flood's senders log in once first, as a server's threads have served before (their
    // connections to the books open and warm); then their pace starts afresh.
    std::atomic<int> warm{0};
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::atomic<int> logins{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 8; ++i)
        flood.emplace_back([&] {
            b.logInReply(loginParams("store001", "888888", newKey()), Stranger);
            ++warm;
            while (!go.load())
                std::this_thread::yield();
            while (!stop.load() && logins.fetch_add(1) < 200) {
                b.logInReply(loginParams("store001", "888888", newKey()), Stranger);
                ++answered;
            }
        });
    while (warm.load() < 8)
        std::this_thread::yield();
    bo::loginTries::forgetAll();
    std::vector<qint64> alone = saves(8);
    go = true;
    // The flood under way before the saves are timed.
    while (answered.load() < 2)
        std::this_thread::yield();
    const qint64 flooded = median(saves(16));
    stop = true;
    for (std::thread &t : flood)
        t.join();
    // Before and after the flood: a shared machine's load that changes meanwhile is in both.
    for (const qint64 after : saves(8))
        alone.push_back(after);
    qInfo() << "a save alone" << median(alone) << "us, during the flood" << flooded << "us," << answered.load() << "logins";
    // A save that waited for a hash would take the hash's tens of ms more: twice its time
    // alone (with a floor for a machine where a save takes next to nothing), or 15 ms over it
    // where the flood's eight threads share two cores with the saves.
    const qint64 bound = std::max<qint64>(2 * std::max<qint64>(median(alone), 3000), median(alone) + 15000);
#ifdef __SANITIZE_ADDRESS__
    // Under AddressSanitizer every round of a hash allocates through the sanitizer's allocator,
    // which the saves' thread shares: on 2 cores the saves slowed two- to fivefold with no lock
    // in the way. The flood and the saves still run here for the sanitizer's sake; their times
    // are the plain build's to judge.
    if (flooded > bound)
        qInfo() << "sanitized: a save during the flood took more than twice its time alone";
#else
    QVERIFY2(flooded <= bound, qPrintable(QStringLiteral("alone %1 us, flooded %2 us").arg(median(alone)).arg(flooded)));
#endif
}

QTEST_GUILESS_MAIN(TestBackOfficeTillKeys)
#include "tst_backoffice_till_keys.moc"
