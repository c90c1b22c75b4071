#include "BoDatabase.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

namespace bo {

Connection::Connection(const QString &name, const QString &path) : m_name(name)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    m_db.setDatabaseName(path);
    // Writers are serialised in-process; the wait covers a second process or a test
    // looking into the same file.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        m_openError = m_db.lastError().text();
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "cannot open back-office database"
                    << path << m_openError;
        return;
    }
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

Connection::~Connection()
{
    release();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::release()
{
    qDeleteAll(m_statements);
    m_statements.clear();
    if (m_db.isOpen())
        m_db.close();
}

QSqlQuery &Connection::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return **it;
    auto *query = new QSqlQuery(m_db);
    if (!query->prepare(sql)) {
        const QString error = query->lastError().text();
        delete query;
        throw DbFault{QStringLiteral("prepare failed: ") + error + QStringLiteral(" in: ") + sql};
    }
    m_statements.insert(sql, query);
    return *query;
}

QSqlQuery &Connection::execute(const QString &sql, const QVariantList &values)
{
    if (!m_db.isOpen())
        throw DbFault{QStringLiteral("database not open: ") + m_openError};
    QSqlQuery &query = prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        const QString error = query.lastError().text();
        query.finish();
        throw DbFault{QStringLiteral("exec failed: ") + error + QStringLiteral(" in: ") + sql};
    }
    return query;
}

Rows Connection::select(const QString &sql, const QVariantList &values)
{
    QSqlQuery &query = execute(sql, values);
    Rows rows;
    const QSqlRecord record = query.record();
    const int columns = record.count();
    while (query.next()) {
        Row row;
        for (int c = 0; c < columns; ++c)
            row.insert(record.fieldName(c), query.value(c));
        rows.append(row);
    }
    // A statement left stepping would hold its read snapshot open.
    query.finish();
    return rows;
}

Rows Connection::select(const QString &sql, std::initializer_list<QVariant> values)
{
    return select(sql, QVariantList(values));
}

Row Connection::selectOne(const QString &sql, std::initializer_list<QVariant> values)
{
    const Rows rows = select(sql, QVariantList(values));
    return rows.isEmpty() ? Row() : rows.first();
}

QVariant Connection::scalar(const QString &sql, std::initializer_list<QVariant> values)
{
    QSqlQuery &query = execute(sql, QVariantList(values));
    QVariant value;
    if (query.next())
        value = query.value(0);
    query.finish();
    return value;
}

int Connection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery &query = execute(sql, values);
    const int affected = query.numRowsAffected();
    query.finish();
    return affected;
}

int Connection::exec(const QString &sql, std::initializer_list<QVariant> values)
{
    return exec(sql, QVariantList(values));
}

void Connection::run(const QString &sql)
{
    if (!m_db.isOpen())
        throw DbFault{QStringLiteral("database not open: ") + m_openError};
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        throw DbFault{QStringLiteral("statement failed: ") + query.lastError().text() +
                      QStringLiteral(" in: ") + sql};
}

void Connection::begin()
{
    // Immediate: the write lock is taken now, not half-way through a handler.
    run(QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::commit()
{
    run(QStringLiteral("COMMIT"));
}

void Connection::rollback()
{
    if (!m_db.isOpen())
        return;
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK"));
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString nowStampText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace bo
