// The seed database built with the program: a back office on a folder without a database
// starts from a copy of it (the demo passwords are not hashed again), an existing database
// is never replaced, and without a seed file the demo stores are still created.
#include "EmbeddedBackOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString seedFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
}

// A value of a database file, read with a connection of its own.
QString valueOf(const QString &path, const QString &sql)
{
    QString value;
    const QString name = QStringLiteral("seed-peek");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// The stored password hash of the single-store merchant: salted at random when the demo
// stores are created, so equal hashes mean one database is a copy of the other.
QString merchantHash(const QString &path)
{
    return valueOf(path, QStringLiteral("SELECT pwd_hash FROM app_user WHERE kind = 1 AND login_name = 'store001'"));
}

bool merchantLogsIn(EmbeddedBackOffice &office)
{
    const QString params = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1},
                                  {"ContactId", ""}, {"BossLoginName", ""}})
            .toJson(QJsonDocument::Compact));
    const QJsonObject reply = QJsonDocument::fromJson(
        office.post(QStringLiteral("WSModule"), QStringLiteral("userLogin"), params,
                    QStringLiteral("Login/UserLogin")).toUtf8()).object();
    return reply.value(QStringLiteral("IsSuccess")) == QJsonValue(QStringLiteral("true"));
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
    QVERIFY(!merchantHash(seedFile()).isEmpty());
    QVERIFY(!valueOf(seedFile(), QStringLiteral("SELECT value FROM meta WHERE key = 'seeded_at'")).isEmpty());
}

void TestBackOfficeSeed::firstStartCopiesTheSeed()
{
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
        EmbeddedBackOffice office(home.path());
        ownHash = merchantHash(office.databasePath());
    }
    QVERIFY(!ownHash.isEmpty());
    QVERIFY(ownHash != merchantHash(seedFile()));
    EmbeddedBackOffice office(home.path(), seedFile());
    QCOMPARE(merchantHash(office.databasePath()), ownHash);
}

void TestBackOfficeSeed::withoutSeedTheStoresAreCreated()
{
    QTemporaryDir home;
    EmbeddedBackOffice office(home.path(), QDir(home.path()).filePath(QStringLiteral("no-such-seed.db")));
    const QString hash = merchantHash(office.databasePath());
    QVERIFY(!hash.isEmpty());
    QVERIFY(hash != merchantHash(seedFile()));
    QVERIFY(merchantLogsIn(office));
}

QTEST_MAIN(TestBackOfficeSeed)
#include "tst_backoffice_seed.moc"
