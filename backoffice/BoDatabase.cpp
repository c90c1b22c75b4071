#include "BoDatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

#include <libpq-fe.h>

#include <chrono>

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

// The whole chain's lock on PostgreSQL (see Connection::begin): taken alone by what writes for
// the whole chain, shared by every store's writer. One fixed number, the office's own (the one
// every writer of an earlier release took alone).
constexpr qint64 ChainLockKey = 0x42616b4f6666; // "BakOff"

// A store's lock: a number of its id's own, the same in every office process (a digest, never
// the id's hash of one process). Two stores whose numbers met would only wait for each other.
qint64 storeLockKey(const QString &contactId)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayLiteral("store:") + contactId.toUtf8(), QCryptographicHash::Sha256);
    qint64 key = 0;
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | quint8(digest.at(i));
    return key == ChainLockKey ? key + 1 : key;
}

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
        // No value is ever in a statement's text (each is bound, see send()); the office's own
        // texts' literals read a backslash as itself.
        settings.exec(QStringLiteral("SET standard_conforming_strings = on"));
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
    m_named.clear();
    m_pendingBegin.clear();
    m_transaction = Transaction::None;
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
    sendPendingBegin();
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
    if (m_engine == Engine::PostgreSQL) {
        // A transaction's first look-up goes with its BEGIN and locks, and reads the books as
        // the locks leave them (each statement sees what was committed before it began).
        const Answer answer = send(sql, values, false, Sending::Read);
        Rows rows;
        for (const QVariantList &cells : answer.rows) {
            Row row;
            for (int c = 0; c < answer.columns.size(); ++c)
                row.insert(answer.columns.at(c), cells.at(c));
            rows.append(row);
        }
        return rows;
    }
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
    if (m_engine == Engine::PostgreSQL) {
        const Answer answer = send(sql, QVariantList(values), false, Sending::Read);
        return answer.rows.isEmpty() || answer.columns.isEmpty() ? QVariant() : answer.rows.first().first();
    }
    QSqlQuery &query = execute(sql, QVariantList(values));
    QVariant value;
    if (query.next())
        value = query.value(0);
    query.finish();
    return value;
}

int Connection::exec(const QString &sql, const QVariantList &values)
{
    if (m_engine == Engine::PostgreSQL)
        return send(sql, values, false, Sending::Write).affected;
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
    // What runs through Qt's driver inside a transaction may write: the store's lock and the
    // check of what was read go first.
    if (!m_deferredLock.isEmpty())
        send(QString(), {}, false, Sending::Write);
    sendPendingBegin();
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        throw DbFault{QStringLiteral("statement failed: ") + query.lastError().text() +
                      QStringLiteral(" in: ") + sql};
}

void Connection::begin()
{
    if (m_engine == Engine::PostgreSQL) {
        // Taken at once: what writes for the whole chain is rare, and whoever asks for it
        // (an upgrade, an operator) should find the books unreachable here, not later.
        if (!m_db.isOpen())
            throw DbFault{QStringLiteral("database not open: ") + m_openError};
        forgetStore();
        beginWith(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(ChainLockKey));
        sendPendingBegin();
        return;
    }
    // Immediate: the write lock is taken now, not half-way through a handler.
    run(QStringLiteral("BEGIN IMMEDIATE"));
    m_transaction = Transaction::Open;
}

void Connection::beginStore(const QString &contactId, StoreLock when)
{
    if (m_engine != Engine::PostgreSQL) {
        run(QStringLiteral("BEGIN IMMEDIATE"));
        m_transaction = Transaction::Open;
        return;
    }
    forgetStore();
    // The chain's lock first, then the store's: nobody waits for the chain's lock while holding
    // a store's, so the two never wait for each other in a circle.
    QString locks = QStringLiteral("SELECT pg_advisory_xact_lock_shared(%1)").arg(ChainLockKey);
    if (!contactId.isEmpty() && when == StoreLock::AtOnce)
        locks += QStringLiteral(", pg_advisory_xact_lock(%1)").arg(storeLockKey(contactId));
    // A document's statements are look-ups and writes by key, whose plan does not depend on the
    // values: planned once a connection, not again at each of the first executions and after
    // each new figure of a table (the database's choice between a plan for the values and one
    // for any would otherwise cost each connection's first documents, and every server's
    // connections are as many again).
    locks += QStringLiteral(", set_config('plan_cache_mode', 'force_generic_plan', true)");
    beginWith(locks);
    if (!contactId.isEmpty())
        m_lockedStore = storeLockKey(contactId);
    if (!contactId.isEmpty() && when == StoreLock::WithFirstWrite)
        m_deferredLock = QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(storeLockKey(contactId));
    else if (!contactId.isEmpty())
        m_markAtBegin = true;
}

namespace {

// A store's mark, moved by every transaction that holds the store's lock, as it takes it (a
// writer rolled back leaves it as it was).
// Kept by the store's lock number, which names no store: a store's rows are what a till's
// requests read and compare.
const char MoveStoreMark[] = "INSERT INTO bo_store_writes(lock_key, moved) VALUES (CAST(? AS BIGINT), 1)"
                             " ON CONFLICT (lock_key) DO UPDATE SET moved = bo_store_writes.moved + 1";

} // namespace

void Connection::lockStore(const QString &contactId)
{
    if (m_engine != Engine::PostgreSQL)
        return;
    // After the chain's shared lock, as beginStore takes them: never in a circle.
    select(QStringLiteral("SELECT 1 FROM (SELECT pg_advisory_xact_lock(%1)) AS l").arg(storeLockKey(contactId)), {});
    exec(QLatin1String(MoveStoreMark), {storeLockKey(contactId)});
}

void Connection::beginWith(const QString &locks)
{
    // Sent with the transaction's first statement: the keys are the office's own numbers,
    // never data.
    m_pendingBegin = QStringLiteral("BEGIN; ") + locks;
    m_transaction = Transaction::Pending;
}

void Connection::sendPendingBegin()
{
    if (m_transaction != Transaction::Pending)
        return;
    send(QString(), {}, false, Sending::Read);
}

namespace {

// The statement's "?" as PostgreSQL numbers its parameters ($1, $2, ...), none inside quotes.
QString numberedParameters(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar ch : sql) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += ch;
    }
    return out;
}

PGconn *libpqOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "PGconn*") == 0
        ? *static_cast<PGconn *const *>(handle.constData())
        : nullptr;
}

// A value as the text of its parameter (false: NULL). Each reads as the literal Qt's driver
// wrote for the same value into an EXECUTE's text before, so that a column of any type keeps
// what it kept then: TRUE/FALSE, a number's digits (a double in its shortest digits, without
// an exponent: as a numeric literal a text column kept it so), a date in ISO, a time to the
// millisecond, a moment as UTC, bytes in bytea's hex form.
bool parameterText(const QVariant &v, QByteArray &text)
{
    if (v.isNull())
        return false;
    switch (v.userType()) {
    case QMetaType::Bool:
        text = v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (qIsNaN(d))
            text = QByteArrayLiteral("NaN");
        else if (qIsInf(d))
            text = d < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
        else
            text = QString::number(d, 'f', QLocale::FloatingPointShortest).toLatin1();
        return true;
    }
    case QMetaType::QByteArray:
        text = QByteArrayLiteral("\\x") + v.toByteArray().toHex();
        return true;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate).toLatin1();
        return true;
    case QMetaType::QTime:
        if (!v.toTime().isValid())
            return false;
        text = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1();
        return true;
    case QMetaType::QDateTime:
        if (!v.toDateTime().isValid())
            return false;
        text = QLocale::c().toString(v.toDateTime().toUTC(), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")).toLatin1() + 'Z';
        return true;
    default:
        break;
    }
    // Texts, whole numbers and whatever else reads as a text.
    if (!v.canConvert<QString>())
        throw DbFault{QStringLiteral("a value of type %1 cannot be bound").arg(QLatin1String(v.typeName()))};
    const QString s = v.toString();
    // PostgreSQL keeps no NUL in a text; a parameter's text would end at it, keeping less
    // than was sent. The fault names no value.
    if (s.contains(QChar(0)))
        throw DbFault{QStringLiteral("a text holds a NUL character, which the books cannot keep")};
    text = s.toUtf8();
    return true;
}

// A column's value read as Qt's driver reads it (the type by the column's, NULL a null value
// of that type), so that what a caller reads is the same whichever path the rows took.
QVariant columnValue(const PGresult *result, int row, int column)
{
    const Oid type = PQftype(result, column);
    QVariant::Type kind = QVariant::String;
    switch (type) {
    case 16: kind = QVariant::Bool; break;                                            // bool
    case 20: kind = QVariant::LongLong; break;                                        // int8
    case 21: case 23: case 24: case 26: case 28: case 29: kind = QVariant::Int; break; // int2, int4, oid, ...
    case 700: case 701: case 1700: kind = QVariant::Double; break;                     // float4, float8, numeric
    case 1082: kind = QVariant::Date; break;
    case 1083: case 1266: kind = QVariant::Time; break;
    case 1114: case 1184: kind = QVariant::DateTime; break;
    case 17: kind = QVariant::ByteArray; break;                                       // bytea
    default: break;
    }
    if (PQgetisnull(result, row, column))
        return QVariant(kind);
    const char *value = PQgetvalue(result, row, column);
    switch (kind) {
    case QVariant::Bool:
        return value[0] == 't';
    case QVariant::LongLong:
        if (value[0] == '-')
            return QByteArray(value).toLongLong();
        return QByteArray(value).toULongLong();
    case QVariant::Int:
        return QByteArray(value).toInt();
    case QVariant::Double: {
        if (qstricmp(value, "Infinity") == 0)
            return qInf();
        if (qstricmp(value, "-Infinity") == 0)
            return -qInf();
        bool ok = false;
        const double d = QString::fromLatin1(value).toDouble(&ok);
        return type == 1700 && !ok ? QVariant() : QVariant(d);
    }
    case QVariant::Date:
        return QDate::fromString(QString::fromLatin1(value), Qt::ISODate);
    case QVariant::Time:
        return QTime::fromString(QString::fromLatin1(value), Qt::ISODate);
    case QVariant::DateTime: {
        QString text = QString::fromLatin1(value);
        if (text.size() < 10)
            return QDateTime();
        const QChar sign = text.at(text.size() - 3);
        if (sign == QLatin1Char('-') || sign == QLatin1Char('+'))
            text += QLatin1String(":00");
        return QDateTime::fromString(text, Qt::ISODate).toLocalTime();
    }
    case QVariant::ByteArray: {
        size_t length = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &length);
        const QByteArray out(reinterpret_cast<const char *>(bytes), int(length));
        PQfreemem(bytes);
        return out;
    }
    default:
        return QString::fromUtf8(value);
    }
}

} // namespace

namespace {

// A look-up's rows read with the digest of each (its last column), and the check that finds
// them as they were: the same look-up's digests, joined in the order the rows come.
QString digestedRead(const QString &sql)
{
    return QStringLiteral("SELECT q.*, md5(CAST(q AS TEXT)) AS bo_row_digest FROM (%1) AS q").arg(sql);
}

// The check under the store's lock: where the store's mark is still the one read before the
// look-ups, no writer of the store committed since, and the look-up is not run again; else its
// rows' digests are compared. Its values: the store, the mark read, the look-up's, its digests.
QString readCheck(const QString &sql)
{
    return QStringLiteral("SELECT bo_read_changed() WHERE CASE WHEN (SELECT moved FROM bo_store_writes"
                          " WHERE lock_key = CAST(? AS BIGINT)) IS NOT DISTINCT FROM CAST(? AS BIGINT) THEN FALSE"
                          " ELSE (SELECT COALESCE(string_agg(md5(CAST(q AS TEXT)), ','), '') FROM (%1) AS q) <> ? END")
        .arg(sql);
}

const char ReadStoreMark[] = "SELECT moved FROM bo_store_writes WHERE lock_key = CAST(? AS BIGINT)";

} // namespace

Connection::Answer Connection::send(const QString &sql, const QVariantList &values, bool andCommit, Sending sending)
{
    const auto started = std::chrono::steady_clock::now();
    struct Waited
    {
        std::chrono::steady_clock::time_point started;
        qint64 &micros;
        ~Waited()
        {
            micros += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
                          .count();
        }
    } waited{started, m_waitMicros[sending == Sending::Write || andCommit ? 1 : 0]};
    PGconn *connection = m_db.isOpen() ? libpqOf(m_db) : nullptr;
    if (!connection)
        throw DbFault{QStringLiteral("database not open: ") + m_openError};

    // What goes in the one round trip, in order: the pending BEGIN and its locks (statements
    // of the office's own, with no value in them); before a transaction's first write, when
    // its store's lock waited for it, the lock and a check of each look-up made before it;
    // the statement; the COMMIT. Each statement with values is prepared the first time this
    // connection runs it (a prepared statement outlives a transaction rolled back).
    struct Call
    {
        QByteArray plain;    // a statement of the office's own, or empty
        QString sql;         // a prepared statement's text
        QVariantList values;
        bool main = false;
        bool check = false;
        bool mark = false;   // the store's mark, read before the first look-up
    };
    QList<Call> calls;
    if (m_transaction == Transaction::Pending) {
        for (const QString &part : m_pendingBegin.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            calls.append(Call{part.toUtf8(), QString(), {}, false, false});
        if (m_markAtBegin)
            calls.append(Call{QByteArray(), QLatin1String(MoveStoreMark), {m_lockedStore}, false, false});
    }
    const bool locking = sending == Sending::Write && !m_deferredLock.isEmpty();
    if (locking) {
        calls.append(Call{m_deferredLock.toUtf8(), QString(), {}, false, false});
        for (const CheckedRead &read : qAsConst(m_checkedReads))
            calls.append(Call{QByteArray(), readCheck(read.sql),
                              QVariantList{m_lockedStore, m_readMark} + read.values + QVariantList{read.digest}, false,
                              true});
        calls.append(Call{QByteArray(), QLatin1String(MoveStoreMark), {m_lockedStore}, false, false});
    }
    // A look-up made before the store's lock is read with its rows' digests, for the check;
    // the store's mark before the first (a writer that commits between the two is seen).
    const bool checked = sending == Sending::Read && !m_deferredLock.isEmpty() && !sql.isEmpty()
        && m_transaction != Transaction::None;
    const bool readingMark = checked && !m_markRead;
    if (readingMark) {
        Call mark{QByteArray(), QLatin1String(ReadStoreMark), {m_lockedStore}, false, false};
        mark.mark = true;
        calls.append(mark);
    }
    if (!sql.isEmpty())
        calls.append(Call{QByteArray(), checked ? digestedRead(sql) : sql, values, true, false});
    if (andCommit)
        calls.append(Call{QByteArrayLiteral("COMMIT"), QString(), {}, false, false});

    // The values first: one the books cannot keep is refused before anything is sent.
    QList<QVector<QByteArray>> texts;
    QList<QVector<const char *>> parameters;
    for (const Call &call : qAsConst(calls)) {
        QVector<QByteArray> callTexts(call.values.size());
        QVector<const char *> callParameters(call.values.size(), nullptr);
        for (int i = 0; i < call.values.size(); ++i)
            if (parameterText(call.values.at(i), callTexts[i]))
                callParameters[i] = callTexts.at(i).constData();
        texts << callTexts;
        parameters << callParameters;
    }
    // Pointers into the texts: taken once the list holds them all.
    for (int c = 0; c < calls.size(); ++c)
        for (int i = 0; i < calls.at(c).values.size(); ++i)
            if (parameters[c][i])
                parameters[c][i] = texts.at(c).at(i).constData();

    if (!PQenterPipelineMode(connection))
        throw DbFault{QStringLiteral("exec failed: ") + QString::fromUtf8(PQerrorMessage(connection)).trimmed()
                      + QStringLiteral(" in: ") + sql};
    if (m_transaction == Transaction::Pending) {
        m_pendingBegin.clear();
        m_transaction = Transaction::Open;   // whatever the answer, a ROLLBACK ends it
    }

    enum Kind { Plain, Prepare, Statement };
    struct Step
    {
        Kind kind;
        int call;
        QByteArray name;
    };
    QVector<Step> steps;
    bool queued = true;
    QHash<QString, QByteArray> preparing;
    for (int c = 0; c < calls.size(); ++c) {
        const Call &call = calls.at(c);
        if (call.sql.isEmpty()) {
            queued = queued
                && PQsendQueryParams(connection, call.plain.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            steps << Step{Plain, c, QByteArray()};
            continue;
        }
        QByteArray name = m_named.value(call.sql, preparing.value(call.sql));
        if (name.isEmpty()) {
            name = "bo_" + QByteArray::number(m_named.size() + preparing.size() + 1);
            preparing.insert(call.sql, name);
            queued = queued
                && PQsendPrepare(connection, name.constData(), numberedParameters(call.sql).toUtf8().constData(), 0,
                                 nullptr);
            steps << Step{Prepare, c, name};
        }
        queued = queued
            && PQsendQueryPrepared(connection, name.constData(), int(parameters.at(c).size()),
                                   parameters.at(c).constData(), nullptr, nullptr, 0);
        steps << Step{Statement, c, name};
    }
    queued = queued && PQpipelineSync(connection);

    // Every result read, up to the pipeline's end, whatever failed: the connection is then
    // ready for the next statement. After the first failure the server skips the rest.
    Answer answer;
    QString error = queued ? QString() : QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    bool stale = false;
    bool ended = !queued;
    for (const Step &step : qAsConst(steps)) {
        if (ended)
            break;
        PGresult *result = PQgetResult(connection);
        if (!result) {
            ended = true;
            break;
        }
        const Call &call = calls.at(step.call);
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR || status == PGRES_BAD_RESPONSE) {
            if (error.isEmpty()) {
                error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
                stale = call.check && qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), "40001") == 0;
            }
        } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            if (step.kind == Prepare)
                m_named.insert(call.sql, step.name);
            if (step.kind == Statement && call.mark) {
                m_readMark = PQntuples(result) > 0 ? columnValue(result, 0, 0) : QVariant(QVariant::LongLong);
                m_markRead = true;
            }
            if (step.kind == Statement && call.main) {
                const int columns = PQnfields(result) - (checked ? 1 : 0);
                for (int c = 0; c < columns; ++c)
                    answer.columns << QString::fromUtf8(PQfname(result, c));
                QStringList digests;
                for (int r = 0; r < PQntuples(result); ++r) {
                    QVariantList row;
                    row.reserve(columns);
                    for (int c = 0; c < columns; ++c)
                        row << columnValue(result, r, c);
                    answer.rows << row;
                    if (checked)
                        digests << QString::fromLatin1(PQgetvalue(result, r, columns));
                }
                answer.affected = QByteArray(PQcmdTuples(result)).toInt();
                if (checked)
                    m_checkedReads.append(CheckedRead{sql, values, digests.join(QLatin1Char(','))});
            }
        }
        PQclear(result);
        // Each statement's results end with none.
        while ((result = PQgetResult(connection)) != nullptr)
            PQclear(result);
        if (PQstatus(connection) == CONNECTION_BAD)
            ended = true;
    }
    if (!ended) {
        PGresult *sync = PQgetResult(connection);
        if (!sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC)
            ended = true;
        PQclear(sync);
    }
    if (!PQexitPipelineMode(connection) && error.isEmpty())
        error = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    if (error.isEmpty() && ended)
        error = QStringLiteral("the connection ended: ") + QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    if (stale)
        throw StaleRead{};
    // The fault names the statement, never the values it was sent with.
    if (!error.isEmpty())
        throw DbFault{QStringLiteral("exec failed: ") + error + QStringLiteral(" in: ")
                      + (sql.isEmpty() ? QStringLiteral("BEGIN") : sql)};
    if (locking) {
        m_deferredLock.clear();
        m_checkedReads.clear();
    }
    m_markAtBegin = false;
    return answer;
}

void Connection::execAndCommit(const QString &sql, const QVariantList &values)
{
    if (m_engine != Engine::PostgreSQL || m_transaction == Transaction::None) {
        exec(sql, values);
        commit();
        return;
    }
    send(sql, values, true, Sending::Write);
    m_transaction = Transaction::None;
    forgetStore();
}

qint64 Connection::nextBookingPlace()
{
    if (m_engine == Engine::PostgreSQL)
    {
        // A place is taken, not read: under the store's lock, never looked at again.
        const Answer answer = send(QStringLiteral("SELECT nextval('booking_order')"), {}, false, Sending::Write);
        return answer.rows.isEmpty() ? 0 : answer.rows.first().first().toLongLong();
    }
    // The row is the lock: the one writer moves it inside the transaction that books.
    exec(QStringLiteral("UPDATE booking_counter SET last_seq = last_seq + 1 WHERE id = 1"));
    return scalar(QStringLiteral("SELECT last_seq FROM booking_counter WHERE id = 1")).toLongLong();
}

qint64 Connection::lastBookingPlace()
{
    const qint64 counted = scalar(QStringLiteral("SELECT last_seq FROM booking_counter WHERE id = 1")).toLongLong();
    if (m_engine != Engine::PostgreSQL)
        return counted;
    const qint64 given =
        scalar(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM booking_order")).toLongLong();
    return qMax(counted, given);
}

void Connection::setLastBookingPlace(qint64 place)
{
    exec(QStringLiteral("UPDATE booking_counter SET last_seq = ? WHERE id = 1 AND last_seq < ?"), {place, place});
    keepBookingOrder();
}

void Connection::keepBookingOrder()
{
    if (m_engine != Engine::PostgreSQL)
        return;
    run(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS booking_order AS BIGINT MINVALUE 1"));
    // The counter says what the books were given before the sequence (an upgrade, books moved
    // in from a till): the sequence goes on past it, never back. Run where no writer takes a
    // place meanwhile (the whole chain's transaction): a setval is no transaction's.
    const qint64 counted = scalar(QStringLiteral("SELECT last_seq FROM booking_counter WHERE id = 1")).toLongLong();
    const qint64 given =
        scalar(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM booking_order")).toLongLong();
    if (counted > given)
        scalar(QStringLiteral("SELECT setval('booking_order', CAST(? AS BIGINT))"), {counted});
}

void Connection::keepReadChecks()
{
    if (m_engine != Engine::PostgreSQL)
        return;
    // A serialization failure's code: the transaction is to be decided again, nothing of it kept.
    run(QStringLiteral("CREATE OR REPLACE FUNCTION bo_read_changed() RETURNS INTEGER LANGUAGE plpgsql AS $$"
                       " BEGIN RAISE EXCEPTION USING ERRCODE = '40001',"
                       " MESSAGE = 'what the transaction read changed before its store''s lock'; END $$"));
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS bo_store_writes(lock_key BIGINT PRIMARY KEY, moved BIGINT NOT NULL)"));
}

void Connection::forgetStore()
{
    m_deferredLock.clear();
    m_checkedReads.clear();
    m_lockedStore = 0;
    m_readMark = QVariant();
    m_markRead = false;
    m_markAtBegin = false;
}

void Connection::commit()
{
    // A transaction that wrote nothing needs no store's lock to end.
    forgetStore();
    if (m_transaction == Transaction::Open)
        run(QStringLiteral("COMMIT"));
    m_pendingBegin.clear();
    m_transaction = Transaction::None;
}

void Connection::rollback()
{
    const bool open = m_transaction == Transaction::Open;
    forgetStore();
    m_pendingBegin.clear();
    m_transaction = Transaction::None;
    if (!open || !m_db.isOpen())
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

RowSet::RowSet(const char *alias, std::initializer_list<Column> columns)
    : m_alias(QLatin1String(alias)), m_columns(columns)
{
}

void RowSet::append(const QVariantList &row)
{
    Q_ASSERT(row.size() == m_columns.size());
    m_rows.append(row);
}

QString RowSet::from(Engine engine) const
{
    QStringList columns;
    for (const Column &c : m_columns) {
        const QString name = QLatin1String(c.name);
        const QString type = QLatin1String(c.type);
        if (engine == Engine::PostgreSQL)
            columns << name + QLatin1Char(' ')
                    + (type == QLatin1String("REAL")      ? QStringLiteral("DOUBLE PRECISION")
                       : type == QLatin1String("INTEGER") ? QStringLiteral("BIGINT")
                                                          : type);
        else
            columns << QStringLiteral("CAST(? AS %1) AS %2").arg(type, name);
    }
    if (engine == Engine::PostgreSQL)
        return QStringLiteral("json_to_recordset(CAST(? AS json)) AS %1(%2)").arg(m_alias, columns.join(QStringLiteral(", ")));
    return QStringLiteral("(SELECT %1) AS %2").arg(columns.join(QStringLiteral(", ")), m_alias);
}

QString RowSet::json() const
{
    // Numbers as the shortest text that reads back as the same double: PostgreSQL reads them
    // exactly. A value bound as none is none (NULL), as it would be bound.
    QJsonArray rows;
    for (const QVariantList &row : m_rows) {
        QJsonObject object;
        for (int i = 0; i < m_columns.size(); ++i) {
            const QVariant &v = row.at(i);
            object.insert(QLatin1String(m_columns.at(i).name), v.isNull() ? QJsonValue(QJsonValue::Null)
                                                                          : QJsonValue::fromVariant(v));
        }
        rows.append(object);
    }
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

void Reads::add(const QString &name, const QString &sql, const QVariantList &values)
{
    m_parts << QStringLiteral("(%1) AS %2").arg(sql, name);
    m_values += values;
}

Row Reads::read(Connection &db) const
{
    const Rows rows = db.select(QStringLiteral("SELECT ") + m_parts.join(QStringLiteral(", ")), m_values);
    return rows.isEmpty() ? Row() : rows.first();
}

void Writes::add(const QString &sql, const QVariantList &values)
{
    m_parts.append(Part{sql, values, {}});
}

void Writes::over(const RowSet &rows, const QString &sql)
{
    if (rows.isEmpty())
        return;
    if (m_db.onPostgres())
        m_parts.append(Part{sql.arg(rows.from(Engine::PostgreSQL)), {rows.json()}, {}});
    else
        m_parts.append(Part{sql.arg(rows.from(Engine::SQLite)), {}, rows.m_rows});
}

QString Writes::nextBookingPlace()
{
    if (m_db.onPostgres())
        return QStringLiteral("nextval('booking_order')");
    add(QStringLiteral("UPDATE booking_counter SET last_seq = last_seq + 1 WHERE id = 1"));
    return QStringLiteral("(SELECT last_seq FROM booking_counter WHERE id = 1)");
}

void Writes::send()
{
    write(false);
}

void Writes::commit()
{
    write(true);
}

void Writes::write(bool andCommit)
{
    if (!m_db.onPostgres()) {
        for (const Part &part : qAsConst(m_parts)) {
            if (part.perRow.isEmpty())
                m_db.exec(part.sql, part.values);
            for (const QVariantList &row : part.perRow)
                m_db.exec(part.sql, row);
        }
        m_parts.clear();
        if (andCommit)
            m_db.commit();
        return;
    }
    if (m_parts.isEmpty()) {
        if (andCommit)
            m_db.commit();
        return;
    }
    // One statement: the writes but the last as parts of its WITH, the last the statement.
    QStringList parts;
    QVariantList values;
    for (int i = 0; i < m_parts.size(); ++i) {
        const Part &part = m_parts.at(i);
        parts << (i + 1 < m_parts.size() ? QStringLiteral("w%1 AS (%2)").arg(i).arg(part.sql) : part.sql);
        values += part.values;
    }
    m_parts.clear();
    const QString last = parts.takeLast();
    const QString statement =
        parts.isEmpty() ? last : QStringLiteral("WITH ") + parts.join(QStringLiteral(", ")) + QLatin1Char(' ') + last;
    if (andCommit)
        m_db.execAndCommit(statement, values);
    else
        m_db.exec(statement, values);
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
