#include "BoReader.h"

#include "BoBackup.h"
#include "BoDatabase.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

namespace bo {

Reader::Reader(const QString &path) : m_name(QStringLiteral("reader-") + QUuid::createUuid().toString())
{
    QSqlDatabase db;
    if (engineOf(path) == Engine::PostgreSQL) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setConnectOptions(path.mid(int(qstrlen(PostgresPrefix))));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(readOnlyUri(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=30000"));
    }
    if (!db.open()) {
        m_openError = db.lastError().text();
        qWarning() << "the books do not open for reading:" << m_openError;
    }
}

Reader::~Reader()
{
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

bool Reader::isOpen() const
{
    return QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Reader::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QList<QVariantList> Reader::rows(const QString &sql)
{
    QSqlQuery query(database());
    if (!query.exec(sql)) {
        m_lastError = query.lastError().text();
        qWarning() << "the books do not read:" << sql << m_lastError;
        return {};
    }
    m_lastError.clear();
    return rowsOf(query);
}

QStringList Reader::columnsOf(const QString &table) const
{
    const QSqlRecord record = database().record(table);
    QStringList columns;
    for (int c = 0; c < record.count(); ++c)
        columns << record.fieldName(c);
    return columns;
}

QList<QVariantList> rowsOf(QSqlQuery &query)
{
    QList<QVariantList> out;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row << query.value(c);
        out << row;
    }
    return out;
}

} // namespace bo
