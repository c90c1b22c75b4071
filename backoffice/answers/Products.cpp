// Products: the barcode look-up, the store's no-code product and the price rules.
#include "BoRoutes.h"

#include <QJsonArray>

namespace bo {

namespace {

constexpr char ZeroId[] = "00000000-0000-0000-0000-000000000000";

// One product unit with its product and its main unit, as every product answer reads it.
const QString UnitSelect = QStringLiteral(
    "SELECT p.contact_id, p.product_id, p.product_name, p.cur_store_count, p.can_point,"
    " p.is_allow_discount, p.product_state, u.unit_id, u.unit_name, u.bar_code, u.sale_price_cents,"
    " u.client_price_cents, u.unit_ratio, u.is_main, m.unit_id AS main_unit_id, m.unit_name AS main_unit_name"
    " FROM product_unit u"
    " JOIN product p ON p.contact_id = u.contact_id AND p.product_id = u.product_id"
    " JOIN product_unit m ON m.contact_id = u.contact_id AND m.product_id = u.product_id AND m.is_main = 1");

QJsonObject productRecord(const Row &row)
{
    const bool isMain = row.value(QStringLiteral("is_main")).toInt() == 1;
    const QString mainName = isMain ? QString() : row.value(QStringLiteral("main_unit_name")).toString();
    QJsonObject record;
    record.insert(QStringLiteral("ProductId"), row.value(QStringLiteral("product_id")).toString());
    record.insert(QStringLiteral("UnitId"), row.value(QStringLiteral("unit_id")).toString());
    record.insert(QStringLiteral("BarCode"), row.value(QStringLiteral("bar_code")).toString());
    record.insert(QStringLiteral("ProductName"), row.value(QStringLiteral("product_name")).toString());
    record.insert(QStringLiteral("UnitName"), row.value(QStringLiteral("unit_name")).toString());
    // The selling window and the return window name the main unit differently.
    record.insert(QStringLiteral("MainUnitName"), mainName);
    record.insert(QStringLiteral("UnitMainName"), mainName);
    record.insert(QStringLiteral("MainUnitId"), row.value(QStringLiteral("main_unit_id")).toString());
    record.insert(QStringLiteral("UnitRatio"), number(row.value(QStringLiteral("unit_ratio"))));
    record.insert(QStringLiteral("ProductSalePrice"), yuanIn(row.value(QStringLiteral("sale_price_cents"))));
    record.insert(QStringLiteral("CurStoreCount"), number(row.value(QStringLiteral("cur_store_count"))));
    record.insert(QStringLiteral("CanPoint"), row.value(QStringLiteral("can_point")).toInt() == 1);
    record.insert(QStringLiteral("IsAllowDiscount"), row.value(QStringLiteral("is_allow_discount")).toInt() == 1);
    return record;
}

// Every unit of every product that carries the code (several products may share one; a
// weighed product carries the five-character code its scale labels print); when no code
// matches, the products whose name contains the text.
Answer queryProductByBarCode(Context &c)
{
    const QString contactId = c.store();
    if (storeRow(c.db, contactId).isEmpty())
        return Answer::fail(QStringLiteral("门店不存在"));
    const QString barCode = c.text("BarCode").trimmed();
    QJsonArray rows;
    if (barCode.isEmpty())
        return Answer::ok(rows);
    const QString clientId = c.text("ClientId");
    const QString sellable = QStringLiteral(" AND p.product_state = 1 AND p.is_no_code = 0");
    Rows found = c.db.select(UnitSelect + QStringLiteral(" WHERE u.contact_id = ? AND u.bar_code = ?") + sellable
                                 + QStringLiteral(" ORDER BY p.product_name, u.sort_no"),
                             {contactId, barCode});
    if (found.isEmpty())
        found = c.db.select(UnitSelect + QStringLiteral(" WHERE u.contact_id = ? AND p.product_name %1 ? ESCAPE '\\'")
                                             .arg(c.db.like())
                                + sellable + QStringLiteral(" ORDER BY p.product_name, u.sort_no"),
                            {contactId, likeContaining(barCode)});
    for (const Row &row : found) {
        QJsonObject record = productRecord(row);
        const QJsonObject rule = priceRule(c.db, row, clientId);
        record.insert(QStringLiteral("DiscountObj"), rule);
        record.insert(QStringLiteral("DiscountRate"), 100);
        // The return window reads the favour at the top of the row.
        record.insert(QStringLiteral("Type"), rule.value(QStringLiteral("Type")));
        record.insert(QStringLiteral("ProductPrice"), rule.value(QStringLiteral("ProductPrice")));
        rows.append(record);
    }
    return Answer::ok(rows);
}

// One product unit of the store, by its ids.
Row unitRow(Context &c)
{
    return c.db.selectOne(UnitSelect + QStringLiteral(" WHERE u.contact_id = ? AND u.product_id = ? AND u.unit_id = ?"),
                          {c.store(), c.text("ProductId"), c.text("UnitId")});
}

// The price rule of one product unit for the member on the bill (a guest: no member).
Answer queryProductDiscountNew(Context &c)
{
    const Row unit = unitRow(c);
    if (unit.isEmpty())
        return Answer::fail(QStringLiteral("商品不存在"));
    return Answer::ok(priceRule(c.db, unit, c.text("ClientId")));
}

// Whether the product earns member points, as a JSON boolean.
Answer queryProductCanPointMain(Context &c)
{
    const Row unit = unitRow(c);
    if (unit.isEmpty())
        return Answer::fail(QStringLiteral("商品不存在"));
    return Answer::ok(unit.value(QStringLiteral("can_point")).toInt() == 1);
}

Answer queryNoCodeProduct(Context &c)
{
    const QJsonObject product = noCodeProduct(c.db, c.store());
    if (product.isEmpty())
        return Answer::fail(QStringLiteral("未找到无码商品"));
    return Answer::ok(product);
}

} // namespace

QJsonObject noCodeProduct(Connection &db, const QString &contactId)
{
    const Row row = db.selectOne(UnitSelect + QStringLiteral(
        " WHERE p.contact_id = ? AND p.is_no_code = 1 AND u.is_main = 1 LIMIT 1"), {contactId});
    if (row.isEmpty())
        return QJsonObject();
    return productRecord(row);
}

QJsonObject productUnitRecord(Connection &db, const QString &contactId, const QString &productId,
                              const QString &unitId, const QString &clientId)
{
    const Row row = db.selectOne(UnitSelect + QStringLiteral(" WHERE u.contact_id = ? AND u.product_id = ? AND u.unit_id = ?"),
                                 {contactId, productId, unitId});
    if (row.isEmpty())
        return QJsonObject();
    QJsonObject record = productRecord(row);
    record.insert(QStringLiteral("DiscountObj"), priceRule(db, row, clientId));
    return record;
}

QJsonObject priceRule(Connection &db, const Row &unit, const QString &clientId)
{
    const QString contactId = unit.value(QStringLiteral("contact_id")).toString();
    const QVariant clientPrice = unit.value(QStringLiteral("client_price_cents"));
    const bool hasClientPrice = !clientPrice.isNull();

    const bool allowsDiscount = unit.value(QStringLiteral("is_allow_discount")).toInt() == 1;
    QJsonObject rule;
    // Without a favour: 0 for a product that takes discounts (a member's rate applies to
    // it later), 2 for one that never does.
    rule.insert(QStringLiteral("Type"), allowsDiscount ? 0 : 2);
    rule.insert(QStringLiteral("DiscountRate"), 100);
    rule.insert(QStringLiteral("ProductPrice"), 0);
    rule.insert(QStringLiteral("IsAllowDiscount"), allowsDiscount);
    rule.insert(QStringLiteral("ActivityId"), QString());
    rule.insert(QStringLiteral("isBindCoupon"), false);
    rule.insert(QStringLiteral("isHaveClientPrice"), hasClientPrice ? 1 : 0);
    rule.insert(QStringLiteral("ClientPrice"), hasClientPrice ? yuanIn(clientPrice) : 0.0);
    rule.insert(QStringLiteral("ActivityIsEffect"), 0);
    rule.insert(QStringLiteral("ProductType"), 0);
    rule.insert(QStringLiteral("DisType"), 0);
    rule.insert(QStringLiteral("FullAmt"), 0);
    rule.insert(QStringLiteral("DisAmt"), 0);
    rule.insert(QStringLiteral("IsDouble"), 0);
    if (unit.value(QStringLiteral("product_id")).toString() == QLatin1String(ZeroId))
        return rule;

    const QString now = nowText();
    const Row activity = db.selectOne(
        QStringLiteral("SELECT a.*, i.special_price_cents, i.product_type FROM activity_item i"
                       " JOIN activity a ON a.activity_id = i.activity_id"
                       " WHERE i.contact_id = ? AND i.product_id = ? AND (i.unit_id IS NULL OR i.unit_id = ?)"
                       " AND a.start_date <= ? AND a.end_date >= ? ORDER BY a.sort_no LIMIT 1"),
        {contactId, unit.value(QStringLiteral("product_id")), unit.value(QStringLiteral("unit_id")), now, now});
    if (!activity.isEmpty()) {
        const int type = activity.value(QStringLiteral("activity_type")).toInt();
        rule.insert(QStringLiteral("Type"), type);
        rule.insert(QStringLiteral("ActivityId"), activity.value(QStringLiteral("activity_id")).toString());
        rule.insert(QStringLiteral("isBindCoupon"), activity.value(QStringLiteral("is_bind_coupon")).toInt() == 1);
        // An activity tied to a coupon is not in force until the coupon is applied.
        rule.insert(QStringLiteral("ActivityIsEffect"),
                    activity.value(QStringLiteral("is_bind_coupon")).toInt() == 1 ? 0 : 1);
        switch (type) {
        case 1:
            rule.insert(QStringLiteral("ProductPrice"), yuanIn(activity.value(QStringLiteral("special_price_cents"))));
            break;
        case 3:
            rule.insert(QStringLiteral("DiscountRate"), number(activity.value(QStringLiteral("discount_rate"))));
            break;
        case 4: {
            // In the rule, 2 marks a product the customer must buy: its line brings the
            // activity into the cart's gift pass. (Group entries mark the gift with 2.)
            const QVariant bought = db.scalar(
                QStringLiteral("SELECT count(*) FROM activity_item WHERE activity_id = ? AND product_id = ?"
                               " AND (unit_id IS NULL OR unit_id = ?) AND product_type <> 2"),
                {activity.value(QStringLiteral("activity_id")), unit.value(QStringLiteral("product_id")),
                 unit.value(QStringLiteral("unit_id"))});
            rule.insert(QStringLiteral("ProductType"), bought.toInt() > 0 ? 2 : 1);
            break;
        }
        case 5:
            rule.insert(QStringLiteral("DisType"), activity.value(QStringLiteral("dis_type")).toInt());
            rule.insert(QStringLiteral("FullAmt"), yuanIn(activity.value(QStringLiteral("full_amt_cents"))));
            rule.insert(QStringLiteral("DisAmt"), yuanIn(activity.value(QStringLiteral("dis_amt_cents"))));
            rule.insert(QStringLiteral("IsDouble"), activity.value(QStringLiteral("is_double")).toInt());
            break;
        default:
            break;
        }
        return rule;
    }
    // A member price is announced to guests too; the counter applies it only with a member.
    if (hasClientPrice) {
        rule.insert(QStringLiteral("Type"), 6);
        rule.insert(QStringLiteral("ProductPrice"), yuanIn(clientPrice));
        return rule;
    }
    if (!clientId.isEmpty()) {
        const Row member = db.selectOne(
            QStringLiteral("SELECT discount_rate FROM client WHERE client_id = ? AND contact_id = ?"
                           " AND client_state = 1"),
            {clientId, contactId});
        const double rate = member.isEmpty() ? 100 : number(member.value(QStringLiteral("discount_rate")));
        if (allowsDiscount && rate > 0 && rate < 100) {
            rule.insert(QStringLiteral("Type"), 7);
            rule.insert(QStringLiteral("DiscountRate"), rate);
        }
    }
    return rule;
}

void addProductRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(wire::request::QueryProductByBarCode, queryProductByBarCode, false, SuccessForm::Text),
        answer(wire::request::QueryProductDiscountNew, queryProductDiscountNew, false, SuccessForm::Text),
        answer(wire::request::QueryProductCanPointMain, queryProductCanPointMain, false, SuccessForm::Text),
        answer(StandIn::NoCodeProduct, queryNoCodeProduct, false, SuccessForm::Text)});
}

} // namespace bo
