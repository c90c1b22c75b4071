#include "BoDatabase.h"

#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

namespace bo {

QString postgresBooks(const QString &conninfo)
{
    return QLatin1String(PostgresPrefix) + conninfo;
}

Engine engineOf(const QString &books)
{
    return books.startsWith(QLatin1String(PostgresPrefix)) ? Engine::PostgreSQL : Engine::SQLite;
}

namespace {

// Taken by every writing transaction on PostgreSQL: any number of the office's processes over
// one database book one after another. One fixed number, the office's own.
constexpr qint64 WritersLockKey = 0x42616b4f6666; // "BakOff"

} // namespace

Connection::Connection(const QString &name, const QString &books) : m_name(name), m_engine(engineOf(books))
{
    if (m_engine == Engine::PostgreSQL) {
        // The connection text goes to libpq as it is (Qt's driver takes it as its options); the
        // driver would read a ';' in it as a separator.
        const QString conninfo = books.mid(int(qstrlen(PostgresPrefix)));
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        m_db.setConnectOptions(conninfo);
        if (conninfo.contains(QLatin1Char(';'))) {
            m_openError = QStringLiteral("the connection text holds a ';'");
            qCritical() << "cannot open the back office's database:"
                        << m_openError;
            return;
        }
        if (!m_db.open()) {
            // The driver's text names the host and the database, never a password.
            m_openError = m_db.lastError().text();
            qCritical() << "cannot open the back office's database"
                        << m_openError;
            return;
        }
        QSqlQuery settings(m_db);
        // Another process's writer holds the books for milliseconds; one that holds them far
        // longer is a fault, answered as the office out of reach (the till sends again later).
        settings.exec(QStringLiteral("SET lock_timeout = '10s'"));
        settings.exec(QStringLiteral("SET application_name = 'backoffice'"));
        // "Already exists, skipping" at every start of books made before says nothing.
        settings.exec(QStringLiteral("SET client_min_messages = warning"));
        return;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    m_db.setDatabaseName(books);
    // Writers are serialised in-process; the wait covers a second process or a test
    // looking into the same file.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        m_openError = m_db.lastError().text();
        qCritical() << "cannot open back-office database"
                    << books << m_openError;
        return;
    }
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // In WAL mode NORMAL may lose the last commits at a power cut, and a till drops a bill from
    // its ledger once the office acknowledged it: an acknowledged document is on the disk.
    pragma.exec(QStringLiteral("PRAGMA synchronous = FULL"));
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
    if (m_engine == Engine::PostgreSQL) {
        run(QStringLiteral("BEGIN"));
        try {
            select(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS BIGINT))"), {WritersLockKey});
        } catch (...) {
            rollback();
            throw;
        }
        return;
    }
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

void Connection::runSchema(const QString &sqliteText)
{
    if (m_engine == Engine::SQLite) {
        run(sqliteText);
        return;
    }
    QString text = sqliteText;
    static const QRegularExpression createTable(QStringLiteral("^(CREATE TABLE IF NOT EXISTS \\w+ \\()"));
    static const QRegularExpression addColumn(QStringLiteral("^ALTER TABLE \\w+ ADD COLUMN "));
    if (!createTable.match(text).hasMatch() && !addColumn.match(text).hasMatch()) {
        run(text);
        return;
    }
    text.replace(QRegularExpression(QStringLiteral("\\bREAL\\b")), QStringLiteral("DOUBLE PRECISION"));
    text.replace(QRegularExpression(QStringLiteral("\\bINTEGER\\b")), QStringLiteral("BIGINT"));
    // A table SQLite keeps without a rowid has no order of its own there either.
    static const QRegularExpression withoutRowid(QStringLiteral("\\s+WITHOUT ROWID$"));
    if (withoutRowid.match(text).hasMatch())
        text.remove(withoutRowid);
    else
        text.replace(createTable, QStringLiteral("\\1rowid BIGSERIAL, "));
    run(text);
}

bool Connection::tableExists(const QString &table)
{
    if (m_engine == Engine::PostgreSQL)
        return scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c"
                                     " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                                     " WHERE n.nspname = current_schema() AND c.relname = ?"
                                     " AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"),
                      {table})
            .isValid();
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).isValid();
}

QStringList Connection::columnsOf(const QString &table)
{
    QStringList columns;
    const Rows rows = m_engine == Engine::PostgreSQL
        // The catalogue itself, not information_schema: its views join a dozen catalogues and
        // check a privilege per column, some 10 ms a look-up on a new connection, and the
        // office looks up dozens of tables each time it opens its books.
        ? select(QStringLiteral("SELECT a.attname AS name FROM pg_catalog.pg_attribute a"
                                " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
                                " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                                " WHERE n.nspname = current_schema() AND c.relname = ?"
                                " AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                 {table})
        : select(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    for (const Row &column : rows)
        columns << column.value(QStringLiteral("name")).toString();
    return columns;
}

QString jsonNumberSql(Engine engine, const QString &column)
{
    if (engine == Engine::PostgreSQL)
        return QStringLiteral("CAST(NULLIF(CAST(%1 AS jsonb) ->> CAST(? AS TEXT), '') AS DOUBLE PRECISION)").arg(column);
    return QStringLiteral("json_extract(%1, ?)").arg(column);
}

QVariant jsonKeyValue(Engine engine, const QString &key)
{
    return engine == Engine::PostgreSQL ? key : QStringLiteral("$.") + key;
}

bool Connection::isAlive()
{
    if (!m_db.isOpen())
        return false;
    if (m_engine == Engine::SQLite)
        return true;
    QSqlQuery probe(m_db);
    return probe.exec(QStringLiteral("SELECT 1")) && probe.next();
}

QString centsSql(Engine engine, const QString &amount)
{
    // Half a cent away from zero of the amount times 100 as a double, as bo::cents does in
    // C++: SQLite's round() does just that; PostgreSQL's round() of a double rounds half to
    // even, and of a NUMERIC rounds the 15 digits the cast keeps, so it is spelt out there.
    if (engine == Engine::PostgreSQL)
        return QStringLiteral("(SELECT CAST(sign(v) * floor(abs(v) + 0.5) AS BIGINT)"
                              " FROM (SELECT CAST(%1 AS DOUBLE PRECISION) * 100 AS v) AS amount)")
            .arg(amount);
    return QStringLiteral("CAST(round((%1) * 100) AS INTEGER)").arg(amount);
}

QString Connection::like() const
{
    return m_engine == Engine::PostgreSQL ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
}

QString Connection::holdsText(const QString &column) const
{
    return (m_engine == Engine::PostgreSQL ? QStringLiteral("strpos(%1, CAST(? AS TEXT)) > 0")
                                           : QStringLiteral("instr(%1, ?) > 0"))
        .arg(column);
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
