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
        m_fault = QStringLiteral("no ledger file at %1").arg(path);
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(readOnlyUri(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=30000"));
    if (!db.open()) {
        m_fault = db.lastError().text();
        return;
    }
    const QSqlRecord record = db.record(QLatin1String(PendingTable));
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
}

Reader::~Reader()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

bool Reader::pending(QList<Pending> *rows, const QString &state)
{
    rows->clear();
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
    query.prepare(QStringLiteral("SELECT * FROM (SELECT seq, client_key, contact_id, bill_json, %1 FROM pending_bill)%2"
                                 " ORDER BY seq")
                      .arg(read.join(QStringLiteral(", ")),
                           state.isEmpty() ? QString() : QStringLiteral(" WHERE state = ?")));
    if (!state.isEmpty())
        query.addBindValue(state);
    if (!query.exec()) {
        m_fault = query.lastError().text();
        return false;
    }
    const QSqlRecord r = query.record();
    const int seq = r.indexOf(QStringLiteral("seq")), key = r.indexOf(QStringLiteral("client_key")),
              contact = r.indexOf(QStringLiteral("contact_id")), document = r.indexOf(QStringLiteral("bill_json")),
              kind = r.indexOf(QStringLiteral("kind")), st = r.indexOf(QStringLiteral("state")),
              message = r.indexOf(QStringLiteral("message")), settled = r.indexOf(QStringLiteral("settled_at")),
              followUp = r.indexOf(QStringLiteral("follow_up"));
    while (query.next())
        rows->append(Pending{query.value(seq).toInt(), query.value(key).toString(), query.value(contact).toString(),
                             query.value(kind).toString(), query.value(st).toString(), query.value(message).toString(),
                             query.value(settled).toString(), query.value(document).toString(),
                             query.value(followUp).toString()});
    return true;
}

bool Reader::acknowledged(QList<Acknowledged> *rows)
{
    rows->clear();
    if (!m_fault.isEmpty())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (db.record(QLatin1String(AcknowledgedTable)).isEmpty())
        return true;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT seq, client_key, contact_id, kind, number, document, reply, follow_up"
                                   " FROM acknowledged ORDER BY seq"))) {
        m_fault = query.lastError().text();
        return false;
    }
    while (query.next())
        rows->append(Acknowledged{query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                                  query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                                  query.value(6).toString(), query.value(7).toString()});
    return true;
}

} // namespace wire::ledger
