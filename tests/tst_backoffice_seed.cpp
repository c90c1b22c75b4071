// The seed database built with the program: a back office on a folder without a database
// starts from a copy of it (the demo passwords are not hashed again), an existing database
// is never replaced, and without a seed file the demo stores are still created. The seed is a
// SQLite file: PostgreSQL books (tst_backoffice_seed_pg) are made by the office itself, kept
// when opened again and given the demo stores all the same.
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "TestBooks.h"
#include "Wire.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

QString seedFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
}

// The stored password hash of the single-store merchant: salted at random when the demo
// stores are created, so equal hashes mean one database is a copy of the other. books: a
// SQLite file or the office's PostgreSQL books.
QString merchantHash(const QString &books)
{
    return FilePeek(books)
        .value(QStringLiteral("SELECT pwd_hash FROM app_user WHERE kind = 1 AND login_name = 'store001'"))
        .toString();
}

// The office on a folder's books: its SQLite file (a new one starting from seed), or the
// folder's database on the tests' cluster, which takes no seed.
std::unique_ptr<EmbeddedBackOffice> officeOn(const QString &dir, const QString &seed = QString())
{
    if (TestBooks::onPostgres())
        return std::make_unique<EmbeddedBackOffice>(
            EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(TestBooks::postgresFor(dir)), dir});
    return std::make_unique<EmbeddedBackOffice>(dir, seed);
}

bool merchantLogsIn(EmbeddedBackOffice &office)
{
    const QString params = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1},
                                  {"ContactId", ""}, {"BossLoginName", ""}})
            .toJson(QJsonDocument::Compact));
    const QJsonObject reply = QJsonDocument::fromJson(
        office.post(StandIn::Service, StandIn::Login.method, params, StandIn::Login.route).toUtf8()).object();
    return ServerReply::isSuccess(reply);
}

} // namespace

class TestBackOfficeSeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartCopiesTheSeed();
    void existingDatabaseIsKept();
    void withoutSeedTheStoresAreCreated();
};

void TestBackOfficeSeed::initTestCase()
{
    QVERIFY2(QFile::exists(seedFile()), "the build makes backoffice_seed.db beside the programs");
    QVERIFY2(merchantHash(seedFile()).startsWith(QStringLiteral("pbkdf2-sha256$20000$")),
             qPrintable(merchantHash(seedFile())));
    QVERIFY(!FilePeek(seedFile()).value("SELECT value FROM meta WHERE key = 'seeded_at'").toString().isEmpty());
}

void TestBackOfficeSeed::firstStartCopiesTheSeed()
{
    if (TestBooks::onPostgres())
        QSKIP("the seed is a SQLite file a new store's file is copied from: PostgreSQL books take none");
    QTemporaryDir home;
    EmbeddedBackOffice office(home.path(), seedFile());
    QCOMPARE(merchantHash(office.databasePath()), merchantHash(seedFile()));
    QVERIFY(merchantLogsIn(office));
    QVERIFY(!QDir(home.path()).entryList({QStringLiteral("*.seed-*")}, QDir::Files).size());
}

void TestBackOfficeSeed::existingDatabaseIsKept()
{
    QTemporaryDir home;
    QString ownHash;
    {
        const auto office = officeOn(home.path());
        ownHash = merchantHash(office->databasePath());
    }
    QVERIFY(!ownHash.isEmpty());
    QVERIFY(ownHash != merchantHash(seedFile()));
    const auto office = officeOn(home.path(), seedFile());
    QCOMPARE(merchantHash(office->databasePath()), ownHash);
    QVERIFY(merchantLogsIn(*office));
}

void TestBackOfficeSeed::withoutSeedTheStoresAreCreated()
{
    QTemporaryDir home;
    const auto office = officeOn(home.path(), QDir(home.path()).filePath(QStringLiteral("no-such-seed.db")));
    const QString hash = merchantHash(office->databasePath());
    QVERIFY(!hash.isEmpty());
    // The program's rounds: the tests' own demo books are made at fewer (TestBooks).
    QVERIFY2(hash.startsWith(QStringLiteral("pbkdf2-sha256$20000$")), qPrintable(hash));
    QVERIFY(hash != merchantHash(seedFile()));
    QVERIFY(merchantLogsIn(*office));
}

QTEST_MAIN(TestBackOfficeSeed)
#include "tst_backoffice_seed.moc"
