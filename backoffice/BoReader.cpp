#include "BoReader.h"

#include "BoBackup.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

namespace bo {

QVariant Record::value(const QString &column) const
{
    const auto at = m_columns->constFind(column);
    if (at == m_columns->constEnd())
        throw DbFault{QStringLiteral("the statement gives no column %1").arg(column)};
    return m_values.at(*at);
}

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
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (m_inMoment && db.isOpen())
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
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

void Reader::mustBeOpen() const
{
    if (!isOpen())
        throw DbFault{QStringLiteral("the books do not open: %1").arg(m_openError)};
}

void Reader::oneMoment()
{
    mustBeOpen();
    if (m_inMoment)
        return;
    const bool postgres = database().driverName() == QLatin1String("QPSQL");
    QSqlQuery query(database());
    if (!query.exec(postgres ? QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")
                             : QStringLiteral("BEGIN")))
        throw DbFault{QStringLiteral("the books do not read at one moment: %1").arg(query.lastError().text())};
    m_inMoment = true;
    // SQLite takes its snapshot at a transaction's first read, PostgreSQL at its first
    // statement: both are taken here, before anything the caller reads.
    rows(postgres ? QStringLiteral("SELECT 1 AS one") : QStringLiteral("SELECT count(*) AS tables FROM sqlite_master"));
}

QList<Record> Reader::rows(const QString &sql)
{
    mustBeOpen();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw DbFault{QStringLiteral("%1 (in: %2)").arg(query.lastError().text(), sql.simplified())};
    const QSqlRecord record = query.record();
    auto columns = std::make_shared<QHash<QString, int>>();
    for (int c = 0; c < record.count(); ++c)
        columns->insert(record.fieldName(c), c);
    const std::shared_ptr<const QHash<QString, int>> named = columns;
    QList<Record> out;
    while (query.next()) {
        QVariantList values;
        values.reserve(record.count());
        for (int c = 0; c < record.count(); ++c)
            values << query.value(c);
        out << Record(named, std::move(values));
    }
    // A statement may fail part way (a page the disk spoilt, met as the rows are stepped).
    if (query.lastError().isValid())
        throw DbFault{QStringLiteral("%1 (in: %2)").arg(query.lastError().text(), sql.simplified())};
    return out;
}

QStringList Reader::columnsOf(const QString &table) const
{
    mustBeOpen();
    const QSqlRecord record = database().record(table);
    QStringList columns;
    for (int c = 0; c < record.count(); ++c)
        columns << record.fieldName(c);
    return columns;
}

} // namespace bo
