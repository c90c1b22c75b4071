#include "TestBooks.h"

#include "BoDatabase.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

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

void dropMade()
{
    QStringList drops;
    for (const QString &name : qAsConst(madeNames))
        drops << QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name);
    if (!drops.isEmpty())
        onCluster(drops);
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
    const QString name = QStringLiteral("books_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    if (!onCluster({QStringLiteral("CREATE DATABASE %1").arg(name)}))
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

QString postgresFor(const QString &dataDir)
{
    const QString folder = QDir(dataDir).absolutePath();
    {
        QMutexLocker lock(&made);
        const auto found = byFolder.constFind(folder);
        if (found != byFolder.constEnd())
            return *found;
    }
    const QString books = freshPostgres();
    QMutexLocker lock(&made);
    byFolder.insert(folder, books);
    return books;
}

bool dropPostgres(const QString &books)
{
    // The last dbname is the one libpq takes (see freshPostgres).
    const QString name = books.section(QStringLiteral("dbname="), -1).section(QLatin1Char(' '), 0, 0);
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
