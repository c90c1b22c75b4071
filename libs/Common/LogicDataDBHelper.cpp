#include "LogicDataDBHelper.h"

#include "SqlConnection.h"
#include "ThreadOrder.h"
#include "TillKey.h"

#include "APPConstants.h"
#include "AppProperty.h"
#include "UserLoginInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <condition_variable>
#include <mutex>

bool LogicDataDBHelper::hasOffLineData = false;

namespace {

void forgetSnapshot();

std::mutex &instancesMutex()
{
    static std::mutex *mutex = new std::mutex;
    return *mutex;
}

QSet<LogicDataDBHelper *> &instances()
{
    static QSet<LogicDataDBHelper *> *set = new QSet<LogicDataDBHelper *>;
    return *set;
}

// How many handles and writers have the account-set database open right now.
struct Holders {
    std::mutex mutex;
    std::condition_variable released;
    int count = 0;
};

Holders &holders()
{
    static Holders *h = new Holders;
    return *h;
}

QString uniqueName(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

} // namespace

LogicDataDBHelper::LogicDataDBHelper(QObject *parent, bool open, const QString &path)
    : QObject(parent), m_path(path.isEmpty() ? accountSetDbPath() : path)
{
    {
        std::lock_guard<std::mutex> lock(instancesMutex());
        instances().insert(this);
    }
    if (open && QFile::exists(m_path)) {
        m_hold.reset(new Hold);
        m_connection = uniqueName("account-set-");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        if (!db.open()) {
            qCritical() << "account-set database cannot be opened:" << m_path << db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            m_connection.clear();
            m_hold.reset();
        }
    }
}

LogicDataDBHelper::~LogicDataDBHelper()
{
    {
        std::lock_guard<std::mutex> lock(instancesMutex());
        instances().remove(this);
    }
    closeHandle();
}

bool LogicDataDBHelper::isOpen() const
{
    return !m_connection.isEmpty();
}

void LogicDataDBHelper::closeHandle()
{
    dropSqlConnection(m_connection);
    m_connection.clear();
    m_hold.reset();
}

LogicDataDBHelper::Hold::Hold()
{
    std::lock_guard<std::mutex> lock(holders().mutex);
    ++holders().count;
}

LogicDataDBHelper::Hold::~Hold()
{
    std::lock_guard<std::mutex> lock(holders().mutex);
    --holders().count;
    holders().released.notify_all();
}

QString LogicDataDBHelper::accountSetDbPath()
{
    QString home = AppProperty::HomeDir;
    if (home.isEmpty() && QCoreApplication::instance())
        home = QCoreApplication::applicationDirPath();
    return home + QStringLiteral("/assets/") + AppProperty::userLoginInfo->getAllDbName();
}

bool LogicDataDBHelper::cleanDB(int msecs)
{
    forgetSnapshot();
    QList<LogicDataDBHelper *> open;
    {
        std::lock_guard<std::mutex> lock(instancesMutex());
        open = instances().values();
    }
    for (LogicDataDBHelper *helper : open) {
        // A handle belongs to the thread that opened it; let that thread close it.
        if (helper->thread() == QThread::currentThread())
            helper->closeHandle();
        else
            QMetaObject::invokeMethod(helper, ThreadOrder::handedOver([helper] { helper->closeHandle(); }),
                                      Qt::QueuedConnection);
    }

    // Copying the file while a thread still writes into it would give a torn copy.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msecs);
    Holders &h = holders();
    std::unique_lock<std::mutex> lock(h.mutex);
    while (h.count > 0) {
        if (h.released.wait_until(lock, deadline) == std::cv_status::timeout && h.count > 0) {
            qCritical() << "account-set database still held by" << h.count << "after" << msecs << "ms";
            return false;
        }
    }
    return true;
}

namespace {

// The parts of the last snapshot read, for the file they were read from. Dropped whenever
// the file may have changed under them.
struct SnapshotCache
{
    std::mutex mutex;
    QString path;
    bool loaded = false;
    QJsonObject parts;
};

SnapshotCache &snapshotCache()
{
    static SnapshotCache *cache = new SnapshotCache;
    return *cache;
}

void forgetSnapshot()
{
    SnapshotCache &cache = snapshotCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.loaded = false;
    cache.parts = QJsonObject();
}

QJsonValue partValue(const QString &content)
{
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8());
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return content;
}

QJsonObject readSnapshot(const QString &path)
{
    QJsonObject parts;
    if (!QFile::exists(path))
        return parts;
    const QString name = uniqueName("account-set-read-");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT name, content FROM sync_snapshot"))) {
                while (query.next())
                    parts.insert(query.value(0).toString(), partValue(query.value(1).toString()));
            }
            query.finish();
            db.close();
        } else {
            qCritical() << "account-set database cannot be read:" << path << db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return parts;
}

} // namespace

QJsonValue LogicDataDBHelper::snapshotPart(const QString &name)
{
    const QString path = accountSetDbPath();
    SnapshotCache &cache = snapshotCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.loaded || cache.path != path) {
        cache.parts = readSnapshot(path);
        cache.path = path;
        // An empty read (no file yet, no synchronisation yet) is tried again next time.
        cache.loaded = !cache.parts.isEmpty();
    }
    return cache.parts.value(name);
}

QString LogicDataDBHelper::snapshotTableSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS sync_snapshot (name TEXT PRIMARY KEY, content TEXT)");
}

bool LogicDataDBHelper::writeSnapshot(const QString &path, const QJsonObject &snapshot, QString *errorText)
{
    QString dummy;
    QString *error = errorText ? errorText : &dummy;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString name = uniqueName("account-set-sync-");
    const Hold hold;
    bool ok = false;
    {
        // The store's data is the till user's alone from the file's first byte.
        TillKey::ownerOnly(path, true);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            ok = query.exec(snapshotTableSql()) && db.transaction();
            if (ok) {
                ok = query.exec(QStringLiteral("DELETE FROM sync_snapshot"));
                for (auto it = snapshot.constBegin(); ok && it != snapshot.constEnd(); ++it) {
                    ok = query.prepare(QStringLiteral("INSERT INTO sync_snapshot (name, content) VALUES (?, ?)"));
                    if (!ok)
                        break;
                    query.addBindValue(it.key());
                    query.addBindValue(jsonText(it.value()));
                    ok = query.exec();
                }
                if (ok)
                    ok = db.commit();
                else
                    db.rollback();
            }
            if (!ok && error->isEmpty())
                *error = query.lastError().text();
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    forgetSnapshot();
    return ok;
}
