// What the office acknowledged, kept beside the ledger: the till's own record of the documents
// whose numbers it printed, so that books put back from a copy get them back.
#include "Ledger/PendingBills.h"

#include "AppProperty.h"
#include "TestSeam.h"
#include "WireLedger.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>

namespace {

constexpr int DefaultKeepDays = 14;

// The kind the office numbers (a payment order's cancel it does not: not kept).
const wire::DocumentKind *numberedKind(const QString &kind)
{
    const wire::DocumentKind *document = wire::documentNamed(kind);
    return document && document->numberKey ? document : nullptr;
}

const char *numberKeyOf(const QString &kind)
{
    const wire::DocumentKind *n = numberedKind(kind);
    return n ? n->numberKey : nullptr;
}

const QString PrintedNumberKey = QLatin1String(wire::PrintedNumberKey);

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject parsed(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

bool run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << query.lastError().text();
    return false;
}

QString stamp(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

} // namespace

bool PendingBills::createAcknowledged()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery query(db);
    // The restore of the office's books each store's office last named, whose documents went back.
    if (!query.exec(QLatin1String(wire::ledger::CreateRestoreSeen)))
        return false;
    if (!query.exec(QLatin1String(wire::ledger::CreateAcknowledged)))
        return false;
    if (!db.record(QLatin1String(wire::ledger::AcknowledgedTable)).contains(QStringLiteral("printed"))
        && !query.exec(QLatin1String(wire::ledger::AddAcknowledgedPrinted)))
        return false;
    // What the periodic looks read (a store's last document) and what the pruning forgets are
    // found by an index: neither grows with the days kept.
    return query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS acknowledged_by_store ON acknowledged(contact_id, seq)"))
        && query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS acknowledged_by_time ON acknowledged(acknowledged_at)"));
}

int PendingBills::keepDays()
{
    QSettings settings(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    bool ok = false;
    const int days = settings.value(QStringLiteral("Ledger/KeepAcknowledgedDays")).toInt(&ok);
    return ok ? qMax(1, days) : DefaultKeepDays;
}

bool PendingBills::acknowledge(const Entry &entry, const QJsonObject &reply)
{
    const char *numberKey = numberKeyOf(entry.kind);
    const QString number = numberKey ? reply.value(QStringLiteral("Data")).toObject().value(QLatin1String(numberKey)).toString()
                                     : QString();
    if (!m_open || number.isEmpty())
        return false;
    const QDateTime now = CounterClock::now();
    QJsonObject document = entry.document;
    document.remove(keptName());
    document.remove(PrintedNumberKey);
    document.remove(QLatin1String(wire::PrintedIdKey));
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // Sent back and booked again: the same document, acknowledged anew.
    // Its receipt's mark goes with it: a sale booked before its receipt went is marked so.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO acknowledged(client_key, kind, number, document, follow_up,"
                                 " reply, acknowledged_at, contact_id, printed) VALUES (?, ?, ?, ?, ?, ?, ?, ?,"
                                 " COALESCE((SELECT printed FROM pending_bill WHERE client_key = ?), 1))"));
    query.addBindValue(entry.key);
    query.addBindValue(entry.kind);
    query.addBindValue(number);
    query.addBindValue(compact(document));
    query.addBindValue(compact(entry.followUp));
    query.addBindValue(compact(reply.value(QStringLiteral("Data")).toObject()));
    query.addBindValue(stamp(now));
    query.addBindValue(document.value(QStringLiteral("ContactId")).toString());
    query.addBindValue(entry.key);
    const bool kept = run(query);
    // The setting read and the old ones forgotten once an hour by this object, not with every
    // bill: each write of the ledger waits for the disk on the counter's thread.
    if (!m_lastPruned.isValid() || now < m_lastPruned || m_lastPruned.secsTo(now) >= 3600) {
        m_lastPruned = now;
        pruneAcknowledged(now);
    }
    return kept;
}

int PendingBills::pruneAcknowledged(const QDateTime &now)
{
    if (!m_open)
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("DELETE FROM acknowledged WHERE acknowledged_at < ?"));
    query.addBindValue(stamp(now.addDays(-keepDays())));
    return run(query) ? query.numRowsAffected() : 0;
}

QList<PendingBills::Acknowledged> PendingBills::acknowledged(const QString &contactId) const
{
    QList<Acknowledged> found;
    if (!m_open)
        return found;
    QList<wire::ledger::Acknowledged> rows;
    if (!m_reader->acknowledged(&rows, {QStringLiteral("contact_id = ?"), {contactId}})) {
        qCritical() << Q_FUNC_INFO << m_reader->fault();
        return found;
    }
    for (const wire::ledger::Acknowledged &row : qAsConst(rows))
        found.append(Acknowledged{row.key, row.kind, row.number, QDateTime::fromString(row.acknowledgedAt, Qt::ISODateWithMs),
                                  parsed(row.document), parsed(row.followUp), parsed(row.reply)});
    return found;
}

QJsonObject PendingBills::lastKeyReport(const QString &contactId) const
{
    if (!m_open)
        return QJsonObject();
    // One row by the store's index, however many days are kept.
    QList<wire::ledger::Acknowledged> last;
    if (!m_reader->acknowledged(&last, {QStringLiteral("contact_id = ?"), {contactId}, wire::ledger::Rows::Order::NewestOnly})) {
        qCritical() << Q_FUNC_INFO << m_reader->fault();
        return QJsonObject();
    }
    if (last.isEmpty())
        return QJsonObject();
    QJsonObject report{{QLatin1String(wire::LastAcknowledgedKey),
                        QJsonObject{{QStringLiteral("Kind"), last.first().kind}, {QStringLiteral("Key"), last.first().key}}}};
    addRestoreSeen(contactId, &report);
    return report;
}

namespace {

// The receipt's mark of a document wherever it is (kept or acknowledged), from `from` (a
// condition on the mark) to `mark`. Written without waiting for the disk (on the counter's
// thread, after every receipt): a mark lost with the power only has the receipt offered once
// more at the next start.
bool markReceipt(QSqlDatabase db, const QString &clientKey, int mark, const char *from)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    const bool inOne = db.transaction();
    bool done = true;
    for (const char *table : {"pending_bill", "acknowledged"}) {
        query.prepare(QStringLiteral("UPDATE %1 SET printed = ? WHERE client_key = ? AND printed %2")
                          .arg(QLatin1String(table), QLatin1String(from)));
        query.addBindValue(mark);
        query.addBindValue(clientKey.trimmed());
        done = run(query) && done;
    }
    if (inOne && !db.commit())
        db.rollback();
    query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    return done;
}

} // namespace

bool PendingBills::markPrinted(const QString &clientKey)
{
    return m_open && markReceipt(QSqlDatabase::database(m_connection), clientKey, 1, "<> 1");
}

bool PendingBills::markOffered(const QString &clientKey)
{
    // Offered once: printed then or not, it is not offered again.
    return m_open && markReceipt(QSqlDatabase::database(m_connection), clientKey, 2, "= 0");
}

QList<PendingBills::Unprinted> PendingBills::unprintedSales(const QString &contactId) const
{
    QList<Unprinted> found;
    if (!m_open)
        return found;
    // Booked, or kept for sending (a bill of a till that ended during its save is kept at the
    // next start); never the open cart's, whose receipt its window prints.
    QList<wire::ledger::Acknowledged> booked;
    if (m_reader->acknowledged(&booked, {QStringLiteral("contact_id = ? AND kind = 'sale' AND printed = 0"), {contactId}}))
        for (const wire::ledger::Acknowledged &row : qAsConst(booked))
            found.append(Unprinted{row.key, row.number, parsed(row.document), parsed(row.reply)});
    else
        qCritical() << Q_FUNC_INFO << m_reader->fault();
    for (const Entry &e : select(QStringLiteral("state = 'waiting' AND kind = 'sale' AND printed = 0 AND contact_id = ?"),
                                 {contactId}))
        found.append(Unprinted{e.key, QString(), e.document, QJsonObject()});
    return found;
}

QJsonObject PendingBills::restoreReport(const QString &contactId) const
{
    QJsonObject report = lastKeyReport(contactId);
    // The highest of each kind and day ("XS20261216", then the running number). Read at every
    // login on the window's thread: the numbers alone, no document read.
    QStringList printed;
    if (m_open && !m_reader->acknowledgedNumbers(&printed, {QStringLiteral("contact_id = ?"), {contactId}}))
        qCritical() << Q_FUNC_INFO << m_reader->fault();
    // Sent back and not booked yet: printed all the same.
    for (const Entry &e : entries(State::Waiting))
        if (e.document.value(QStringLiteral("ContactId")).toString() == contactId)
            printed << e.document.value(PrintedNumberKey).toString();
    // A number not in the office's own form is one the office would not read either.
    QMap<QString, std::pair<int, QString>> highest;
    for (const QString &number : qAsConst(printed)) {
        wire::PrintedNumber read;
        if (!wire::parsePrintedNumber(number, &read))
            continue;
        auto &known = highest[read.series()];
        if (known.second.isEmpty() || read.number > known.first)
            known = {read.number, number.trimmed()};
    }
    QJsonArray numbers;
    for (const auto &number : qAsConst(highest))
        numbers.append(number.second);
    if (!numbers.isEmpty())
        report.insert(QLatin1String(wire::PrintedReportKey), numbers);
    addRestoreSeen(contactId, &report);
    addBookedDevice(contactId, &report);
    return report;
}

bool PendingBills::booksLackLast(const QJsonObject &data)
{
    const QJsonValue held = data.value(QLatin1String(wire::LastAcknowledgedHeldKey));
    const bool lack = held.isBool() && !held.toBool();
    if (lack)
        namedRestore() = data.value(QLatin1String(wire::BooksRestoreKey)).toString();
    return lack;
}

int PendingBills::sendBack(const QString &contactId)
{
    return sendBack(contactId, namedRestore());
}

int PendingBills::sendBack(const QString &contactId, const QString &restoreId)
{
    if (!m_open)
        return -1;
    const QList<Acknowledged> all = acknowledged(contactId);
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    // In one transaction: a document is either acknowledged or waiting to be sent, never
    // neither (lost) and never both.
    if (!db.transaction())
        return -1;
    for (const Acknowledged &a : all) {
        QJsonObject document = a.document;
        document.insert(PrintedNumberKey, a.number);
        if (const wire::DocumentKind *n = numberedKind(a.kind)) {
            const QString id = a.reply.value(QLatin1String(n->idKey)).toString();
            if (!id.isEmpty())
                document.insert(QLatin1String(wire::PrintedIdKey), id);
        }
        QSqlQuery query(db);
        // Sent before every document kept meanwhile: a kept one never takes the number a
        // sent-back one was printed under (see PendingBills::select).
        query.prepare(QStringLiteral("INSERT OR IGNORE INTO pending_bill(client_key, contact_id, bill_json, kept_at,"
                                     " kind, state, settled_at, follow_up, sent_back) VALUES (?, ?, ?, ?, ?, 'waiting', ?, ?, 1)"));
        query.addBindValue(a.key);
        query.addBindValue(document.value(QStringLiteral("ContactId")).toString());
        query.addBindValue(compact(document));
        query.addBindValue(timeText(CounterClock::now()));
        query.addBindValue(a.kind);
        query.addBindValue(document.value(settleTimeName()).toString());
        query.addBindValue(compact(a.followUp));
        if (!run(query)) {
            db.rollback();
            return -1;
        }
    }
    QSqlQuery clear(db);
    clear.prepare(QStringLiteral("DELETE FROM acknowledged WHERE contact_id = ?"));
    clear.addBindValue(contactId);
    if (!clear.exec() || !keepRestoreSeen(db, contactId, restoreId) || !db.commit()) {
        qCritical() << Q_FUNC_INFO << clear.lastError().text() << db.lastError().text();
        db.rollback();
        return -1;
    }
    if (!all.isEmpty())
        qWarning() << "the office's books lack what it acknowledged: sending back" << all.size() << "documents";
    return all.size();
}
