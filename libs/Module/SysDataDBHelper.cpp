#include "SysDataDBHelper.h"

#include "SqlConnection.h"
#include "AppProperty.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <mutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace {

// Every thread keeps its own connection (a QSqlDatabase may only be used on the thread
// that opened it). cleanDB() raises the generation: the calling thread lets go at once,
// any other thread drops its stale connection on its next statement or when it ends.
struct Connection {
    QString name;
    QString path;
    int generation = 0;
};

struct Registry {
    std::mutex mutex;
    int generation = 0;
    int serial = 0;
    QHash<QThread *, Connection> connections;
    QSet<QThread *> watched;
};

Registry &registry()
{
    // Never destroyed: a thread may still end (and let go of its connection) while the
    // program's statics are being torn down.
    static Registry *instance = new Registry;
    return *instance;
}

void releaseThread(QThread *thread)
{
    Registry &r = registry();
    QString name;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        name = r.connections.take(thread).name;
    }
    dropSqlConnection(name);
}

// The name of this thread's open connection, opened when needed; empty when the file
// cannot be used.
QString currentConnection()
{
    Registry &r = registry();
    QThread *thread = QThread::currentThread();
    const QString path = SysDataDBHelper::databasePath();

    QString stale;
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.connections.find(thread);
        if (it != r.connections.end()) {
            if (it->generation == r.generation && it->path == path)
                return it->name;
            stale = it->name;
            r.connections.erase(it);
        }
        generation = r.generation;
    }
    dropSqlConnection(stale);

    // Opening a missing file would leave an empty database where the login window is
    // about to copy the shipped one.
    if (!QFile::exists(path)) {
        qCritical() << "login database missing:" << path;
        return QString();
    }

    QString name;
    bool watch = false;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        name = QStringLiteral("kolva-login-%1").arg(++r.serial);
        watch = !r.watched.contains(thread);
        if (watch)
            r.watched.insert(thread);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Another thread may be writing at the same moment; wait for it instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            qCritical() << "login database cannot be opened:" << path << db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return QString();
        }
    }
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.connections.insert(thread, Connection{name, path, generation});
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (watch && (!app || thread != app->thread())) {
        // Once per thread object: a thread that is started again (the print thread is
        // reused for every job) keeps the one hook. finished runs on the ending thread
        // itself, where its connection may be closed.
        QObject::connect(thread, &QThread::finished, [thread] { releaseThread(thread); });
        QObject::connect(thread, &QObject::destroyed, [thread] {
            Registry &reg = registry();
            std::lock_guard<std::mutex> lock(reg.mutex);
            reg.watched.remove(thread);
        });
    }
    return name;
}

QList<SysDataDBHelper::Row> run(const QString &sql, const QVariantList *values, bool *ok)
{
    *ok = false;
    QList<SysDataDBHelper::Row> rows;
    const QString name = currentConnection();
    if (name.isEmpty())
        return rows;
    QSqlQuery query(QSqlDatabase::database(name, false));
    bool done = false;
    if (values) {
        done = query.prepare(sql);
        if (done) {
            for (const QVariant &value : *values)
                query.addBindValue(value);
            done = query.exec();
        }
    } else {
        done = query.exec(sql);
    }
    if (!done) {
        // The statement text only: bound values may be personal and stay out of the log.
        qCritical() << "login database statement failed:" << sql << query.lastError().text();
        return rows;
    }
    *ok = true;
    while (query.next()) {
        const QSqlRecord record = query.record();
        SysDataDBHelper::Row row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i).toString());
        rows << row;
    }
    return rows;
}

} // namespace

SysDataDBHelper::SysDataDBHelper(QObject *parent) : QObject(parent) {}

QList<SysDataDBHelper::Row> SysDataDBHelper::query(const QString &sql)
{
    bool ok = false;
    return run(sql, nullptr, &ok);
}

QList<SysDataDBHelper::Row> SysDataDBHelper::query(const QString &sql, const QVariantList &values)
{
    bool ok = false;
    return run(sql, &values, &ok);
}

void SysDataDBHelper::exeSQL(const QString &sql)
{
    bool ok = false;
    run(sql, nullptr, &ok);
}

bool SysDataDBHelper::exeSQL(const QString &sql, const QVariantList &values)
{
    bool ok = false;
    run(sql, &values, &ok);
    return ok;
}

void SysDataDBHelper::cleanDB()
{
    Registry &r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        ++r.generation;
    }
    QThread *thread = QThread::currentThread();
    QString name;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        name = r.connections.take(thread).name;
    }
    dropSqlConnection(name);
}

QString SysDataDBHelper::databasePath()
{
    QString home = AppProperty::HomeDir;
    if (home.isEmpty() && QCoreApplication::instance())
        home = QCoreApplication::applicationDirPath();
    return home + QStringLiteral("/assets/kolva_login_user.db");
}
