// A store's SQLite books moved into PostgreSQL: every row as it stood, in the order it was
// written; the office's answers and the books audit the same from both; a second move of the
// same books refused, adding nothing. Runs as tst_books_import_pg, on the tests' cluster.
#include "BoDatabase.h"
#include "BoDemoBills.h"
#include "BoImport.h"
#include "BooksAudit.h"
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "TestBooks.h"
#include "TestHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// Every row of every table the SQLite books keep, each as one text, per table: what the
// books say, whichever engine keeps them. Numbers compare by value (a REAL column's 5 reads
// 5 from either engine).
QMap<QString, QStringList> everyRow(const QString &sqliteFile, const QString &books)
{
    FilePeek lite(sqliteFile);
    FilePeek peek(books);
    QMap<QString, QStringList> out;
    for (const QVariantList &t : lite.rows("SELECT name FROM sqlite_master WHERE type = 'table'"
                                           " AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
        const QString table = t.at(0).toString();
        QStringList columns;
        for (const QVariantList &c : lite.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            columns << c.at(1).toString();
        QStringList rows;
        for (const QVariantList &row : peek.rows(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(", "), table))) {
            QStringList values;
            for (const QVariant &v : row)
                values << (v.isNull() ? QStringLiteral("\\N") : v.toString());
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out.insert(table, rows);
    }
    return out;
}

QString post(EmbeddedBackOffice &office, const char *service, const char *method, const QJsonObject &params,
             const char *route)
{
    return office.post(QLatin1String(service), QLatin1String(method),
                       QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)), QLatin1String(route));
}

} // namespace

class TestBooksImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyRowAndEveryFigureAlike();
    void secondMoveAddsNothing();
    void booksThatDoNotOpenAreNotMoved();
    void newerBooksAreNotServed();

private:
    std::unique_ptr<TestHome> m_home;
    QString m_file;
    QString m_postgres;
};

void TestBooksImport::initTestCase()
{
    if (!TestBooks::onPostgres())
        QSKIP("moves books into PostgreSQL: runs as tst_books_import_pg");
    const QString missing = TestBooks::postgresMissing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void TestBooksImport::init()
{
    m_home.reset(new TestHome);
    {
        // A store's books with documents: the demo stores, their bills and returns.
        EmbeddedBackOffice store(m_home->path());
        m_file = store.databasePath();
    }
    QVERIFY(bo::seedDemoSaleBills(m_file));
    m_postgres = TestBooks::freshPostgres();
}

void TestBooksImport::cleanup()
{
    m_home.reset();
}

void TestBooksImport::everyRowAndEveryFigureAlike()
{
    const bo::ImportOutcome outcome = bo::importBooks(m_file, m_postgres);
    QVERIFY2(outcome.done, qPrintable(outcome.message));
    QVERIFY(outcome.moved.size() > 20);

    const QMap<QString, QStringList> lite = everyRow(m_file, m_file);
    const QMap<QString, QStringList> moved = everyRow(m_file, m_postgres);
    QVERIFY(lite.value("sale_bill").size() >= 20);
    QVERIFY(!lite.value("sale_return").isEmpty());
    for (auto it = lite.constBegin(); it != lite.constEnd(); ++it)
        QVERIFY2(moved.value(it.key()) == it.value(), qPrintable(it.key()));
    // The order each table's rows were written in, kept.
    FilePeek from(m_file), into(m_postgres);
    for (const char *table : {"sale_bill", "sale_return", "product", "activity_item"}) {
        const QString order = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(QLatin1String(table));
        QCOMPARE(into.rows(order), from.rows(order));
    }
    // The next row written comes after every moved one.
    QCOMPARE(into.value("SELECT last_seq FROM booking_counter").toLongLong(),
             from.value("SELECT last_seq FROM booking_counter").toLongLong());

    // The office answers alike from both: every bill's detail, every member's account.
    EmbeddedBackOffice sqlite(EmbeddedBackOffice::BooksFile{m_file});
    EmbeddedBackOffice postgres(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(m_postgres), m_home->path()});
    QVERIFY(postgres.unreachableReason().isEmpty());
    for (const QVariantList &bill : from.rows("SELECT sale_id, contact_id FROM sale_bill")) {
        const QJsonObject params{{"SaleId", bill.at(0).toString()}, {"ContactId", bill.at(1).toString()}};
        const QString asked = post(sqlite, "WSSale", "querySaleDetail", params, "Sale/QuerySaleDetail");
        QVERIFY(asked.contains(QLatin1String("\"IsSuccess\":\"true\"")));
        QCOMPARE(post(postgres, "WSSale", "querySaleDetail", params, "Sale/QuerySaleDetail"), asked);
    }
    for (const QVariantList &member : from.rows("SELECT client_id, contact_id FROM client")) {
        const QJsonObject params{{"ClientId", member.at(0).toString()}, {"ContactId", member.at(1).toString()}};
        QCOMPARE(post(postgres, "WSClient", "getClientInfoByClientId", params, "Client/getClientInfoByClientId"),
                 post(sqlite, "WSClient", "getClientInfoByClientId", params, "Client/getClientInfoByClientId"));
    }
    // And the books audit reads the same books from both.
    QCOMPARE(BooksAudit::audit(m_postgres, QString(), BooksAudit::openingsNow(m_postgres)),
             BooksAudit::audit(m_file, QString(), BooksAudit::openingsNow(m_file)));
}

void TestBooksImport::secondMoveAddsNothing()
{
    QVERIFY(bo::importBooks(m_file, m_postgres).done);
    const QMap<QString, QStringList> once = everyRow(m_file, m_postgres);
    const bo::ImportOutcome again = bo::importBooks(m_file, m_postgres);
    QVERIFY(!again.done);
    QVERIFY(again.message.contains(QLatin1String("already hold stores")));
    QCOMPARE(everyRow(m_file, m_postgres), once);
    // Books an office already serves (seeded with the demo stores) take no store's books either.
    const QString served = TestBooks::freshPostgres();
    {
        EmbeddedBackOffice office(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(served), m_home->path()});
        QVERIFY(office.unreachableReason().isEmpty());
    }
    QVERIFY(!bo::importBooks(m_file, served).done);
}

void TestBooksImport::booksThatDoNotOpenAreNotMoved()
{
    // Books of a newer release are not this program's to read, nor to move.
    {
        FilePeek lite(m_file);
        QVERIFY(lite.exec("UPDATE meta SET value = '99' WHERE key = 'schema_version'"));
    }
    const bo::ImportOutcome newer = bo::importBooks(m_file, m_postgres);
    QVERIFY(!newer.done);
    QVERIFY(!bo::importBooks(m_home->filePath("no-such-books.db"), m_postgres).done);
    FilePeek into(m_postgres);
    QVERIFY(!into.value("SELECT 1 FROM store").isValid());
}

// The books' version on PostgreSQL follows the rules it follows on SQLite: books of a newer
// release are served to no one and left as they are, never lowered.
void TestBooksImport::newerBooksAreNotServed()
{
    {
        EmbeddedBackOffice office(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(m_postgres), m_home->path()});
        QVERIFY(office.unreachableReason().isEmpty());
    }
    {
        FilePeek books(m_postgres);
        QCOMPARE(books.value("SELECT value FROM meta WHERE key = 'schema_version'").toString(), QStringLiteral("3"));
        QVERIFY(books.exec("UPDATE meta SET value = '4' WHERE key = 'schema_version'"));
    }
    EmbeddedBackOffice office(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(m_postgres), m_home->path()});
    QVERIFY(office.unreachableReason().contains(QStringLiteral("数据版本4")));
    QVERIFY(!office.isReachable());
    QVERIFY(post(office, "WSSale", "querySaleDetail", {{"SaleId", "x"}}, "Sale/QuerySaleDetail")
                .contains(QLatin1String("\"IsSuccess\":\"false\"")));
    FilePeek books(m_postgres);
    QCOMPARE(books.value("SELECT value FROM meta WHERE key = 'schema_version'").toString(), QStringLiteral("4"));
}

QTEST_MAIN(TestBooksImport)
#include "tst_books_import.moc"
