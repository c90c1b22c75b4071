#include "Sale/PendingBills.h"

#include "AppProperty.h"
#include "MainControl.h"
#include "SqlConnection.h"
#include "StringUtil.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtDebug>
#include <exception>

namespace {

QAtomicInteger<quint64> connectionCounter;

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString billKey(const QJsonObject &bill)
{
    return bill.value(PendingBills::keyName()).toString().trimmed();
}

} // namespace

PendingBills::PendingBills() : PendingBills(defaultPath()) {}

PendingBills::PendingBills(const QString &path)
{
    m_connection = QStringLiteral("pending-bills-%1").arg(++connectionCounter);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "pending bills not opened" << path
                    << db.lastError().text();
        return;
    }
    QSqlQuery query(db);
    // Every kept bill must be on the disk before the post goes out.
    query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    m_open = query.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS pending_bill ("
        " seq INTEGER PRIMARY KEY AUTOINCREMENT, client_key TEXT NOT NULL UNIQUE,"
        " contact_id TEXT, bill_json TEXT NOT NULL, kept_at TEXT NOT NULL)"));
    if (!m_open)
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "pending bills table" << query.lastError().text();
}

PendingBills::~PendingBills()
{
    dropSqlConnection(m_connection);
}

QString PendingBills::defaultPath()
{
    return QDir(AppProperty::HomeDir).filePath(QStringLiteral("assets/pending_bills.db"));
}

QString PendingBills::newClientKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool PendingBills::isOpen() const
{
    return m_open;
}

bool PendingBills::keep(const QJsonObject &bill)
{
    const QString key = billKey(bill);
    if (!m_open || key.isEmpty())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE pending_bill SET bill_json = ?, contact_id = ? WHERE client_key = ?"));
    query.addBindValue(compact(bill));
    query.addBindValue(bill.value(QStringLiteral("ContactId")).toString());
    query.addBindValue(key);
    if (!query.exec()) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << query.lastError().text();
        return false;
    }
    if (query.numRowsAffected() > 0)
        return true;
    query.prepare(QStringLiteral("INSERT INTO pending_bill(client_key, contact_id, bill_json, kept_at)"
                                 " VALUES (?, ?, ?, ?)"));
    query.addBindValue(key);
    query.addBindValue(bill.value(QStringLiteral("ContactId")).toString());
    query.addBindValue(compact(bill));
    query.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    if (!query.exec()) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << query.lastError().text();
        return false;
    }
    return true;
}

bool PendingBills::remove(const QString &clientKey)
{
    if (!m_open)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("DELETE FROM pending_bill WHERE client_key = ?"));
    query.addBindValue(clientKey.trimmed());
    if (!query.exec()) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << query.lastError().text();
        return false;
    }
    return true;
}

QList<QJsonObject> PendingBills::pending() const
{
    QList<QJsonObject> bills;
    if (!m_open)
        return bills;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    if (!query.exec(QStringLiteral("SELECT bill_json FROM pending_bill ORDER BY seq"))) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << query.lastError().text();
        return bills;
    }
    while (query.next())
        bills.append(QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object());
    return bills;
}

int PendingBills::count() const
{
    if (!m_open)
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM pending_bill")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool PendingBills::postBill(const QJsonObject &bill, QJsonObject *reply)
{
    QJsonObject answer;
    try {
        answer = ServerReply::post(QStringLiteral("WSSale"), QStringLiteral("addSale"), bill,
                                   QStringLiteral("Sale/AddSale"));
    } catch (const QString &thrown) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "保存销售单失败！原因:" << thrown;
    } catch (const std::exception &thrown) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "保存销售单失败！原因:" << thrown.what();
    }
    if (reply)
        *reply = answer;
    return ServerReply::isSuccess(answer);
}

bool PendingBills::save(const QJsonObject &bill, QJsonObject *reply)
{
    if (!keep(bill))
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "bill not kept before posting"
                    << bill.value(keyName()).toString();
    if (!postBill(bill, reply))
        return false;
    remove(billKey(bill));
    return true;
}

PendingBills::Outcome PendingBills::postPending()
{
    Outcome outcome;
    const QList<QJsonObject> bills = pending();
    for (int i = 0; i < bills.size(); ++i) {
        if (!postBill(bills.at(i))) {
            outcome.waiting = bills.size() - i;
            break;
        }
        remove(billKey(bills.at(i)));
        ++outcome.sent;
    }
    return outcome;
}

QString PendingBills::outcomeText(const Outcome &outcome)
{
    if (outcome.sent > 0 && outcome.waiting > 0)
        return QStringLiteral("已补传%1张销售单，还有%2张等待上传").arg(outcome.sent).arg(outcome.waiting);
    if (outcome.sent > 0)
        return QStringLiteral("已补传%1张销售单").arg(outcome.sent);
    if (outcome.waiting > 0)
        return QStringLiteral("还有%1张销售单等待上传").arg(outcome.waiting);
    return QString();
}
