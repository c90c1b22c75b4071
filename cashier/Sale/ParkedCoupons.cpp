#include "Sale/ParkedCoupons.h"

#include "StringUtil.h"
#include "SysDataDBHelper.h"

#include <QDebug>

namespace {

const QString RowName = QStringLiteral("TicketList");
const QString IdRowName = QStringLiteral("HangUpBillId");

bool forget(SysDataDBHelper &db, const QString &userId)
{
    return db.exeSQL(QStringLiteral("DELETE FROM z_ProductState WHERE ID=? AND name IN (?, ?)"),
                     {userId, RowName, IdRowName});
}

} // namespace

namespace ParkedCoupons {

bool park(SysDataDBHelper &db, const QString &userId, const QVector<QJsonObject> &cards, const ParkedBillId &bill)
{
    qDebug() << "parked bill" << bill.saleId << "coupon cards:" << cards.size();
    db.exeSQL(QStringLiteral("BEGIN IMMEDIATE"));
    bool ok = forget(db, userId);
    if (ok && !bill.saleId.isEmpty())
        ok = db.exeSQL(QStringLiteral("INSERT INTO z_ProductState VALUES(?,?,?,?)"),
                       {userId, IdRowName, 0,
                        StringUtil::QJsonToQString(QJsonObject{{QStringLiteral("SaleId"), bill.saleId},
                                                               {QStringLiteral("DeviceId"), bill.deviceId},
                                                               {QStringLiteral("ContactId"), bill.contactId}})});
    for (const QJsonObject &card : cards) {
        if (!ok)
            break;
        ok = db.exeSQL(QStringLiteral("INSERT INTO z_ProductState VALUES(?,?,?,?)"),
                       {userId, RowName, card.value(QStringLiteral("NO")).toInt(), StringUtil::QJsonToQString(card)});
    }
    db.exeSQL(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    if (!ok)
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "the parked bill's id and coupon cards were not stored";
    return ok;
}

QString parkedBillId(SysDataDBHelper &db, const QString &userId, const QString &deviceId, const QString &contactId)
{
    const auto rows =
        db.query(QStringLiteral("SELECT content FROM z_ProductState WHERE ID=? AND name=?"), {userId, IdRowName});
    for (const SysDataDBHelper::Row &row : rows) {
        const QJsonObject bill = StringUtil::QStringToQJson(row.value(QStringLiteral("content")));
        if (bill.value(QStringLiteral("DeviceId")).toString() == deviceId
            && bill.value(QStringLiteral("ContactId")).toString() == contactId)
            return bill.value(QStringLiteral("SaleId")).toString();
    }
    return QString();
}

QVector<QJsonObject> stored(SysDataDBHelper &db, const QString &userId)
{
    const auto rows = db.query(
        QStringLiteral("SELECT content FROM z_ProductState WHERE ID=? AND name=? ORDER BY rowid"), {userId, RowName});
    QVector<QJsonObject> cards;
    for (const SysDataDBHelper::Row &row : rows) {
        QJsonObject card = StringUtil::QStringToQJson(row.value(QStringLiteral("content")));
        card.insert(QStringLiteral("NO"), cards.size());
        cards.append(card);
    }
    return cards;
}

QVector<QJsonObject> takeBack(SysDataDBHelper &db, const QString &userId)
{
    const QVector<QJsonObject> cards = stored(db, userId);
    forget(db, userId);
    return cards;
}

} // namespace ParkedCoupons
