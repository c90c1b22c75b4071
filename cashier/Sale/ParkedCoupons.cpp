#include "Sale/ParkedCoupons.h"

#include "StringUtil.h"
#include "SysDataDBHelper.h"

#include <QDebug>

namespace {

const QString RowName = QStringLiteral("TicketList");

} // namespace

namespace ParkedCoupons {

bool park(SysDataDBHelper &db, const QString &userId, const QVector<QJsonObject> &cards)
{
    qDebug() << "parked coupon cards:" << cards.size();
    db.exeSQL(QStringLiteral("BEGIN IMMEDIATE"));
    bool ok = db.exeSQL(QStringLiteral("DELETE FROM z_ProductState WHERE ID=? AND name=?"), {userId, RowName});
    for (const QJsonObject &card : cards) {
        if (!ok)
            break;
        ok = db.exeSQL(QStringLiteral("INSERT INTO z_ProductState VALUES(?,?,?,?)"),
                       {userId, RowName, card.value(QStringLiteral("NO")).toInt(), StringUtil::QJsonToQString(card)});
    }
    db.exeSQL(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    if (!ok)
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "the parked bill's coupon cards were not stored";
    return ok;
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
    db.exeSQL(QStringLiteral("DELETE FROM z_ProductState WHERE ID=? AND name=?"), {userId, RowName});
    return cards;
}

} // namespace ParkedCoupons
