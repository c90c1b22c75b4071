// What the till does when the office's books came back from a copy: it names the restore it
// gave back for, and the device its documents were booked at.
#include "Ledger/PendingBills.h"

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
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT restore_id FROM restore_seen WHERE contact_id = ?"));
    query.addBindValue(contactId);
    if (!query.exec()) {
        qCritical() << Q_FUNC_INFO << query.lastError().text();
        return QString();
    }
    return query.next() ? query.value(0).toString() : QString();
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
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT document FROM acknowledged WHERE contact_id = ? ORDER BY seq DESC LIMIT 1"));
    query.addBindValue(contactId);
    if (!query.exec() || !query.next())
        return;
    const QString device = QJsonDocument::fromJson(query.value(0).toString().toUtf8())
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

