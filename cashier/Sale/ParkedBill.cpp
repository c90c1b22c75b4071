#include "Sale/ParkedBill.h"

#include "StringUtil.h"
#include "SysDataDBHelper.h"

#include <QDebug>

namespace {

const QString RowName = QStringLiteral("HangUpBill");

} // namespace

ParkedBill::ParkedBill(SysDataDBHelper &db, const QString &userId, const QString &deviceId,
                       const QString &contactId)
    : m_db(db), m_userId(userId), m_deviceId(deviceId), m_contactId(contactId)
{
}

bool ParkedBill::keep(const QString &saleId, const QJsonObject &detail)
{
    if (saleId.isEmpty())
        return false;
    const QJsonObject row{{QStringLiteral("SaleId"), saleId},
                          {QStringLiteral("DeviceId"), m_deviceId},
                          {QStringLiteral("ContactId"), m_contactId},
                          {QStringLiteral("Data"), detail}};
    m_db.exeSQL(QStringLiteral("BEGIN IMMEDIATE"));
    bool ok = m_db.exeSQL(QStringLiteral("DELETE FROM z_ProductState WHERE ID=? AND name=?"), {m_userId, RowName});
    if (ok)
        ok = m_db.exeSQL(QStringLiteral("INSERT INTO z_ProductState VALUES(?,?,?,?)"),
                         {m_userId, RowName, 0, StringUtil::QJsonToQString(row)});
    m_db.exeSQL(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    if (!ok)
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "the counter's copy of the parked bill was not stored";
    return ok;
}

std::optional<QJsonObject> ParkedBill::copyOf(const QString &saleId) const
{
    if (saleId.isEmpty())
        return std::nullopt;
    const auto rows = m_db.query(QStringLiteral("SELECT content FROM z_ProductState WHERE ID=? AND name=?"),
                                 {m_userId, RowName});
    for (const SysDataDBHelper::Row &stored : rows) {
        const QJsonObject row = StringUtil::QStringToQJson(stored.value(QStringLiteral("content")));
        if (row.value(QStringLiteral("SaleId")).toString() != saleId
            || row.value(QStringLiteral("DeviceId")).toString() != m_deviceId
            || row.value(QStringLiteral("ContactId")).toString() != m_contactId)
            continue;
        const QJsonValue data = row.value(QStringLiteral("Data"));
        if (!data.isObject())
            continue;
        return QJsonObject{{QStringLiteral("IsSuccess"), QStringLiteral("true")}, {QStringLiteral("Data"), data}};
    }
    return std::nullopt;
}

void ParkedBill::release()
{
    m_db.exeSQL(QStringLiteral("DELETE FROM z_ProductState WHERE ID=? AND name=?"), {m_userId, RowName});
}
