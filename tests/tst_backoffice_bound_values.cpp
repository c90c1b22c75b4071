// What a till sends reaches the books as it was sent, whatever it holds: quotes, backslashes,
// text that reads as SQL or as a placeholder, and NUL characters (refused where the books
// cannot keep one). No value is ever written into a statement's text, on either engine. On
// PostgreSQL each value keeps the meaning it had when Qt's driver wrote it into the text of an
// EXECUTE (as the driver still does for its own prepared statements, the measure here): the
// same stored text, whatever the column's type.
#include "BoDatabase.h"
#include "Client/TopUpRules.h"
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "ShiftOffice.h"
#include "TestBooks.h"
#include "Wire.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using ShiftOffice::ok;
using ShiftOffice::Store;

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString withNul()
{
    return QStringLiteral("before") + QChar(0) + QStringLiteral("after");
}

// Texts that would change a statement were they written into it, and one of every script.
void hostileTexts()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("O'Brien's \"cola\" ''");
    QTest::newRow("statement") << QStringLiteral("'); DROP TABLE sale_bill; --");
    QTest::newRow("backslashes") << QStringLiteral("back\\slash \\' \\\\ end\\");
    QTest::newRow("placeholders") << QStringLiteral("$1 $2 ? ?? :name @p %1 %s");
    QTest::newRow("escapes") << QStringLiteral("\\x00 E'\\x00' \\u0000 \\0");
    QTest::newRow("commit") << QStringLiteral("x'; COMMIT; SELECT pg_sleep(5); --");
    QTest::newRow("letters") << QStringLiteral("孙悦 \u2028 ☕ é");
}

// The books of the engine the test runs on, fresh for each case.
QString freshBooks(const QTemporaryDir &dir)
{
    return TestBooks::onPostgres() ? TestBooks::freshPostgres() : QDir(dir.path()).filePath(QStringLiteral("books.db"));
}

// What the statement stores, as a text of the books' own (the measure of "the same stored text").
QString storedText(bo::Connection &db, const QString &column, int id)
{
    return db.scalar(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM kept WHERE id = ?").arg(column), {id}).toString();
}

void makeTable(bo::Connection &db)
{
    db.runSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS kept (id INTEGER PRIMARY KEY, t TEXT, r REAL, i INTEGER)"));
    // What a store's transaction keeps beside the books' tables, as the schema makes it.
    db.keepReadChecks();
}

} // namespace

class TestBackOfficeBoundValues : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesKeepTheirMeaning_data();
    void valuesKeepTheirMeaning();
    void nulText();
    void transactionSendsTogether_data();
    void transactionSendsTogether();
    void documentsKeepWhatTheTillSent_data();
    void documentsKeepWhatTheTillSent();
};

void TestBackOfficeBoundValues::initTestCase()
{
    if (const QString missing = TestBooks::postgresMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void TestBackOfficeBoundValues::valuesKeepTheirMeaning_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("readsBack");   // the value read back is the value sent
    const QStringList texts = {QStringLiteral("O'Brien's \"cola\""), QStringLiteral("'); DROP TABLE kept; --"),
                               QStringLiteral("back\\slash \\' \\\\"), QStringLiteral("$1 ? :name"),
                               QStringLiteral("\\x00"), QStringLiteral("孙悦 ☕"), QStringLiteral("")};
    for (int i = 0; i < texts.size(); ++i)
        QTest::addRow("text %d", i) << QVariant(texts.at(i)) << "t" << true;
    QTest::newRow("no text") << QVariant(QString()) << "t" << true;
    QTest::newRow("none") << QVariant() << "r" << true;
    QTest::newRow("money") << QVariant(0.1) << "r" << true;
    QTest::newRow("negative") << QVariant(-2.5) << "r" << true;
    QTest::newRow("tiny double") << QVariant(1e-300) << "r" << true;
    QTest::newRow("huge double") << QVariant(1.5e300) << "r" << true;
    QTest::newRow("whole double in integer") << QVariant(1250.0) << "i" << true;
    QTest::newRow("largest integer") << QVariant(std::numeric_limits<qint64>::max()) << "i" << true;
    QTest::newRow("smallest integer") << QVariant(std::numeric_limits<qint64>::min()) << "i" << true;
    QTest::newRow("int") << QVariant(42) << "i" << true;
    QTest::newRow("number in text") << QVariant(12.5) << "t" << false;
    QTest::newRow("large number in text") << QVariant(1e20) << "t" << false;
    QTest::newRow("small number in text") << QVariant(1e-7) << "t" << false;
    QTest::newRow("integer in text") << QVariant(qint64(-7)) << "t" << false;
    QTest::newRow("true in text") << QVariant(true) << "t" << false;
    QTest::newRow("false in text") << QVariant(false) << "t" << false;
    QTest::newRow("date in text") << QVariant(QDate(2026, 12, 17)) << "t" << false;
    QTest::newRow("time in text") << QVariant(QTime(9, 5, 7, 42)) << "t" << false;
    QTest::newRow("bytes in text") << QVariant(QByteArray("a\0'\\b", 5)) << "t" << false;
    QTest::newRow("text in number") << QVariant(QStringLiteral("12.50")) << "r" << false;
}

// Each value read back as sent; on PostgreSQL the same stored text as the driver's own
// prepared statements (which write it into their text) store.
void TestBackOfficeBoundValues::valuesKeepTheirMeaning()
{
    QFETCH(QVariant, value);
    QFETCH(QString, column);
    QFETCH(bool, readsBack);
    QTemporaryDir dir;
    const QString books = freshBooks(dir);
    bo::Connection db(QStringLiteral("values"), books);
    QVERIFY(db.isOpen());
    makeTable(db);
    const QString insert = QStringLiteral("INSERT INTO kept(id, %1) VALUES (?, ?)").arg(column);
    QCOMPARE(db.exec(insert, {1, value}), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM kept")).toInt(), 1);

    const QVariant back = db.scalar(QStringLiteral("SELECT %1 FROM kept WHERE id = ?").arg(column), {1});
    if (readsBack) {
        QCOMPARE(back.isNull(), value.isNull());
        if (!value.isNull())
            QCOMPARE(back, value);
        // And found by it: a value bound in a WHERE is the same value.
        if (!value.isNull())
            QCOMPARE(db.scalar(QStringLiteral("SELECT id FROM kept WHERE %1 = ?").arg(column), {value}).toInt(), 1);
    }
    if (!db.onPostgres())
        return;
    {
        QSqlDatabase driver = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("driver"));
        driver.setConnectOptions(TestBooks::conninfoOf(books));
        QVERIFY2(driver.open(), qPrintable(driver.lastError().text()));
        {
            QSqlQuery query(driver);
            QVERIFY(query.prepare(insert));
            query.bindValue(0, 2);
            query.bindValue(1, value);
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
        driver.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("driver"));
    QCOMPARE(storedText(db, column, 1), storedText(db, column, 2));
}

// PostgreSQL keeps no NUL in a text: refused before anything is sent, the connection goes on.
// SQLite keeps it as sent.
void TestBackOfficeBoundValues::nulText()
{
    QTemporaryDir dir;
    bo::Connection db(QStringLiteral("nul"), freshBooks(dir));
    makeTable(db);
    bool refused = false;
    try {
        db.exec(QStringLiteral("INSERT INTO kept(id, t) VALUES (?, ?)"), {1, withNul()});
    } catch (const bo::DbFault &) {
        refused = true;
    }
    QCOMPARE(refused, db.onPostgres());
    if (db.onPostgres())
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM kept")).toInt(), 0);
    else
        QCOMPARE(db.scalar(QStringLiteral("SELECT t FROM kept WHERE id = ?"), {1}).toString(), withNul());
    QCOMPARE(db.exec(QStringLiteral("INSERT INTO kept(id, t) VALUES (?, ?)"), {2, QStringLiteral("after")}), 1);
}

void TestBackOfficeBoundValues::transactionSendsTogether_data()
{
    hostileTexts();
}

// A store's transaction: its first look-up travels with BEGIN and the locks, its writes with
// the COMMIT. The values go through as sent; a write that fails leaves nothing and the
// connection answers the next transaction; a NUL is refused before the transaction sent
// anything.
void TestBackOfficeBoundValues::transactionSendsTogether()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    bo::Connection db(QStringLiteral("together"), freshBooks(dir));
    makeTable(db);

    db.beginStore(text);
    const bo::Row read = db.selectOne("SELECT ? AS a, ? AS b, ? AS n", {text, text + text, 7});
    QCOMPARE(read.value("a").toString(), text);
    QCOMPARE(read.value("b").toString(), text + text);
    QCOMPARE(read.value("n").toInt(), 7);
    bo::Writes writes(db);
    writes.add(QStringLiteral("INSERT INTO kept(id, t, r) VALUES (?, ?, ?)"), {1, text, 0.1});
    bo::RowSet rows("k", {{"id", "INTEGER"}, {"t", "TEXT"}});
    rows.append({2, text});
    rows.append({3, text + QStringLiteral(" 3")});
    writes.over(rows, QStringLiteral("INSERT INTO kept(id, t) SELECT k.id, k.t FROM %1"));
    writes.commit();
    QCOMPARE(db.scalar(QStringLiteral("SELECT t FROM kept WHERE id = ?"), {1}).toString(), text);
    QCOMPARE(db.scalar(QStringLiteral("SELECT t FROM kept WHERE id = ?"), {2}).toString(), text);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM kept")).toInt(), 3);

    // The same key again: the write and its COMMIT fail together, nothing is kept.
    db.beginStore(QStringLiteral("store"));
    QCOMPARE(db.selectOne("SELECT COUNT(*) AS n FROM kept WHERE t = ?", {text}).value("n").toInt(), 2);
    bool failed = false;
    try {
        db.execAndCommit(QStringLiteral("INSERT INTO kept(id, t) VALUES (?, ?)"), {1, text});
    } catch (const bo::DbFault &) {
        failed = true;
        db.rollback();
    }
    QVERIFY(failed);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM kept")).toInt(), 3);

    if (db.onPostgres()) {
        db.beginStore(QStringLiteral("store"));
        bool refused = false;
        try {
            db.select(QStringLiteral("SELECT id FROM kept WHERE t = ?"), {text + withNul()});
        } catch (const bo::DbFault &) {
            refused = true;
            db.rollback();
        }
        QVERIFY(refused);
    }
    db.beginStore(QStringLiteral("store"));
    db.execAndCommit(QStringLiteral("DELETE FROM kept WHERE id = ?"), {3});
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM kept WHERE t = ?"), {text}).toInt(), 2);
}

void TestBackOfficeBoundValues::documentsKeepWhatTheTillSent_data()
{
    hostileTexts();
    QTest::newRow("nul") << withNul();
}

// Every text field of a till's documents that the office keeps: a sale's remark, its line's
// name, its key; a top-up's remark and key; a login's account names. Kept as sent (a NUL
// refuses the request), and nothing else moved.
void TestBackOfficeBoundValues::documentsKeepWhatTheTillSent()
{
    QFETCH(QString, text);
    const bool nul = text.contains(QChar(0));
    QTemporaryDir dir;
    std::unique_ptr<EmbeddedBackOffice> office;
    if (TestBooks::onPostgres())
        office.reset(new EmbeddedBackOffice(EmbeddedBackOffice::Postgres{
            TestBooks::conninfoOf(TestBooks::demoPostgresFor(dir.path())), dir.path()}));
    else
        office.reset(new EmbeddedBackOffice(
            EmbeddedBackOffice::BooksFile{QDir(dir.path()).filePath(QStringLiteral("books.db"))},
            TestBooks::demoSeedFile()));
    // Each case's till from an address of its own: a wrong password slows its address.
    static int cases = 0;
    const QString till = QStringLiteral("192.0.2.%1").arg(++cases);
    const auto served = [&](const wire::KnownRequest &request, const QJsonObject &params,
                             const QString &token = QString(), const QString &peer = QString()) {
        return parsed(office->serve(QLatin1String(request.service), QLatin1String(request.method),
                                    QJsonDocument(params).toJson(QJsonDocument::Compact), QLatin1String(request.route), token,
                                    peer.isEmpty() ? till : peer)
                          .body);
    };
    const auto count = [&](const char *table) {
        FilePeek peek(office->databasePath());
        return peek.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    };
    const char *const tables[] = {"sale_bill", "sale_line", "sale_client_key", "client_receive", "receive_client_key",
                                  "app_user", "device", "client"};
    QMap<QString, int> before;
    for (const char *table : tables)
        before.insert(QLatin1String(table), count(table));

    // A login whose names are the text: refused as any unknown account, nothing kept.
    const QJsonObject stranger = served(wire::requestOf(StandIn::Login),
                                        {{"UserName", text}, {"Password", text}, {"LoginType", 2}, {"ContactId", Store},
                                         {"BossLoginName", text}, {wire::DeviceKeyKey, newKey()}},
                                        QString(), QStringLiteral("198.51.100.%1").arg(cases));
    QVERIFY(!ok(stranger));

    const QJsonObject login = served(wire::requestOf(StandIn::Login),
                                     {{"UserName", "1001"}, {"Password", "583027"}, {"LoginType", 2}, {"ContactId", Store},
                                      {"BossLoginName", "store001"}, {wire::DeviceKeyKey, newKey()}});
    QVERIFY2(ok(login), qPrintable(login.value(wire::MessageKey).toString()));
    const QJsonObject who = login.value(wire::DataKey).toObject();
    const QString token = wire::tokenOf(login);
    const QJsonObject counter{{"ContactId", Store}, {"SOBId", who.value("SOBId").toString()},
                              {"UserId", who.value("UserId").toString()}, {"DeviceId", who.value("DeviceId").toString()}};
    QVERIFY(ok(served(wire::request::StartUserShiftInfo, counter, token)));
    const int devices = count("device");

    // A sale of one water, its remark, its line's name and its key the text.
    FilePeek peek(office->databasePath());
    const QVariantList unit = peek.rows("SELECT u.product_id, u.unit_id, u.sale_price_cents / 100.0 AS sale_price FROM product_unit u"
                                        " WHERE u.contact_id = ? AND u.bar_code = ?",
                                        {Store, QStringLiteral("6902345678903")})
                                  .value(0);
    const double price = unit.value(2).toDouble();
    QJsonObject bill = counter;
    for (const char *amount : {"SaleAmt", wire::SaleDocument.amountKey, "ReceAmt", "CashAmt"})
        bill.insert(QLatin1String(amount), price);
    for (const char *zero : {"BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt", "GivechangeAmt", "FractionAmt", "TotalPoints"})
        bill.insert(QLatin1String(zero), 0.0);
    bill.insert("DiscountRate", 100.0);
    bill.insert("ClientId", "");
    bill.insert("payType", "1");
    bill.insert("Remark", text);
    const QString saleKey = QStringLiteral("key ") + text;
    bill.insert(wire::BillKey, saleKey);
    bill.insert("ProductList",
                QJsonArray{QJsonObject{{"ProductId", unit.value(0).toString()}, {"UnitId", unit.value(1).toString()},
                                       {"ProductName", text}, {"BarCode", "6902345678903"}, {"SalePrice", price},
                                       {"DiscountPrice", price}, {"SaleCount", 1}, {"SaleAmt", price}, {"AfterAmt", price},
                                       {"AfterPrice", price}, {"DiscountRate", 100.0}, {"PointRule", 10.0},
                                       {"FavType", "0"}, {"Remark", text}}});
    const QJsonObject sold = served(wire::requestOf(wire::SaleDocument), bill, token);

    // A top-up of a member of the store, its remark and key the text.
    const QString member = peek.value("SELECT client_id FROM client WHERE contact_id = ? ORDER BY client_code LIMIT 1", {Store})
                               .toString();
    QJsonObject topUp = TopUpRules::request(TopUpRules::Counter{Store, counter.value("SOBId").toString(),
                                                                counter.value("UserId").toString(),
                                                                counter.value("DeviceId").toString()},
                                            member, TopUpRules::TopUp{}, 1);
    topUp.insert(wire::TopUpDocument.amountKey, 10.0);
    topUp.insert("RemainPreAmt", 10.0);
    topUp.insert("Remark", text);
    const QString topUpKey = QStringLiteral("key ") + text;
    topUp.insert(wire::ReceiveKey, topUpKey);
    const QJsonObject toppedUp = served(wire::requestOf(wire::TopUpDocument), topUp, token);

    // Nothing else moved: every table but the two documents' as it was.
    QCOMPARE(count("app_user"), before.value("app_user"));
    QCOMPARE(count("client"), before.value("client"));
    QCOMPARE(count("device"), devices);
    QVERIFY(devices <= before.value("device") + 1);

    if (nul) {
        // Refused as unreadable on either engine: PostgreSQL keeps no NUL, and one inside a
        // document's JSON would fail every later reading of its table as JSON there.
        QVERIFY(!ok(sold));
        QVERIFY(!ok(toppedUp));
        for (const char *table : {"sale_bill", "sale_line", "sale_client_key", "client_receive", "receive_client_key"})
            QCOMPARE(count(table), before.value(QLatin1String(table)));
        return;
    }
    QVERIFY2(ok(sold), qPrintable(sold.value(wire::MessageKey).toString()));
    QVERIFY2(ok(toppedUp), qPrintable(toppedUp.value(wire::MessageKey).toString()));
    QCOMPARE(count("sale_bill"), before.value("sale_bill") + 1);
    QCOMPARE(count("sale_line"), before.value("sale_line") + 1);
    QCOMPARE(count("client_receive"), before.value("client_receive") + 1);

    const QString saleId = sold.value(wire::DataKey).toObject().value(wire::SaleDocument.idKey).toString();
    const QJsonObject storedBill = parsed(peek.value("SELECT bill_json FROM sale_bill WHERE sale_id = ?", {saleId}).toString());
    QCOMPARE(storedBill.value("Remark").toString(), text);
    QCOMPARE(storedBill.value(wire::BillKey).toString(), saleKey);
    const QJsonObject storedLine =
        parsed(peek.value("SELECT line_json FROM sale_line WHERE sale_id = ?", {saleId}).toString());
    QCOMPARE(storedLine.value("ProductName").toString(), text);
    QCOMPARE(storedLine.value("Remark").toString(), text);
    // The keys, found by themselves: the same document again is the one booked.
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_client_key WHERE client_key = ?", {saleKey}).toInt(), 1);
    const QJsonObject again = served(wire::requestOf(wire::SaleDocument), bill, token);
    QVERIFY(ok(again));
    QCOMPARE(again.value(wire::DataKey).toObject().value(wire::SaleDocument.idKey).toString(), saleId);
    QCOMPARE(count("sale_bill"), before.value("sale_bill") + 1);

    const QString receiveId = toppedUp.value(wire::DataKey).toObject().value(wire::TopUpDocument.idKey).toString();
    const QJsonObject storedTopUp =
        parsed(peek.value("SELECT receive_json FROM client_receive WHERE receive_id = ?", {receiveId}).toString());
    QCOMPARE(storedTopUp.value("Remark").toString(), text);
    QCOMPARE(peek.value("SELECT COUNT(*) FROM receive_client_key WHERE client_key = ?", {topUpKey}).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestBackOfficeBoundValues)
#include "tst_backoffice_bound_values.moc"
