// A chain's stores book side by side: a store's writer waits for the same store's and for the
// whole chain's, never for another store's (on PostgreSQL; SQLite has its one writer); and two
// stores' documents posted at once through two offices over one set of books are each booked
// once, in their own store, numbered without a gap, a store's numbers in its booking order, the
// books' audit clean.
#include "BoDatabase.h"
#include "BoSessions.h"
#include "BoRoutes.h"
#include "BooksAudit.h"
#include "EmbeddedBackOffice.h"
#include "ShiftOffice.h"
#include "StringUtil.h"
#include "TestBooks.h"
#include "Wire.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using ShiftOffice::Branch;
using ShiftOffice::Store;
// A reply that says the document was booked.
const auto booked = ShiftOffice::ok;

// The connections that wait for a lock of the books' own (a store's, the whole chain's).
int advisoryWaiters(bo::Connection &watch)
{
    return watch.scalar("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"
                        " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())")
        .toInt();
}

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A till of a store at an office: its login's token and its counter's ids.
struct Till
{
    EmbeddedBackOffice *office = nullptr;
    QString store, token, sobId, userId, deviceId, member;

    // What a server's connection keeps of its last poll answered from what the office keeps,
    // and what it asked then; answeredAgain counts the answers given from it.
    struct LastPoll
    {
        EmbeddedBackOffice::KeptAnswer answer;
        QByteArray asked;
        int answeredAgain = 0;
    };
    mutable LastPoll last;

    // The same login, asking at another office over the same books (on a connection of its own).
    Till at(EmbeddedBackOffice *other) const
    {
        Till moved = *this;
        moved.office = other;
        moved.last = LastPoll();
        return moved;
    }
    // Asked as a server's front asks: the same poll again as its connection kept it, else from
    // what the office keeps where it answers so, else through its books.
    EmbeddedBackOffice::Served served(const wire::KnownRequest &request, const QJsonObject &params,
                                      bool *kept = nullptr) const
    {
        const QByteArray body = QJsonDocument(params).toJson(QJsonDocument::Compact);
        const QLatin1String service(request.service), method(request.method), route(request.route);
        const QByteArray asked = token.toUtf8() + '\n' + service.data() + '\n' + method.data() + '\n' + route.data()
            + '\n' + body;
        EmbeddedBackOffice::Served answer;
        bool fromKept = asked == last.asked && office->answerKeptAgain(last.answer, QString(), &answer);
        if (fromKept) {
            ++last.answeredAgain;
        } else {
            fromKept = office->answerKept(service, method, body, route, token, QString(), &answer, &last.answer);
            last.asked = asked;
        }
        if (kept)
            *kept = fromKept;
        return fromKept ? answer : office->serve(service, method, body, route, token);
    }
    int status(const wire::KnownRequest &request, const QJsonObject &params = {}) const
    {
        return served(request, params).status;
    }
    // What the till's selling window polls: whether the store's data changed since a time.
    QString changedSince(const QString &since) const
    {
        return ask(wire::requestOf(StandIn::CheckUpdate),
                   {{"SOBId", sobId}, {"LastDownloadTime", since}, {"UserId", userId}})
            .value(wire::MessageKey)
            .toString();
    }
    // What its catalogue copy polls: the store's change mark now.
    qint64 catalogueMark() const
    {
        return qint64(ask(wire::request::DownloadCatalogue, {{"Since", 0}})
                          .value(wire::DataKey)
                          .toObject()
                          .value("Mark")
                          .toDouble(-1));
    }

    QJsonObject ask(const wire::KnownRequest &request, const QJsonObject &params) const
    {
        return StringUtil::QStringToQJson(served(request, params).body);
    }
    QJsonObject counter() const
    {
        return {{"ContactId", store}, {"SOBId", sobId}, {"UserId", userId}, {"DeviceId", deviceId}};
    }
    QJsonObject topUp(double amount) const
    {
        return ask(wire::requestOf(wire::TopUpDocument),
                   {{"ContactId", store}, {"SOBId", sobId}, {wire::TopUpDocument.userKey, userId},
                    {"DeviceId", deviceId}, {"ClientId", member}, {wire::TopUpDocument.amountKey, amount},
                    {"FavAmt", 0.0}, {"TopUpType", 1}, {wire::TopUpDocument.keyName, newKey()}});
    }
    // A bill of one piece of the demo's water: a guest's in cash, or the member's from her
    // stored value.
    QJsonObject bill(const QJsonObject &water, bool member) const
    {
        const double price = water.value("SalePrice").toDouble();
        QJsonObject params = counter();
        const QJsonObject figures{{"SaleAmt", price}, {wire::SaleDocument.amountKey, price}, {"ReceAmt", price},
                                  {"CashAmt", member ? 0.0 : price}, {"BankAmt", 0.0}, {"PreAmt", member ? price : 0.0},
                                  {"AlipayAmt", 0.0}, {"WeChatAmt", 0.0}, {"GivechangeAmt", 0.0},
                                  {"FractionAmt", 0.0}, {"DiscountRate", 100.0}, {"TotalPoints", 0.0},
                                  {"ClientId", member ? this->member : QString()}, {"payType", member ? "3" : "1"},
                                  {wire::SaleDocument.keyName, newKey()}, {"ProductList", QJsonArray{water}}};
        for (auto it = figures.begin(); it != figures.end(); ++it)
            params.insert(it.key(), it.value());
        return ask(wire::requestOf(wire::SaleDocument), params);
    }
};

// A till's top-up posted on a thread of its own while a transaction of the test holds a lock of
// the books: however the checks end, the holder lets go and the post ends with it.
struct TopUpBeside
{
    bo::Connection &held;
    std::atomic<bool> done{false};
    QJsonObject reply;
    bool holding = true;
    std::thread posting;   // last: it starts once the rest is there

    TopUpBeside(bo::Connection &holder, const Till &till)
        : held(holder), posting([this, till] {
              reply = till.topUp(10);
              done = true;
          })
    {
    }
    void letGo(bool commit)
    {
        if (holding && commit)
            held.commit();
        else if (holding)
            held.rollback();
        holding = false;
    }
    ~TopUpBeside()
    {
        letGo(false);
        posting.join();
    }
};

} // namespace

class TestBackOfficeStores : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void aStoresWriterWaitsOnlyForItsOwn_data();
    void aStoresWriterWaitsOnlyForItsOwn();
    void twoStoresInterleaveAtTwoOffices();
    void textsAreBookedAsTheyCame();
    void aStoresWritersQueueInTheirOfficeFirst();
    void aStoresLockWaitsForTheFirstWrite_data();
    void aStoresLockWaitsForTheFirstWrite();
    void aDocumentWhoseReadsChangedIsDecidedAgain();
    void aStoreNoWriterTouchedIsNotReadAgain();
    void aChangeReachesTheOtherOffice_data();
    void aChangeReachesTheOtherOffice();
    void aCatalogueMarkIsNeverBehindTheCopy();
    void anEndedLoginIsRefusedAtEveryOffice_data();
    void anEndedLoginIsRefusedAtEveryOffice();
    void aChangeWhileTheNoticesAreCutIsNotMissed();
    void aPollIsAnsweredFromWhatTheOfficeKeeps();
    void aLoginsUseIsMarkedWithTheOthers();

private:
    Till logIn(EmbeddedBackOffice &office, const QString &boss, const QString &store, const QString &memberCode);
    QJsonObject water(const QString &store);
    // Another program writes SQLite books only while no office holds them: both offices let go
    // (each takes them again with its next request). PostgreSQL books are written beside them.
    void letGoForAnotherProgram()
    {
        if (TestBooks::onPostgres())
            return;
        m_first->close();
        m_second->close();
    }

    QTemporaryDir m_dir;
    QString m_books;
    std::unique_ptr<EmbeddedBackOffice> m_first, m_second;
};

void TestBackOfficeStores::initTestCase()
{
    if (TestBooks::onPostgres()) {
        if (!TestBooks::postgresMissing().isEmpty())
            QSKIP(qPrintable(TestBooks::postgresMissing()));
        m_books = TestBooks::freshPostgres();
        m_first.reset(new EmbeddedBackOffice(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(m_books), m_dir.filePath("1")}));
        m_second.reset(new EmbeddedBackOffice(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(m_books), m_dir.filePath("2")}));
    } else {
        m_books = QDir(m_dir.path()).filePath("books.db");
        m_first.reset(new EmbeddedBackOffice(EmbeddedBackOffice::BooksFile{m_books}, TestBooks::demoSeedFile()));
        m_second.reset(new EmbeddedBackOffice(EmbeddedBackOffice::BooksFile{m_books}));
    }
    QVERIFY2(m_first->unreachableReason().isEmpty(), qPrintable(m_first->unreachableReason()));
    QVERIFY2(m_second->unreachableReason().isEmpty(), qPrintable(m_second->unreachableReason()));
}

void TestBackOfficeStores::cleanupTestCase()
{
    m_second.reset();
    m_first.reset();
}

Till TestBackOfficeStores::logIn(EmbeddedBackOffice &office, const QString &boss, const QString &store,
                                 const QString &memberCode)
{
    Till till;
    till.office = &office;
    till.store = store;
    const QJsonObject reply = StringUtil::QStringToQJson(office.serve(StandIn::Service, StandIn::Login.method,
                                                  QJsonDocument(QJsonObject{{"UserName", "1001"}, {"Password", "583027"},
                                                                            {"LoginType", 2}, {"ContactId", store},
                                                                            {"BossLoginName", boss},
                                                                            {wire::DeviceKeyKey, newKey()}})
                                                      .toJson(QJsonDocument::Compact),
                                                  StandIn::Login.route, QString())
                                         .body);
    const QJsonObject login = reply.value(wire::DataKey).toObject();
    till.token = wire::tokenOf(reply);
    till.sobId = login.value("SOBId").toString();
    till.userId = login.value("UserId").toString();
    till.deviceId = login.value("DeviceId").toString();
    if (!booked(till.ask(wire::request::StartUserShiftInfo, till.counter())))
        till.token.clear();
    bo::Connection db(QStringLiteral("stores-member-") + newKey(), m_first->databasePath());
    till.member = db.scalar("SELECT client_id FROM client WHERE contact_id = ? AND client_code = ?", {store, memberCode})
                      .toString();
    return till;
}

QJsonObject TestBackOfficeStores::water(const QString &store)
{
    bo::Connection db(QStringLiteral("stores-water-") + newKey(), m_first->databasePath());
    const bo::Row unit = db.selectOne("SELECT u.product_id, u.unit_id, u.sale_price_cents / 100.0 AS sale_price, p.product_name FROM product_unit u"
                                      " JOIN product p ON p.contact_id = u.contact_id AND p.product_id = u.product_id"
                                      " WHERE u.contact_id = ? AND u.bar_code = '6902345678903'",
                                      {store});
    const double price = unit.value("sale_price").toDouble();
    return {{"ProductId", unit.value("product_id").toString()}, {"UnitId", unit.value("unit_id").toString()},
            {"ProductName", unit.value("product_name").toString()}, {"BarCode", "6902345678903"},
            {"SalePrice", price}, {"DiscountPrice", price}, {"SaleCount", 1}, {"SaleAmt", price},
            {"AfterAmt", price}, {"DiscountRate", 100.0}, {"PointRule", 0.0}, {"FavType", "0"}};
}

void TestBackOfficeStores::aStoresWriterWaitsOnlyForItsOwn_data()
{
    QTest::addColumn<QString>("holder");   // the transaction open while store001's till books
    QTest::addColumn<bool>("waits");
    QTest::newRow("the same store's writer") << "store" << true;
    QTest::newRow("another store's writer") << "branch" << false;
    QTest::newRow("the whole chain's writer") << "chain" << true;
    QTest::newRow("a login's own rows") << "login" << false;
}

// A store001 top-up posted while another transaction holds a lock of the books: it waits for
// that transaction where their rows may meet, and is booked meanwhile where they cannot.
void TestBackOfficeStores::aStoresWriterWaitsOnlyForItsOwn()
{
    if (!TestBooks::onPostgres())
        QSKIP("SQLite has one writer: every writer waits for any other");
    QFETCH(QString, holder);
    QFETCH(bool, waits);
    const Till till = logIn(*m_first, "store001", Store, "8800001");
    QVERIFY(!till.token.isEmpty());

    bo::Connection held(QStringLiteral("stores-holder"), m_books);
    bo::Connection watch(QStringLiteral("stores-watch"), m_books);
    const auto waiting = [&watch] { return advisoryWaiters(watch); };
    QCOMPARE(waiting(), 0);
    if (holder == "store")
        held.beginStore(Store);
    else if (holder == "branch")
        held.beginStore(Branch);
    else if (holder == "chain")
        held.begin();
    else
        held.beginStore(QString());
    // A store's writer takes its locks with its first statement.
    QCOMPARE(held.select("SELECT 1 AS one").value(0).value("one").toInt(), 1);

    TopUpBeside post(held, till);
    if (waits) {
        QTRY_COMPARE(waiting(), 1);
        QVERIFY(!post.done);
        post.letGo(false);
    }
    QTRY_VERIFY(post.done);
    QVERIFY2(booked(post.reply), qPrintable(post.reply.value(wire::MessageKey).toString()));
    QCOMPARE(waiting(), 0);
}

// Two stores' tills, each store's at both offices, post bills and top-ups at once. Each store's
// documents are booked once, in its store, numbered from 1 without a gap (a number and a place
// in the booking order are taken in one transaction under the store's lock: a store's numbers
// follow its booking order), the members' accounts are what their documents moved, and the
// books add up as an accountant reads them.
void TestBackOfficeStores::twoStoresInterleaveAtTwoOffices()
{
    const BooksAudit::Openings openings = BooksAudit::openingsNow(m_books);
    const QList<Till> tills{logIn(*m_first, "store001", Store, "8800001"), logIn(*m_second, "store001", Store, "8800001"),
                            logIn(*m_first, "branch001", Branch, "9900001"),
                            logIn(*m_second, "branch001", Branch, "9900001")};
    for (const Till &till : tills)
        QVERIFY(!till.token.isEmpty() && !till.member.isEmpty());
    const QJsonObject waters[] = {water(Store), water(Branch)};
    const QString counted[] = {QStringLiteral("SELECT count(*) FROM sale_bill WHERE contact_id = ?"),
                               QStringLiteral("SELECT count(*) FROM client_receive WHERE contact_id = ?")};
    const auto documentsOf = [&](const QString &store) {
        bo::Connection db(QStringLiteral("stores-count-") + newKey(), m_books);
        return QList<int>{db.scalar(counted[0], {store}).toInt(), db.scalar(counted[1], {store}).toInt()};
    };
    const QList<int> documentsBefore[] = {documentsOf(Store), documentsOf(Branch)};
    const auto balanceOf = [this](const QString &member) {
        bo::Connection db(QStringLiteral("stores-balance-") + newKey(), m_books);
        const bo::Row row = db.selectOne("SELECT pre_amt_cents, rece_amt_cents FROM client WHERE client_id = ?", {member});
        return bo::centsIn(row.value("pre_amt_cents")) - bo::centsIn(row.value("rece_amt_cents"));
    };
    const qint64 before[] = {balanceOf(tills.at(0).member), balanceOf(tills.at(2).member)};

    constexpr int Each = 12;   // documents a till posts: a top-up, a member's bill, a guest's bill in turn
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < tills.size(); ++t)
        threads.emplace_back([&, t] {
            const Till &till = tills.at(t);
            for (int i = 0; i < Each; ++i) {
                const QJsonObject reply = i % 3 == 0 ? till.topUp(50)
                                                     : till.bill(waters[t / 2], i % 3 == 1);
                if (!booked(reply))
                    ++refused;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(refused.load(), 0);

    // Each store's members: two tills' top-ups in, two tills' member bills out.
    const double price[] = {waters[0].value("SalePrice").toDouble(), waters[1].value("SalePrice").toDouble()};
    for (int s = 0; s < 2; ++s)
        QCOMPARE(balanceOf(tills.at(2 * s).member),
                 before[s] + 2 * (Each / 3) * (5000 - bo::cents(price[s])));

    for (int s = 0; s < 2; ++s)
        QCOMPARE(documentsOf(s ? Branch : Store),
                 (QList<int>{documentsBefore[s].at(0) + 2 * (Each - Each / 3), documentsBefore[s].at(1) + 2 * (Each / 3)}));
    bo::Connection db(QStringLiteral("stores-check"), m_books);
    static const QRegularExpression numbered(QStringLiteral("^([A-Z]+\\d{8})(\\d+)$"));
    for (const QString &store : {Store, Branch}) {
        for (const char *sql : {"SELECT sale_no AS no FROM sale_bill WHERE contact_id = ? ORDER BY book_seq",
                                "SELECT receive_no AS no FROM client_receive WHERE contact_id = ? ORDER BY book_seq"}) {
            QHash<QString, int> lastOfDay;
            for (const bo::Row &row : db.select(QLatin1String(sql), {store})) {
                const QRegularExpressionMatch no = numbered.match(row.value("no").toString());
                if (!no.hasMatch())
                    continue;   // the demo's own bills, numbered apart
                const int n = no.captured(2).toInt();
                QVERIFY2(n == lastOfDay.value(no.captured(1)) + 1,
                         qPrintable(QStringLiteral("store %1: %2 after number %3 in the booking order")
                                        .arg(store, row.value("no").toString())
                                        .arg(lastOfDay.value(no.captured(1)))));
                lastOfDay.insert(no.captured(1), n);
            }
        }
    }
    QCOMPARE(db.scalar("SELECT count(*) - count(DISTINCT book_seq) FROM (SELECT book_seq FROM sale_bill UNION ALL"
                       " SELECT book_seq FROM client_receive) AS places")
                 .toInt(),
             0);
    db.release();
    const QStringList audit = BooksAudit::audit(m_books, m_dir.filePath("no-ledger.db"), openings);
    QVERIFY2(audit.isEmpty(), qPrintable(audit.join('\n')));
}

// What a till sends is booked letter for letter, whatever it holds (quotes, backslashes, text
// that reads as SQL, other scripts), on the way that sends a document's values together.
void TestBackOfficeStores::textsAreBookedAsTheyCame()
{
    const Till till = logIn(*m_first, "store001", Store, "8800001");
    QVERIFY(!till.token.isEmpty());
    const QString odd = QStringLiteral("O'Brien \\' \\\\ \" ''); DROP TABLE sale_bill; -- 矿泉水 \\x27 $1 ?");
    QJsonObject line = water(Store);
    line.insert("ProductName", odd);
    line.insert("ProductRemark", odd);
    QJsonObject params = till.counter();
    const double price = line.value("SalePrice").toDouble();
    const QJsonObject figures{{"SaleAmt", price}, {wire::SaleDocument.amountKey, price}, {"ReceAmt", price},
                              {"CashAmt", price},
                              {"BankAmt", 0.0}, {"PreAmt", 0.0}, {"AlipayAmt", 0.0}, {"WeChatAmt", 0.0},
                              {"GivechangeAmt", 0.0}, {"FractionAmt", 0.0}, {"DiscountRate", 100.0},
                              {"TotalPoints", 0.0}, {"ClientId", ""}, {"payType", "1"},
                              {wire::SaleDocument.keyName, odd}, {"ProductList", QJsonArray{line}}};
    for (auto it = figures.begin(); it != figures.end(); ++it)
        params.insert(it.key(), it.value());
    const QJsonObject first = till.ask(wire::requestOf(wire::SaleDocument), params);
    QVERIFY2(booked(first), qPrintable(first.value(wire::MessageKey).toString()));
    // Its repeat is found by the key as it came.
    const QJsonObject again = till.ask(wire::requestOf(wire::SaleDocument), params);
    QCOMPARE(again.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey),
             first.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey));
    bo::Connection db(QStringLiteral("stores-texts"), m_books);
    const QString saleId = first.value(wire::DataKey).toObject().value(wire::SaleDocument.idKey).toString();
    QCOMPARE(db.scalar("SELECT client_key FROM sale_client_key WHERE sale_id = ?", {saleId}).toString(), odd);
    const QJsonObject stored = StringUtil::QStringToQJson(db.scalar("SELECT line_json FROM sale_line WHERE sale_id = ?", {saleId}).toString());
    QCOMPARE(stored.value("ProductName").toString(), odd);
    QCOMPARE(stored.value("ProductRemark").toString(), odd);
    QVERIFY(db.tableExists("sale_bill"));
}

// A store's writers at one office wait for its turn there before they wait at the books' lock
// of the store: however many of them an office holds, the books see one an office.
void TestBackOfficeStores::aStoresWritersQueueInTheirOfficeFirst()
{
    if (!TestBooks::onPostgres())
        QSKIP("SQLite has one writer, in the process");
    const Till first = logIn(*m_first, "store001", Store, "8800001");
    const Till second = logIn(*m_second, "store001", Store, "8800001");
    QVERIFY(!first.token.isEmpty() && !second.token.isEmpty());
    bo::Connection held(QStringLiteral("stores-queue-holder"), m_books);
    bo::Connection watch(QStringLiteral("stores-queue-watch"), m_books);
    const auto waiting = [&watch] { return advisoryWaiters(watch); };
    held.beginStore(Store);
    QCOMPARE(held.select("SELECT 1 AS one").value(0).value("one").toInt(), 1);

    std::atomic<int> booked{0};
    std::vector<std::thread> posting;
    struct Ending
    {
        bo::Connection &held;
        std::vector<std::thread> &posting;
        ~Ending()
        {
            held.rollback();
            for (std::thread &t : posting)
                t.join();
        }
    } ending{held, posting};
    const auto post = [&](const Till &till) {
        posting.emplace_back([&booked, till] {
            if (ShiftOffice::ok(till.topUp(10)))
                ++booked;
        });
    };
    for (int i = 0; i < 3; ++i)
        post(first);
    QTRY_COMPARE(waiting(), 1);
    // The other office's one comes to the books' lock beside the first office's one; the first
    // office's others, asked before it, still wait in their office.
    post(second);
    QTRY_COMPARE(waiting(), 2);
    QCOMPARE(waiting(), 2);
    held.rollback();
    QTRY_COMPARE(booked.load(), 4);
    QCOMPARE(waiting(), 0);
}

void TestBackOfficeStores::aStoresLockWaitsForTheFirstWrite_data()
{
    QTest::addColumn<QString>("meanwhile");   // what another writer commits between the read and the write
    QTest::addColumn<QString>("how");         // how that writer takes the store's lock
    QTest::addColumn<bool>("stale");
    const QString theRow = "UPDATE client SET total_points = total_points + 1 WHERE client_id = ?";
    const QString another = "UPDATE client SET total_points = total_points + 1"
                            " WHERE contact_id = (SELECT contact_id FROM client WHERE client_id = ?) AND client_id <> ?";
    QTest::newRow("nothing") << "" << "at its begin" << false;
    QTest::newRow("the row read") << theRow << "at its begin" << true;
    QTest::newRow("another member's row") << another << "at its begin" << false;
    QTest::newRow("a row the read found none of") << "INSERT INTO refused_count(contact_id, device_id, day, refused)"
                                                     " SELECT contact_id, 'stores-stale-till', '2026-01-01', 1 FROM client"
                                                     " WHERE client_id = ?" << "at its begin" << true;
    // Every holder of the store's lock is seen, however it took it.
    QTest::newRow("the row read, the lock with its write") << theRow << "with its write" << true;
    QTest::newRow("another member's row, the lock with its write") << another << "with its write" << false;
    QTest::newRow("the row read, by a login's numbers") << theRow << "a login's" << true;
}

// A store's writer that takes the store's lock with its first write holds no lock while it
// reads and decides: another writer of the store books meanwhile. Its write finds whether
// what it read is still so, and writes nothing where it is not.
void TestBackOfficeStores::aStoresLockWaitsForTheFirstWrite()
{
    if (!TestBooks::onPostgres())
        QSKIP("SQLite's writer holds the file's lock from its start");
    QFETCH(QString, meanwhile);
    QFETCH(QString, how);
    QFETCH(bool, stale);
    bo::Connection deciding(QStringLiteral("stores-deciding"), m_books);
    bo::Connection other(QStringLiteral("stores-other"), m_books);
    bo::Connection watch(QStringLiteral("stores-stale-watch"), m_books);
    const QString member = watch.scalar("SELECT client_id FROM client WHERE contact_id = ? AND client_code = '8800001'", {Store})
                               .toString();
    QVERIFY(!member.isEmpty());
    watch.exec("DELETE FROM refused_count WHERE device_id = 'stores-stale-till'");
    const double before = watch.scalar("SELECT total_points FROM client WHERE client_id = ?", {member}).toDouble();

    deciding.beginStore(Store, bo::StoreLock::WithFirstWrite);
    bo::Reads reads;
    reads.add("points", "SELECT total_points FROM client WHERE client_id = ? AND contact_id = ?", {member, Store});
    reads.add("counted", "SELECT refused FROM refused_count WHERE contact_id = ? AND device_id = 'stores-stale-till'",
              {Store});
    const bo::Row read = reads.read(deciding);
    QCOMPARE(read.value("points").toDouble(), before);
    // Its store's lock is not held yet: the other writer of the store is not kept waiting.
    if (how == "a login's") {
        other.beginStore(QString());
        other.lockStore(Store);
    } else {
        other.beginStore(Store, how == "with its write" ? bo::StoreLock::WithFirstWrite : bo::StoreLock::AtOnce);
    }
    if (!meanwhile.isEmpty())
        other.exec(meanwhile, meanwhile.count('?') == 2 ? QVariantList{member, member} : QVariantList{member});
    other.commit();
    QCOMPARE(advisoryWaiters(watch), 0);

    bo::Writes writes(deciding);
    writes.add("UPDATE client SET total_points = ? WHERE client_id = ? AND contact_id = ?",
               {read.value("points").toDouble() + 10, member, Store});
    bool found = false;
    try {
        writes.commit();
    } catch (const bo::StaleRead &) {
        found = true;
        deciding.rollback();
    }
    QCOMPARE(found, stale);
    const double after = watch.scalar("SELECT total_points FROM client WHERE client_id = ?", {member}).toDouble();
    QCOMPARE(after, stale ? before + (meanwhile.startsWith("UPDATE") ? 1 : 0) : before + 10);
    watch.exec("DELETE FROM refused_count WHERE device_id = 'stores-stale-till'");
}

// Under its lock a writer reads its look-ups again only where a writer of its store committed
// since it read them; another store's writer does not count. A look-up that counts its runs
// (a sequence) tells: run again, it would differ from what was read and fail the check.
void TestBackOfficeStores::aStoreNoWriterTouchedIsNotReadAgain()
{
    if (!TestBooks::onPostgres())
        QSKIP("SQLite's writer holds the file's lock from its start");
    bo::Connection deciding(QStringLiteral("stores-runs-deciding"), m_books);
    bo::Connection other(QStringLiteral("stores-runs-other"), m_books);
    deciding.run("CREATE SEQUENCE IF NOT EXISTS stores_lookup_runs");
    const qint64 before = deciding.scalar("SELECT nextval('stores_lookup_runs')").toLongLong();
    const auto decide = [&](const QString &writingStore) {
        deciding.beginStore(Store, bo::StoreLock::WithFirstWrite);
        bo::Reads reads;
        reads.add("run", "SELECT nextval('stores_lookup_runs')");
        reads.read(deciding);
        if (!writingStore.isEmpty()) {
            other.beginStore(writingStore);
            other.exec("UPDATE store SET contact_name = contact_name WHERE contact_id = ?", {writingStore});
            other.commit();
        }
        bo::Writes writes(deciding);
        writes.add("UPDATE store SET contact_name = contact_name WHERE contact_id = ?", {Store});
        try {
            writes.commit();
        } catch (const bo::StaleRead &) {
            deciding.rollback();
            return false;
        }
        return true;
    };
    QVERIFY(decide(QString()));
    QVERIFY(decide(Branch));
    QCOMPARE(deciding.scalar("SELECT nextval('stores_lookup_runs')").toLongLong(), before + 3);
    // A writer of its own store: the look-up runs again, and differs.
    QVERIFY(!decide(Store));
    deciding.run("DROP SEQUENCE stores_lookup_runs");
}

// A top-up read the member's balance while another writer of the store, holding its lock, was
// moving it: at its write the top-up finds the balance changed, and is decided again on the
// balance as it now is. Both moves are kept; neither is lost to the other.
void TestBackOfficeStores::aDocumentWhoseReadsChangedIsDecidedAgain()
{
    if (!TestBooks::onPostgres())
        QSKIP("SQLite's writer holds the file's lock from its start");
    const Till till = logIn(*m_first, "store001", Store, "8800001");
    QVERIFY(!till.token.isEmpty());
    bo::Connection held(QStringLiteral("stores-again-holder"), m_books);
    bo::Connection watch(QStringLiteral("stores-again-watch"), m_books);
    const auto balance = [&] {
        return bo::centsIn(watch.scalar("SELECT pre_amt_cents - rece_amt_cents FROM client WHERE client_id = ?", {till.member}));
    };
    const qint64 before = balance();
    held.beginStore(Store);
    held.exec("UPDATE client SET pre_amt_cents = pre_amt_cents + 500 WHERE client_id = ?", {till.member});

    TopUpBeside post(held, till);
    // The top-up has read and decided, and waits at its write for the store's lock.
    QTRY_COMPARE(advisoryWaiters(watch), 1);
    QVERIFY(!post.done);
    post.letGo(true);
    QTRY_VERIFY(post.done);
    QVERIFY2(booked(post.reply), qPrintable(post.reply.value(wire::MessageKey).toString()));
    QCOMPARE(balance(), before + 500 + 1000);
}

void TestBackOfficeStores::aChangeReachesTheOtherOffice_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a setting saved by a till at the other office") << "setting";
    QTest::newRow("the store's data changed by another program") << "data";
    QTest::newRow("a price changed by another program") << "price";
    QTest::newRow("stock moved by a sale at the other office") << "sale";
}

// A till polls one office while the store's data changes through the other, or in the books
// themselves: within a second the poll says so, as it would at the office that changed it.
void TestBackOfficeStores::aChangeReachesTheOtherOffice()
{
    QFETCH(QString, change);
    const Till changing = logIn(*m_first, "store001", Store, "8800001");
    const Till polling = logIn(*m_second, "store001", Store, "8800001");
    QVERIFY(!changing.token.isEmpty() && !polling.token.isEmpty());
    // Asked twice before the change: the second answer may be the office's kept one. Since the
    // store's last change (or reset): nothing newer yet.
    bo::Connection db(QStringLiteral("stores-change-") + newKey(), m_books);
    const bo::Row marks = db.selectOne("SELECT data_changed_at, reset_at FROM account_set WHERE sob_id = ?", {polling.sobId});
    const QString since = qMax(marks.value("data_changed_at").toString(), marks.value("reset_at").toString());
    const qint64 mark = polling.catalogueMark();
    QVERIFY(mark > 0);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(polling.changedSince(since), QStringLiteral("0"));
        QCOMPARE(polling.catalogueMark(), mark);
    }
    // The poll's last answer kept by its connection too: the change must undo it.
    const int again = polling.last.answeredAgain;
    QTRY_VERIFY(polling.changedSince(since) == QStringLiteral("0") && polling.last.answeredAgain > again);
    if (change == "setting") {
        const bo::Row setting = db.selectOne("SELECT id, value FROM sys_config WHERE contact_id = ? AND code = 'OpenKeyboard'",
                                             {Store});
        QVERIFY(!setting.isEmpty());
        const QJsonObject saved = changing.ask(wire::request::SaveSysConfig,
                                               {{"Id", setting.value("id").toString()},
                                                {"ConfigCode", wire::OpenKeyboardSetting},
                                                {"ConfigValue", setting.value("value").toString() == "1" ? "0" : "1"}});
        QVERIFY2(booked(saved), qPrintable(saved.value(wire::MessageKey).toString()));
    } else if (change == "data") {
        letGoForAnotherProgram();
        db.exec("UPDATE account_set SET data_changed_at = ? WHERE contact_id = ?", {bo::nowStampText(), Store});
    } else if (change == "sale") {
        const QJsonObject sold = changing.bill(water(Store), false);
        QVERIFY2(booked(sold), qPrintable(sold.value(wire::MessageKey).toString()));
    } else {
        letGoForAnotherProgram();
        db.exec("UPDATE product_unit SET sale_price_cents = sale_price_cents + 100 WHERE contact_id = ? AND bar_code = '6902345678903'",
                {Store});
    }
    QElapsedTimer waited;
    waited.start();
    // Another till's poll first, which has the office keep the store's account sets anew: what
    // the polling till's connection kept was made of the old ones.
    const Till another = polling.at(m_second.get());
    if (change == "sale")
        QCOMPARE(polling.changedSince(since), QStringLiteral("0"));
    else if (change != "price")
        QTRY_COMPARE_WITH_TIMEOUT((another.changedSince(since), polling.changedSince(since)), QStringLiteral("1"), 1000);
    if (change != "data")
        QTRY_VERIFY_WITH_TIMEOUT(polling.catalogueMark() > mark, 1000);
    QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
}

// A till's copy came through one office; its next poll reaches the other, which asked the books
// a moment before the sale that moved the copy's stock: the mark it answers is never behind
// the copy's (a mark behind it has the till take its whole catalogue again).
void TestBackOfficeStores::aCatalogueMarkIsNeverBehindTheCopy()
{
    const Till selling = logIn(*m_first, "store001", Store, "8800001");
    const Till polling = logIn(*m_second, "store001", Store, "8800001");
    QVERIFY(!selling.token.isEmpty() && !polling.token.isEmpty());
    // Some rounds: the logins' own notices may still reach the office in the first.
    for (int round = 0; round < 3; ++round) {
        const qint64 before = polling.catalogueMark();
        QCOMPARE(polling.catalogueMark(), before);
        const QJsonObject sold = selling.bill(water(Store), false);
        QVERIFY2(booked(sold), qPrintable(sold.value(wire::MessageKey).toString()));
        const qint64 copy = selling.catalogueMark();
        QVERIFY(copy > before);
        const QJsonObject head =
            polling.ask(wire::request::DownloadCatalogue, {{"Since", double(copy)}})
                .value(wire::DataKey)
                .toObject();
        QCOMPARE(qint64(head.value("Mark").toDouble()), copy);
        QVERIFY(head.value("Counts").toObject().isEmpty());
    }
}

void TestBackOfficeStores::anEndedLoginIsRefusedAtEveryOffice_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("its till's logout at the other office") << "logout";
    QTest::newRow("its password changed at the other office") << "password";
    QTest::newRow("ended by the operator's program") << "operator";
}

// A login used at both offices ends through one of them, or in the books: within a second
// neither office takes its token any more.
void TestBackOfficeStores::anEndedLoginIsRefusedAtEveryOffice()
{
    QFETCH(QString, end);
    const Till till = logIn(*m_first, "store001", Store, "8800001");
    QVERIFY(!till.token.isEmpty());
    const Till there = till.at(m_second.get());
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(till.status(wire::request::GetLastDownloadTime), 200);
        QCOMPARE(there.status(wire::request::GetLastDownloadTime), 200);
    }
    // Their connections keep the poll's answer too: the end must undo it.
    QTRY_VERIFY(there.status(wire::request::GetLastDownloadTime) == 200 && there.last.answeredAgain > 0);
    if (end == "logout") {
        QCOMPARE(till.status(wire::requestOf(StandIn::Logout)), 200);
    } else if (end == "password") {
        // Another login of the same user changes the password: every other login of the user
        // ends. (The demo's password is put back in the books for the next case.)
        const Till other = logIn(*m_first, "store001", Store, "8800001");
        bo::Connection db(QStringLiteral("stores-password-") + newKey(), m_books);
        const QVariant demo = db.scalar("SELECT pwd_hash FROM app_user WHERE user_id = ?", {other.userId});
        const QJsonObject changed = other.ask(wire::requestOf(StandIn::EditPassword),
                                              {{"UserId", other.userId}, {"UserPassword", "583027"},
                                               {"NewUserPassword", "Kq7wr93z"},
                                               {"Headers", QJsonObject{{bo::TokenHeader, other.token}}}});
        QCOMPARE(db.exec("UPDATE app_user SET pwd_hash = ? WHERE user_id = ?", {demo, other.userId}), 1);
        QVERIFY2(ServerReply::isBoolSuccess(changed), qPrintable(changed.value(wire::MessageKey).toString()));
    } else {
        letGoForAnotherProgram();
        bo::Connection db(QStringLiteral("stores-end-") + newKey(), m_books);
        QCOMPARE(db.exec("UPDATE till_session SET ended_at = ? WHERE token_hash = ?",
                         {bo::nowText(), bo::tokenDigest(till.token)}),
                 1);
    }
    QElapsedTimer waited;
    waited.start();
    // Each office hears the notice on its own listening thread: neither waits for the other.
    QTRY_COMPARE_WITH_TIMEOUT(there.status(wire::request::GetLastDownloadTime), 401, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(till.status(wire::request::GetLastDownloadTime), 401, 1000);
    QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
}

// The connection an office listens for the books' notices on is cut (the database restarted,
// the network gone): a change meanwhile still reaches the till's poll within a second, and so
// does one after the office listens again.
void TestBackOfficeStores::aChangeWhileTheNoticesAreCutIsNotMissed()
{
    if (!TestBooks::onPostgres())
        QSKIP("the books tell nothing on SQLite: the offices that hold them are their one writer");
    const Till polling = logIn(*m_second, "store001", Store, "8800001");
    QVERIFY(!polling.token.isEmpty());
    bo::Connection db(QStringLiteral("stores-cut-") + newKey(), m_books);
    const auto listeners = [&db] {
        return db.scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'backoffice notices'"
                         " AND datname = current_database()")
            .toInt();
    };
    const auto changeAndSee = [&] {
        const QString since = db.scalar("SELECT data_changed_at FROM account_set WHERE sob_id = ?", {polling.sobId}).toString();
        for (int i = 0; i < 2; ++i)
            QCOMPARE(polling.changedSince(since), QStringLiteral("0"));
        db.exec("UPDATE account_set SET data_changed_at = ? WHERE contact_id = ?", {bo::nowStampText(), Store});
        QElapsedTimer waited;
        waited.start();
        QTRY_COMPARE_WITH_TIMEOUT(polling.changedSince(since), QStringLiteral("1"), 1000);
        QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
    };
    QTRY_COMPARE(listeners(), 2);
    QCOMPARE(db.scalar("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity"
                       " WHERE application_name = 'backoffice notices' AND datname = current_database()")
                 .toInt(),
             2);
    changeAndSee();
    // Listening again, the office keeps what it reads and is told of its change as before.
    QTRY_COMPARE(listeners(), 2);
    changeAndSee();
}

// A till's polls, once the office keeps its login and its store's account sets, are answered
// without the books (on the server's connection thread), as the books would answer them; what
// is not plainly the till's own, or not a poll, is left to the books, which say why.
void TestBackOfficeStores::aPollIsAnsweredFromWhatTheOfficeKeeps()
{
    const Till till = logIn(*m_second, "store001", Store, "8800001");
    QVERIFY(!till.token.isEmpty());
    bo::Connection db(QStringLiteral("stores-kept-") + newKey(), m_books);
    const QString since = db.scalar("SELECT data_changed_at FROM account_set WHERE sob_id = ?", {till.sobId}).toString();
    struct Poll : wire::KnownRequest
    {
        QJsonObject params;
    };
    const std::vector<Poll> polls{
        {wire::request::GetLastDownloadTime, {}},
        {wire::requestOf(StandIn::CheckUpdate), {{"SOBId", till.sobId}, {"LastDownloadTime", since}}},
        {wire::requestOf(StandIn::CheckUpdate), {{"SOBId", till.sobId}, {"LastDownloadTime", "2000-01-01"}}},
        {wire::requestOf(StandIn::CheckUpdate), {{"SOBId", "no-such-set"}, {"LastDownloadTime", since}}}};
    // The first asks read the books (and keep what they read, once the office listens).
    QTRY_VERIFY([&] {
        bool kept = false;
        till.served(polls[0], polls[0].params, &kept);
        return kept;
    }());
    // Each asked twice running, as an idle till does: the second time as the connection kept it.
    till.last = Till::LastPoll();
    for (const Poll &poll : polls) {
        const bool known = poll.params.value("SOBId").toString() != "no-such-set";
        const EmbeddedBackOffice::Served fromBooks =
            m_second->serve(QLatin1String(poll.service), QLatin1String(poll.method),
                            QJsonDocument(poll.params).toJson(QJsonDocument::Compact), QLatin1String(poll.route),
                            till.token);
        for (int time = 0; time < 2; ++time) {
            const int again = till.last.answeredAgain;
            bool kept = false;
            const EmbeddedBackOffice::Served fromKept = till.served(poll, poll.params, &kept);
            QCOMPARE(kept, known);
            QCOMPARE(till.last.answeredAgain, again + (known && time == 1 ? 1 : 0));
            QCOMPARE(fromKept.status, fromBooks.status);
            QCOMPARE(fromKept.body, fromBooks.body);
            QCOMPARE(fromKept.till, fromBooks.till);
            QCOMPARE(int(fromKept.outcome), int(fromBooks.outcome));
        }
    }
    QCOMPARE(m_second->serve(StandIn::Service, StandIn::CheckUpdate.method, QJsonDocument(polls[3].params).toJson(),
                             StandIn::CheckUpdate.route,
                             till.token)
                 .status,
             401);
    // Not a poll, another store's, or no live token: the books'.
    bool kept = true;
    till.served(wire::request::GetSobStateAndVersion, {{"SOBId", till.sobId}}, &kept);
    QVERIFY(!kept);
    till.served(wire::requestOf(StandIn::CheckUpdate),
                {{"SOBId", till.sobId}, {"LastDownloadTime", since}, {"ContactId", "another-store"}}, &kept);
    QVERIFY(!kept);
    Till forged = till;
    forged.token = newKey();
    QCOMPARE(forged.served(polls[0], polls[0].params, &kept).status, 401);
    QVERIFY(!kept);
}

// A till's login is marked used (its time, where it came from) at its first request at once,
// and after that a minute at most after its last mark, with every other login's use the
// office noted, in one transaction: when the server next writes them, or when the office
// lets go of the books. A use marked later (at another server) is never put back by an
// earlier one.
void TestBackOfficeStores::aLoginsUseIsMarkedWithTheOthers()
{
    bo::Connection db(QStringLiteral("stores-used-") + newKey(), m_books);
    const auto mark = [&](const Till &till) {
        const bo::Row row = db.selectOne("SELECT last_used_ms, last_address FROM till_session WHERE token_hash = ?",
                                         {bo::tokenDigest(till.token)});
        return qMakePair(row.value("last_used_ms").toLongLong(), row.value("last_address").toString());
    };
    const auto poll = [&](EmbeddedBackOffice &office, const Till &till, const QString &peer) {
        const wire::KnownRequest asked = wire::request::GetLastDownloadTime;
        return office.serve(asked.service, asked.method, "{}", asked.route, till.token, peer).status;
    };
    // A till's first request through one office, its mark then set two minutes back: the other
    // office, which never read the login, reads it so.
    const auto usedLongAgo = [&](const QString &boss, const QString &peer) {
        const Till till = logIn(*m_second, boss, Store, "8800001");
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        if (poll(*m_second, till, peer) != 200 || mark(till).first < before || mark(till).second != peer)
            return Till();
        letGoForAnotherProgram();
        db.exec("UPDATE till_session SET last_used_ms = ? WHERE token_hash = ?",
                {QDateTime::currentMSecsSinceEpoch() - 2 * 60 * 1000, bo::tokenDigest(till.token)});
        return till;
    };

    const Till till = usedLongAgo("store001", "10.0.0.7");
    QVERIFY(!till.token.isEmpty());
    const auto stale = mark(till);
    const qint64 used = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(poll(*m_first, till, "10.0.0.8"), 200);
    // Noted, not written: the till's polls cost the books no commit of their own.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(poll(*m_first, till, "10.0.0.8"), 200);
    QCOMPARE(mark(till), stale);
    m_first->writeLoginUses();
    QVERIFY(mark(till).first >= used);
    QCOMPARE(mark(till).second, QStringLiteral("10.0.0.8"));

    // What the office noted is the books' when it lets go of them.
    const Till other = usedLongAgo("store001", "10.0.0.9");
    QVERIFY(!other.token.isEmpty());
    const qint64 otherUsed = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(poll(*m_first, other, "10.0.0.10"), 200);
    QCOMPARE(mark(other).second, QStringLiteral("10.0.0.9"));
    m_first->close();
    QVERIFY(mark(other).first >= otherUsed);
    QCOMPARE(mark(other).second, QStringLiteral("10.0.0.10"));

    // Another server's earlier mark, written after this one's, leaves the later as it is.
    const auto latest = mark(till);
    letGoForAnotherProgram();
    bo::touchSession(db, bo::tokenDigest(till.token), "10.0.0.1", latest.first - 30 * 1000);
    QCOMPARE(mark(till), latest);
}

QTEST_MAIN(TestBackOfficeStores)
#include "tst_backoffice_stores.moc"
