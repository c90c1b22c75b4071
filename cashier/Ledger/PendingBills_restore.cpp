// What the till does when the office's books came back from a copy: it names the restore it
// gave back for, and the device its documents were booked at.
#include "Ledger/PendingBills.h"

#include "WireLedger.h"

#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

QString &PendingBills::namedRestore()
{
    thread_local QString named;
    return named;
}

QString PendingBills::restoreSeen(const QString &contactId) const
{
    if (!m_open)
        return QString();
    QString seen;
    if (!m_reader->restoreSeen(contactId, &seen))
        qCritical() << Q_FUNC_INFO << m_reader->fault();
    return seen;
}

void PendingBills::addRestoreSeen(const QString &contactId, QJsonObject *report) const
{
    const QString seen = restoreSeen(contactId);
    if (!seen.isEmpty())
        report->insert(QLatin1String(wire::RestoreSeenKey), seen);
}

void PendingBills::addBookedDevice(const QString &contactId, QJsonObject *report) const
{
    if (!m_open)
        return;
    QList<wire::ledger::Acknowledged> last;
    if (!m_reader->acknowledged(&last, {QStringLiteral("contact_id = ?"), {contactId}, wire::ledger::Rows::Order::NewestOnly})
        || last.isEmpty())
        return;
    const QString device = QJsonDocument::fromJson(last.first().document.toUtf8())
                               .object()
                               .value(QStringLiteral("DeviceId"))
                               .toString();
    if (!device.isEmpty())
        report->insert(QLatin1String(wire::ReportedDeviceKey), device);
}

bool PendingBills::keepRestoreSeen(QSqlDatabase &db, const QString &contactId, const QString &restoreId)
{
    if (restoreId.isEmpty())
        return true;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO restore_seen(contact_id, restore_id) VALUES (?, ?)"
                                 " ON CONFLICT(contact_id) DO UPDATE SET restore_id = excluded.restore_id"));
    query.addBindValue(contactId);
    query.addBindValue(restoreId);
    if (query.exec())
        return true;
    qCritical() << Q_FUNC_INFO << query.lastError().text();
    return false;
}

