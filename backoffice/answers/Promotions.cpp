// Promotions: the gift activity of a product and whether a product may be discounted.
#include "BoRoutes.h"

#include <QJsonArray>
#include <QStringList>
#include <QUuid>

namespace bo {

namespace {

// The gift activity (buy these, get those) a product unit takes part in today, as the
// selling window reads it: its id, the coupon it is tied to, its groups by id with the
// barcodes of each group as one text, and each group's entries. Answered with the JSON
// boolean true, as the selling window reads this request.
Answer judgeProductIsGiving(Context &c)
{
    const QString now = nowText();
    const Row activity = c.db.selectOne(
        QStringLiteral("SELECT a.activity_id, a.contact_id, a.is_bind_coupon FROM activity_item i"
                       " JOIN activity a ON a.activity_id = i.activity_id"
                       " WHERE ") + ofStore("i.contact_id") + QStringLiteral(" AND a.contact_id = i.contact_id"
                       " AND i.product_id = ? AND (i.unit_id IS NULL OR i.unit_id = ?) AND a.activity_type = 4"
                       " AND a.start_date <= ? AND a.end_date >= ? ORDER BY a.sort_no LIMIT 1"),
        {c.store(), c.store(), c.text("ProductId"), c.text("UnitId"), now, now});
    if (activity.isEmpty())
        return Answer::fail(QStringLiteral("商品未参加赠品活动"));
    const QString activityId = activity.value(QStringLiteral("activity_id")).toString();

    const Rows entries = c.db.select(
        QStringLiteral("SELECT i.group_id, u.bar_code, i.sale_count, i.product_type FROM activity_item i"
                       " JOIN product_unit u ON u.contact_id = i.contact_id AND u.product_id = i.product_id"
                       " AND (u.unit_id = i.unit_id OR (i.unit_id IS NULL AND u.is_main = 1))"
                       " WHERE i.activity_id = ? AND i.contact_id = ? ORDER BY i.rowid"),
        {activityId, activity.value(QStringLiteral("contact_id"))});
    QStringList groupOrder;
    QMap<QString, QStringList> barCodes;
    QMap<QString, QJsonArray> lists;
    for (const Row &row : entries) {
        const QString group = row.value(QStringLiteral("group_id")).toString();
        if (!groupOrder.contains(group))
            groupOrder << group;
        const QString barCode = row.value(QStringLiteral("bar_code")).toString();
        barCodes[group] << barCode;
        lists[group].append(QJsonObject{{QStringLiteral("BarCode"), barCode},
                                        {QStringLiteral("SaleCount"), number(row.value(QStringLiteral("sale_count")))},
                                        {QStringLiteral("ProductType"), row.value(QStringLiteral("product_type")).toInt()}});
    }
    QJsonArray giftList;
    QJsonObject productList;
    for (const QString &group : groupOrder) {
        giftList.append(QJsonObject{{QStringLiteral("GroupId"), group},
                                    {QStringLiteral("ProductList"), barCodes.value(group).join(QLatin1Char(','))}});
        productList.insert(group, lists.value(group));
    }
    // An activity tied to a coupon names the coupon kind its cards belong to.
    const QString couponId = activity.value(QStringLiteral("is_bind_coupon")).toInt() == 1
                                 ? QUuid::createUuidV5(QUuid(activityId), QStringLiteral("coupon"))
                                       .toString(QUuid::WithoutBraces)
                                 : QString();
    return Answer::ok(QJsonObject{{QStringLiteral("ActivityId"), activityId},
                                  {QStringLiteral("CouponId"), couponId},
                                  {QStringLiteral("GiftList"), giftList},
                                  {QStringLiteral("ProductList"), productList}});
}

} // namespace

void addPromotionRoutes(std::vector<Route> &table)
{
    table.push_back(answer(wire::request::JudgeProductIsGiving, judgeProductIsGiving, false, SuccessForm::Boolean));
}

} // namespace bo
