#include "TestBooks.h"

#include "BoDatabase.h"
#include "EmbeddedBackOffice.h"
#include "PasswordSeam.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <thread>
#include <vector>

namespace TestBooks {

namespace {

QString cluster()
{
    return qEnvironmentVariable("BO_TEST_POSTGRES");
}

// Runs statements on the cluster's maintenance database, each on its own (CREATE and DROP
// DATABASE take no transaction).
bool onCluster(const QStringList &statements)
{
    const QString name = QStringLiteral("test-cluster-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(cluster());
        if (!db.open()) {
            qWarning() << "the tests' PostgreSQL cluster does not open:" << db.lastError().text();
            ok = false;
        }
        for (const QString &statement : statements) {
            if (!ok)
                break;
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                qWarning() << statement << "failed:" << query.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QMutex made;
QStringList madeNames;
QHash<QString, QString> byFolder;

void dropMade();

// The demo books of this program, made by the first office that asks for them.
QMutex demoMade;
QString demoFile;
QString demoTemplate;

// Where they are made: a folder of the program's own, gone when it ends.
QTemporaryDir &demoFolder()
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder for the demo books: %s", qPrintable(folder.errorString()));
    return folder;
}

// The database's name in books made here (the last dbname is the one libpq takes).
QString databaseOf(const QString &books)
{
    return books.section(QStringLiteral("dbname="), -1).section(QLatin1Char(' '), 0, 0);
}

// A new database on the cluster: empty, or a copy of the one named.
QString newDatabase(const QString &copyOf)
{
    const QString name = QStringLiteral("books_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    const QString statement = copyOf.isEmpty()
                                  ? QStringLiteral("CREATE DATABASE %1").arg(name)
                                  : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, copyOf);
    if (!onCluster({statement}))
        qFatal("cannot make a database on the tests' PostgreSQL cluster");
    {
        QMutexLocker lock(&made);
        // While the application still stands: the driver is a plugin of its.
        if (madeNames.isEmpty())
            qAddPostRoutine(dropMade);
        madeNames << name;
    }
    // A later dbname in libpq's connection text is the one it takes.
    return bo::postgresBooks(cluster() + QStringLiteral(" dbname=") + name);
}

// The database the demo books are copied from: seeded by an office of its own, which has let
// go of it before any copy is made (a template must have no one connected).
QString demoTemplateName()
{
    QMutexLocker lock(&demoMade);
    if (!demoTemplate.isEmpty())
        return demoTemplate;
    const QString books = newDatabase(QString());
    {
        const FewPasswordRounds<bo::password::Rounds> fewRounds;
        EmbeddedBackOffice office(
            EmbeddedBackOffice::Postgres{conninfoOf(books), demoFolder().filePath(QStringLiteral("postgres"))});
        if (!office.unreachableReason().isEmpty())
            qFatal("the demo books were not made on the tests' cluster: %s", qPrintable(office.unreachableReason()));
    }
    demoTemplate = databaseOf(books);
    return demoTemplate;
}

void dropMade()
{
    // Each drop waits for a checkpoint of the cluster; drops waiting side by side share one,
    // so a program that made a hundred books ends in seconds rather than minutes.
    constexpr int Side = 16;
    std::vector<QStringList> drops(Side);
    for (int i = 0; i < madeNames.size(); ++i)
        drops[size_t(i % Side)] << QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(madeNames.at(i));
    std::vector<std::thread> dropping;
    for (const QStringList &some : drops) {
        if (!some.isEmpty())
            dropping.emplace_back([some] { onCluster(some); });
    }
    for (std::thread &thread : dropping)
        thread.join();
}

} // namespace

bool onPostgres()
{
    return qEnvironmentVariable("BO_TEST_ENGINE") == QLatin1String("postgresql");
}

QString postgresMissing()
{
    if (!onPostgres())
        return QString();
    return clusterMissing();
}

QString clusterMissing()
{
    if (cluster().isEmpty())
        return QStringLiteral("BO_TEST_POSTGRES names no PostgreSQL cluster (scripts/test.sh starts one)");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("Qt's PostgreSQL driver is not installed (scripts/setup.sh installs it)");
    return QString();
}

QString freshPostgres()
{
    return newDatabase(QString());
}

namespace {

QString databaseFor(const QString &dataDir, bool demo)
{
    const QString folder = QDir(dataDir).absolutePath();
    {
        QMutexLocker lock(&made);
        const auto found = byFolder.constFind(folder);
        if (found != byFolder.constEnd())
            return *found;
    }
    const QString books = newDatabase(demo ? demoTemplateName() : QString());
    QMutexLocker lock(&made);
    // Asked for from two threads at once, the folder keeps the first.
    return *byFolder.insert(folder, byFolder.value(folder, books));
}

} // namespace

QString postgresFor(const QString &dataDir)
{
    return databaseFor(dataDir, false);
}

QString demoPostgresFor(const QString &dataDir)
{
    return databaseFor(dataDir, true);
}

QString demoSeedFile()
{
    QMutexLocker lock(&demoMade);
    if (!demoFile.isEmpty())
        return demoFile;
    const QString file = demoFolder().filePath(QStringLiteral("demo_books.db"));
    QString source;
    {
        const FewPasswordRounds<bo::password::Rounds> fewRounds;
        EmbeddedBackOffice office(demoFolder().filePath(QStringLiteral("sqlite")));
        if (!office.unreachableReason().isEmpty())
            qFatal("the demo books were not made: %s", qPrintable(office.unreachableReason()));
        source = office.databasePath();
    }
    // One file, the write-ahead log folded in, as the build's own seed is made.
    const QString connection = QStringLiteral("test-demo-books");
    bool copied = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(source);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("VACUUM INTO ?"));
            query.addBindValue(file);
            copied = query.exec();
            if (!copied)
                qWarning() << "VACUUM INTO failed:" << query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!copied)
        qFatal("the demo books were not copied to %s", qPrintable(file));
    demoFile = file;
    return demoFile;
}

bool dropPostgres(const QString &books)
{
    const QString name = databaseOf(books);
    {
        QMutexLocker lock(&made);
        if (!madeNames.contains(name))
            return false;
    }
    return onCluster({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)});
}

QString conninfoOf(const QString &books)
{
    return books.mid(int(qstrlen(bo::PostgresPrefix)));
}

} // namespace TestBooks
