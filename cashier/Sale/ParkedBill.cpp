#include "Sale/ParkedBill.h"

#include "Sale/ParkedCoupons.h"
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
    return store(saleId, detail, nullptr);
}

bool ParkedBill::keep(const QString &saleId, const QJsonObject &detail, const QVector<QJsonObject> &cards)
{
    return store(saleId, detail, &cards);
}

bool ParkedBill::store(const QString &saleId, const QJsonObject &detail, const QVector<QJsonObject> *cards)
{
    if (saleId.isEmpty())
        return false;
    const QJsonObject row{{QStringLiteral("SaleId"), saleId},
                          {QStringLiteral("DeviceId"), m_deviceId},
                          {QStringLiteral("ContactId"), m_contactId},
                          {QStringLiteral("Data"), detail}};
    // Without its own transaction the row and the cards could be half written, or committed
    // with whatever else the connection had open.
    if (!m_db.exeSQL(QStringLiteral("BEGIN IMMEDIATE"), {})) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "the parked bill was not stored: no transaction";
        return false;
    }
    bool ok = m_db.exeSQL(QStringLiteral("DELETE FROM z_ProductState WHERE ID=? AND name=?"), {m_userId, RowName});
    if (ok)
        ok = m_db.exeSQL(QStringLiteral("INSERT INTO z_ProductState VALUES(?,?,?,?)"),
                         {m_userId, RowName, 0, StringUtil::QJsonToQString(row)});
    if (ok && cards)
        ok = ParkedCoupons::write(m_db, m_userId, *cards);
    m_db.exeSQL(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    if (!ok)
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "the parked bill was not stored";
    return ok;
}

std::optional<QJsonObject> ParkedBill::row() const
{
    const auto rows = m_db.query(QStringLiteral("SELECT content FROM z_ProductState WHERE ID=? AND name=?"),
                                 {m_userId, RowName});
    for (const SysDataDBHelper::Row &stored : rows) {
        const QJsonObject row = StringUtil::QStringToQJson(stored.value(QStringLiteral("content")));
        if (row.value(QStringLiteral("DeviceId")).toString() == m_deviceId
            && row.value(QStringLiteral("ContactId")).toString() == m_contactId)
            return row;
    }
    return std::nullopt;
}

QString ParkedBill::parkedId() const
{
    const std::optional<QJsonObject> stored = row();
    return stored ? stored->value(QStringLiteral("SaleId")).toString() : QString();
}

std::optional<QJsonObject> ParkedBill::copyOf(const QString &saleId) const
{
    if (saleId.isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> stored = row();
    if (!stored || stored->value(QStringLiteral("SaleId")).toString() != saleId)
        return std::nullopt;
    const QJsonValue data = stored->value(QStringLiteral("Data"));
    if (!data.isObject())
        return std::nullopt;
    return QJsonObject{{QStringLiteral("IsSuccess"), QStringLiteral("true")}, {QStringLiteral("Data"), data}};
}

void ParkedBill::release()
{
    m_db.exeSQL(QStringLiteral("DELETE FROM z_ProductState WHERE ID=? AND name=?"), {m_userId, RowName});
}
