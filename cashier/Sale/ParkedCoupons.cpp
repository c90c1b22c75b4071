#include "Sale/ParkedCoupons.h"

#include "StringUtil.h"
#include "SysDataDBHelper.h"

#include <QDebug>

namespace {

const QString RowName = QStringLiteral("TicketList");

bool forget(SysDataDBHelper &db, const QString &userId)
{
    return db.exeSQL(QStringLiteral("DELETE FROM z_ProductState WHERE ID=? AND name=?"), {userId, RowName});
}

} // namespace

namespace ParkedCoupons {

bool write(SysDataDBHelper &db, const QString &userId, const QVector<QJsonObject> &cards)
{
    bool ok = forget(db, userId);
    for (const QJsonObject &card : cards) {
        if (!ok)
            break;
        ok = db.exeSQL(QStringLiteral("INSERT INTO z_ProductState VALUES(?,?,?,?)"),
                       {userId, RowName, card.value(QStringLiteral("NO")).toInt(), StringUtil::QJsonToQString(card)});
    }
    return ok;
}

bool park(SysDataDBHelper &db, const QString &userId, const QVector<QJsonObject> &cards)
{
    qDebug() << "parked coupon cards:" << cards.size();
    if (!db.exeSQL(QStringLiteral("BEGIN IMMEDIATE"), {})) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "the parked coupon cards were not stored: no transaction";
        return false;
    }
    const bool ok = write(db, userId, cards);
    db.exeSQL(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    if (!ok)
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "the parked coupon cards were not stored";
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
    forget(db, userId);
    return cards;
}

} // namespace ParkedCoupons
