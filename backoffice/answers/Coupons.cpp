// Activity coupons at the counter: a typed coupon looked up, and the member's usable coupons
// for the bill's activities. (Marking coupons used and handing out earned ones follow a
// sale, with the bill: Sales.cpp.)
#include "BoRoutes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

namespace bo {

namespace {

// What the coupon dialog reads in "CouponState".
enum CouponState {
    Usable = 0,
    Expired = 1,
    Disabled = 2,
    Used = 3,
    NoSuchCoupon = 4,
    NotStarted = 5,
    ActivityDeleted = 6,
};

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

int couponState(const Row &coupon, const Row &activity)
{
    if (coupon.isEmpty())
        return NoSuchCoupon;
    if (activity.isEmpty())
        return ActivityDeleted;
    const int stored = coupon.value(QStringLiteral("coupon_state")).toInt();
    if (stored == Used)
        return Used;
    if (stored == Disabled)
        return Disabled;
    const QString day = today();
    if (coupon.value(QStringLiteral("end_date")).toString().left(10) < day
        || activity.value(QStringLiteral("end_date")).toString().left(10) < day)
        return Expired;
    if (activity.value(QStringLiteral("start_date")).toString() > nowText())
        return NotStarted;
    return Usable;
}

QJsonArray activityProducts(Connection &db, const QString &activityId)
{
    QJsonArray list;
    for (const Row &item : db.select(QStringLiteral("SELECT product_id, unit_id FROM activity_item"
                                                    " WHERE activity_id = ? ORDER BY product_id"),
                                     {activityId}))
        list.append(QJsonObject{{QStringLiteral("ProductId"), item.value(QStringLiteral("product_id")).toString()},
                                {QStringLiteral("UnitId"), item.value(QStringLiteral("unit_id")).toString()}});
    return list;
}

Answer ticketQuery(Context &c)
{
    const Row coupon = c.db.selectOne(
        QStringLiteral("SELECT * FROM coupon WHERE contact_id = ? AND coupon_code = ?"),
        {c.store(), c.text("CouponNo").trimmed()});
    const Row activity = coupon.isEmpty() || coupon.value(QStringLiteral("activity_id")).isNull()
        ? Row()
        : c.db.selectOne(QStringLiteral("SELECT * FROM activity WHERE activity_id = ? AND contact_id = ?"),
                         {coupon.value(QStringLiteral("activity_id")), c.store()});
    const int state = couponState(coupon, activity);
    QJsonObject data{{QStringLiteral("CouponState"), state}};
    if (!coupon.isEmpty()) {
        const QString activityId = activity.value(QStringLiteral("activity_id")).toString();
        data.insert(QStringLiteral("Id"), coupon.value(QStringLiteral("coupon_id")).toString());
        data.insert(QStringLiteral("CouponCode"), coupon.value(QStringLiteral("coupon_code")).toString());
        data.insert(QStringLiteral("ActivityId"), activityId);
        data.insert(QStringLiteral("ActivityName"), activity.value(QStringLiteral("activity_name")).toString());
        data.insert(QStringLiteral("ActivityType"), activity.value(QStringLiteral("activity_type")).toString());
        data.insert(QStringLiteral("EndDate"), coupon.value(QStringLiteral("end_date")).toString());
        data.insert(QStringLiteral("ProductList"),
                    activityId.isEmpty() ? QJsonArray() : activityProducts(c.db, activityId));
    }
    return Answer::ok(data);
}

// The member's coupons that could be used on this bill now: bound to the member, of one of
// the listed activities, neither used nor disabled nor expired, the activity running.
Answer ticketMate(Context &c)
{
    const QString clientId = c.text("ClientId");
    QJsonArray list;
    if (!clientId.isEmpty()) {
        QVariantList activityIds;
        for (const QJsonValue &entry : c.params.value(QStringLiteral("ActivityIdList")).toArray()) {
            const QString id = entry.toObject().value(QStringLiteral("ActivityId")).toString();
            if (!id.isEmpty() && !activityIds.contains(id))
                activityIds.append(id);
        }
        const QString now = nowText();
        const QString day = today();
        for (const QVariant &activityId : qAsConst(activityIds)) {
            const Rows rows = c.db.select(
                QStringLiteral("SELECT c.coupon_id, c.coupon_code, c.end_date, a.activity_id, a.activity_name"
                               " FROM coupon c JOIN activity a ON a.activity_id = c.activity_id"
                               " WHERE c.contact_id = ? AND c.client_id = ? AND c.activity_id = ?"
                               " AND c.coupon_state = 0 AND substr(c.end_date, 1, 10) >= ?"
                               " AND a.start_date <= ? AND substr(a.end_date, 1, 10) >= ?"
                               " ORDER BY c.coupon_code"),
                {c.store(), clientId, activityId, day, now, day});
            for (const Row &row : rows)
                list.append(QJsonObject{
                    {QStringLiteral("Id"), row.value(QStringLiteral("coupon_id")).toString()},
                    {QStringLiteral("CouponCode"), row.value(QStringLiteral("coupon_code")).toString()},
                    {QStringLiteral("ActivityId"), row.value(QStringLiteral("activity_id")).toString()},
                    {QStringLiteral("ActivityName"), row.value(QStringLiteral("activity_name")).toString()},
                    {QStringLiteral("EndDate"), row.value(QStringLiteral("end_date")).toString()}});
        }
    }
    return Answer::ok(QJsonObject{{QStringLiteral("CouponList"), list}});
}

} // namespace

void addCouponRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(StandIn::TicketQuery, ticketQuery, false, SuccessForm::Text),
        answer(StandIn::TicketMate, ticketMate, false, SuccessForm::Text)});
}

} // namespace bo
