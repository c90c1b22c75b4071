#include "WireLedger.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVariant>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace wire {

QString readOnlyUri(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    // Bytes 18 and 19 of the file's header: 2 where it is kept in write-ahead mode.
    QFile header(path);
    const QByteArray head = header.open(QIODevice::ReadOnly) ? header.read(20) : QByteArray();
    const bool writeAhead = head.size() == 20 && head.at(18) == 2 && head.at(19) == 2;
    // A program that has the file open keeps a "-wal" beside it (empty as it may be), and the
    // last one to close it takes it away: without one, nobody writes it while it is read.
    const bool untouched = writeAhead && !QFileInfo::exists(path + QStringLiteral("-wal"));
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
           + (untouched ? QStringLiteral("?mode=ro&immutable=1") : QStringLiteral("?mode=ro"));
}

} // namespace wire

namespace wire::ledger {

namespace {
QAtomicInteger<quint64> readers;
}

Reader::Reader(const QString &path)
{
    m_connection = QStringLiteral("wire-ledger-%1").arg(++readers);
    if (!QFileInfo(path).isFile()) {
        m_openFault = m_fault = QStringLiteral("no ledger file at %1").arg(path);
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(readOnlyUri(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=30000"));
    if (!db.open()) {
        m_openFault = m_fault = db.lastError().text();
        return;
    }
    readColumns();
}

Reader::Reader(const OwnConnection &own) : m_connection(own.name), m_own(true)
{
    if (!QSqlDatabase::database(m_connection, false).isOpen()) {
        m_openFault = m_fault = QStringLiteral("the ledger is not open");
        return;
    }
    readColumns();
}

void Reader::readColumns()
{
    const QSqlRecord record = QSqlDatabase::database(m_connection, false).record(QLatin1String(PendingTable));
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
}

Reader::~Reader()
{
    if (m_own)
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

namespace {

QString orderOf(const Rows &which)
{
    switch (which.order) {
    case Rows::Order::SentBackFirst:
        return QStringLiteral(" ORDER BY sent_back DESC, seq");
    case Rows::Order::NewestOnly:
        return QStringLiteral(" ORDER BY seq DESC LIMIT 1");
    case Rows::Order::Kept:
        break;
    }
    return QStringLiteral(" ORDER BY seq");
}

// Runs the statement with its values bound; false, with *fault saying why, when it fails.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *fault)
{
    if (!query.prepare(sql)) {
        *fault = query.lastError().text();
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *fault = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool Reader::pending(QList<Pending> *rows, const QString &state)
{
    return state.isEmpty() ? pending(rows, Rows()) : pending(rows, Rows{QStringLiteral("state = ?"), {state}});
}

bool Reader::pending(QList<Pending> *rows, const Rows &which)
{
    rows->clear();
    m_fault = m_openFault;
    if (!m_fault.isEmpty())
        return false;
    if (m_columns.isEmpty()) {
        m_fault = QStringLiteral("it holds no kept documents");
        return false;
    }
    QStringList read;
    for (const AddedColumn &column : AddedColumns)
        read << (m_columns.contains(QLatin1String(column.name))
                     ? QString::fromLatin1(column.name)
                     : QStringLiteral("%1 AS %2").arg(QLatin1String(column.otherwise), QLatin1String(column.name)));
    QSqlQuery query(QSqlDatabase::database(m_connection));
    const QString sql =
        QStringLiteral("SELECT * FROM (SELECT seq, client_key, contact_id, bill_json, kept_at, %1 FROM pending_bill)%2%3")
            .arg(read.join(QStringLiteral(", ")),
                 which.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + which.where, orderOf(which));
    if (!run(query, sql, which.values, &m_fault))
        return false;
    const QSqlRecord r = query.record();
    const int seq = r.indexOf(QStringLiteral("seq")), key = r.indexOf(QStringLiteral("client_key")),
              contact = r.indexOf(QStringLiteral("contact_id")), document = r.indexOf(QStringLiteral("bill_json")),
              kind = r.indexOf(QStringLiteral("kind")), st = r.indexOf(QStringLiteral("state")),
              message = r.indexOf(QStringLiteral("message")), settled = r.indexOf(QStringLiteral("settled_at")),
              followUp = r.indexOf(QStringLiteral("follow_up")), kept = r.indexOf(QStringLiteral("kept_at")),
              printed = r.indexOf(QStringLiteral("printed"));
    while (query.next())
        rows->append(Pending{query.value(seq).toInt(), query.value(key).toString(), query.value(contact).toString(),
                             query.value(kind).toString(), query.value(st).toString(), query.value(message).toString(),
                             query.value(settled).toString(), query.value(document).toString(),
                             query.value(followUp).toString(), query.value(kept).toString(),
                             query.value(printed).toInt()});
    return true;
}

bool Reader::selectAcknowledged(QSqlQuery *query, const QString &columns, const Rows &which)
{
    m_fault = m_openFault;
    if (!m_fault.isEmpty())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    *query = QSqlQuery(db);
    query->setForwardOnly(true);
    // A file of a release before them: no rows (the query is never run).
    if (db.record(QLatin1String(AcknowledgedTable)).isEmpty())
        return true;
    const QString sql = QStringLiteral("SELECT %1 FROM acknowledged%2%3")
                            .arg(columns, which.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + which.where,
                                 orderOf(which));
    return run(*query, sql, which.values, &m_fault);
}

bool Reader::acknowledged(QList<Acknowledged> *rows, const Rows &which)
{
    rows->clear();
    QSqlQuery query;
    if (!selectAcknowledged(&query,
                            QStringLiteral("seq, client_key, contact_id, kind, number, document, reply, follow_up,"
                                           " acknowledged_at"),
                            which))
        return false;
    const QSqlRecord r = query.record();
    const int seq = r.indexOf(QStringLiteral("seq")), key = r.indexOf(QStringLiteral("client_key")),
              contact = r.indexOf(QStringLiteral("contact_id")), kind = r.indexOf(QStringLiteral("kind")),
              number = r.indexOf(QStringLiteral("number")), document = r.indexOf(QStringLiteral("document")),
              reply = r.indexOf(QStringLiteral("reply")), followUp = r.indexOf(QStringLiteral("follow_up")),
              at = r.indexOf(QStringLiteral("acknowledged_at"));
    while (query.next())
        rows->append(Acknowledged{query.value(seq).toInt(), query.value(key).toString(), query.value(contact).toString(),
                                  query.value(kind).toString(), query.value(number).toString(),
                                  query.value(document).toString(), query.value(reply).toString(),
                                  query.value(followUp).toString(), query.value(at).toString()});
    return true;
}

bool Reader::acknowledgedNumbers(QStringList *numbers, const Rows &which)
{
    numbers->clear();
    QSqlQuery query;
    if (!selectAcknowledged(&query, QStringLiteral("number"), which))
        return false;
    while (query.next())
        numbers->append(query.value(0).toString());
    return true;
}

bool Reader::restoreSeen(const QString &contactId, QString *restoreId)
{
    restoreId->clear();
    m_fault = m_openFault;
    if (!m_fault.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    if (!run(query, QStringLiteral("SELECT restore_id FROM restore_seen WHERE contact_id = ?"), {contactId}, &m_fault))
        return false;
    if (query.next())
        *restoreId = query.value(0).toString();
    return true;
}

} // namespace wire::ledger
