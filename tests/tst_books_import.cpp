// A store's SQLite books moved into PostgreSQL: every row as it stood, in the order it was
// written; the office's answers and the books audit the same from both; a second move of the
// same books refused, adding nothing. Runs as tst_books_import_pg, on the tests' cluster.
#include "BoDatabase.h"
#include "BoDemoBills.h"
#include "BoImport.h"
#include "BoSchema.h"
#include "BooksAudit.h"
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "MovedBooks.h"
#include "TestBooks.h"
#include "TestHome.h"
#include "Wire.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

QString post(EmbeddedBackOffice &office, const wire::KnownRequest &request, const QJsonObject &params)
{
    return office.post(QLatin1String(request.service), QLatin1String(request.method),
                       QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)),
                       QLatin1String(request.route));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    void theStoresBooksAreOnlyRead();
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
    {
        // As a till leaves them: its office has opened them since (the bills' cents written).
        EmbeddedBackOffice store(EmbeddedBackOffice::BooksFile{m_file});
        QVERIFY(store.unreachableReason().isEmpty());
    }
    m_postgres = TestBooks::freshPostgres();
}

void TestBooksImport::cleanup()
{
    m_home.reset();
}

void TestBooksImport::everyRowAndEveryFigureAlike()
{
    // Moved while the till still runs: its office holds the books open, the bills it booked
    // last are still in "-wal", and the till's file is never written.
    EmbeddedBackOffice till(EmbeddedBackOffice::BooksFile{m_file});
    QVERIFY(till.unreachableReason().isEmpty());
    const QByteArray before = fileBytes(m_file);
    QStringList steps;
    const bo::ImportOutcome outcome =
        bo::importBooks(m_file, m_postgres, [&steps](const QString &step) { steps << step; });
    QVERIFY2(outcome.done, qPrintable(outcome.message));
    QCOMPARE(fileBytes(m_file), before);
    // A long move says how far it is.
    QVERIFY2(steps.contains(QStringLiteral("moving sale_bill")), qPrintable(steps.join('\n')));
    QCOMPARE(steps.last(), QStringLiteral("committing"));
    QVERIFY(outcome.moved.size() > 20);

    const QMap<QString, QStringList> lite = MovedBooks::everyRow(m_file, m_file);
    QVERIFY(lite.value("sale_bill").size() >= 20);
    QVERIFY(!lite.value("sale_return").isEmpty());
    // The order each table's rows were written in, kept.
    FilePeek from(m_file), into(m_postgres);
    for (const char *table : {"sale_bill", "sale_return", "product", "activity_item"}) {
        const QString order = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(QLatin1String(table));
        QCOMPARE(into.rows(order), from.rows(order));
    }
    // The next row written comes after every moved one.
    QCOMPARE(into.value("SELECT last_seq FROM booking_counter").toLongLong(),
             from.value("SELECT last_seq FROM booking_counter").toLongLong());

    // Every row alike, the office answers alike from both (every bill's and return's detail,
    // every member's account, each till's day) and the books audit reads the same books.
    const QStringList differ =
        MovedBooks::differences(m_file, m_postgres, m_home->path(), QString(), BooksAudit::openingsNow(m_file));
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char('\n'))));

    // Once served, the booking order goes on after every moved document's place.
    {
        EmbeddedBackOffice served(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(m_postgres), m_home->path()});
        QVERIFY(served.unreachableReason().isEmpty());
    }
    bo::Connection places(QStringLiteral("import-places"), m_postgres);
    places.begin();
    QVERIFY(places.nextBookingPlace() > from.value("SELECT last_seq FROM booking_counter").toLongLong());
    places.rollback();
}

void TestBooksImport::secondMoveAddsNothing()
{
    QVERIFY(bo::importBooks(m_file, m_postgres).done);
    const QMap<QString, QStringList> once = MovedBooks::everyRow(m_file, m_postgres);
    const bo::ImportOutcome again = bo::importBooks(m_file, m_postgres);
    QVERIFY(!again.done);
    QVERIFY(again.message.contains(QLatin1String("already hold stores")));
    QCOMPARE(MovedBooks::everyRow(m_file, m_postgres), once);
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

// Books of the release before are moved up to date, and the store's own file is left as it
// was, byte for byte: the till can go on with it, or the store go back to it.
void TestBooksImport::theStoresBooksAreOnlyRead()
{
    {
        FilePeek lite(m_file);
        QVERIFY(lite.exec("UPDATE meta SET value = ? WHERE key = 'schema_version'", {bo::SchemaVersion - 1}));
    }
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray();
    };
    const QByteArray before = bytesOf(m_file);
    QVERIFY(!before.isEmpty());
    const bo::ImportOutcome outcome = bo::importBooks(m_file, m_postgres);
    QVERIFY2(outcome.done, qPrintable(outcome.message));
    QCOMPARE(bytesOf(m_file), before);
    QVERIFY(!QFile::exists(m_file + "-wal") || QFile(m_file + "-wal").size() == 0);
    FilePeek lite(m_file), into(m_postgres);
    QCOMPARE(lite.value("SELECT value FROM meta WHERE key = 'schema_version'").toInt(), bo::SchemaVersion - 1);
    QCOMPARE(into.value("SELECT value FROM meta WHERE key = 'schema_version'").toInt(), bo::SchemaVersion);
    QCOMPARE(into.value("SELECT count(*) FROM sale_bill").toLongLong(),
             lite.value("SELECT count(*) FROM sale_bill").toLongLong());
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
        QCOMPARE(books.value("SELECT value FROM meta WHERE key = 'schema_version'").toInt(), bo::SchemaVersion);
        QVERIFY(books.exec("UPDATE meta SET value = ? WHERE key = 'schema_version'", {bo::SchemaVersion + 1}));
    }
    EmbeddedBackOffice office(EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(m_postgres), m_home->path()});
    QVERIFY(office.unreachableReason().contains(QStringLiteral("数据版本%1").arg(bo::SchemaVersion + 1)));
    QVERIFY(!office.isReachable());
    QVERIFY(post(office, wire::request::QuerySaleDetail, {{"SaleId", "x"}})
                .contains(QLatin1String("\"IsSuccess\":\"false\"")));
    FilePeek books(m_postgres);
    QCOMPARE(books.value("SELECT value FROM meta WHERE key = 'schema_version'").toInt(), bo::SchemaVersion + 1);
}

QTEST_MAIN(TestBooksImport)
#include "tst_books_import.moc"
