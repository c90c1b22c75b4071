// The parked (hung-up) bill: one per cashier and counter, kept whole as posted, and
// handed back with its lines rebuilt the way the selling window writes cart lines.
#include "BoRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace bo {

namespace {

// A number posted as a JSON number or as its text ("FavAmt", "FavType" come as texts).
double numberOf(const QJsonValue &value, double otherwise = 0.0)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double n = value.toString().trimmed().toDouble(&ok);
        return ok ? n : otherwise;
    }
    return otherwise;
}

// Parks the posted bill; the cashier's earlier parked bill on this counter is dropped. The
// answer is the parked bill's id.
Answer addSaleHangUp(Context &c)
{
    const QString contactId = c.store();
    const QString userId = c.text("UserId");
    const QString deviceId = c.text("DeviceId");
    const QString refused = unknownCounter(c.db, contactId, userId, deviceId);
    if (!refused.isEmpty())
        return Answer::fail(refused);
    const QJsonValue lines = c.params.value(QStringLiteral("ProductList"));
    if (!lines.isArray() || lines.toArray().isEmpty())
        return Answer::fail(QStringLiteral("挂单没有商品"));
    // A parked bill's member is one of the store's own: its lines come back priced for her.
    const QString clientId = jsonText(c.params.value(QStringLiteral("ClientId"))).trimmed();
    if (!clientId.isEmpty() && !storeMember(c.db, contactId, clientId))
        return Answer::fail(QStringLiteral("会员不存在"));

    c.db.exec(QStringLiteral("DELETE FROM hang_bill WHERE contact_id = ? AND user_id = ? AND device_id = ?"),
              {contactId, userId, deviceId});
    const QString hangId = newId();
    c.db.exec(QStringLiteral("INSERT INTO hang_bill(hang_id, contact_id, user_id, device_id, create_date, bill_json)"
                             " VALUES (?, ?, ?, ?, ?, ?)"),
              {hangId, contactId, userId, deviceId, nowText(), compactJson(c.params)});
    return Answer::ok(hangId);
}

// One parked line as the selling window writes a cart line: the unit as the barcode
// look-up hands it out (name, units, stock, price rule), then the figures the cashier had.
QJsonObject detailLine(Connection &db, const QString &contactId, const QString &clientId, const QJsonObject &posted)
{
    const QString productId = posted.value(QStringLiteral("ProductId")).toString();
    const QString unitId = posted.value(QStringLiteral("UnitId")).toString();
    QJsonObject line = productUnitRecord(db, contactId, productId, unitId, clientId);
    const QJsonObject rule = line.take(QStringLiteral("DiscountObj")).toObject();
    if (line.isEmpty()) {
        // The goods are gone from the shelf since: the line comes back as it was posted.
        line.insert(QStringLiteral("ProductId"), productId);
        line.insert(QStringLiteral("UnitId"), unitId);
        line.insert(QStringLiteral("BarCode"), posted.value(QStringLiteral("BarCode")).toString());
        line.insert(QStringLiteral("ProductName"), posted.value(QStringLiteral("ProductName")).toString());
        line.insert(QStringLiteral("UnitName"), posted.value(QStringLiteral("UnitName1")).toString());
        line.insert(QStringLiteral("MainUnitName"), QString());
        line.insert(QStringLiteral("UnitRatio"), 0);
        line.insert(QStringLiteral("CurStoreCount"), -1);
    } else {
        line.insert(QStringLiteral("FullAmt"), rule.value(QStringLiteral("FullAmt")));
        line.insert(QStringLiteral("DisAmt"), rule.value(QStringLiteral("DisAmt")));
        line.insert(QStringLiteral("IsDouble"), rule.value(QStringLiteral("IsDouble")));
        line.insert(QStringLiteral("ActivityDiscountRate"), rule.value(QStringLiteral("DiscountRate")));
        line.insert(QStringLiteral("ClientPrice"), rule.value(QStringLiteral("ClientPrice")));
        line.insert(QStringLiteral("isHaveClientPrice"), rule.value(QStringLiteral("isHaveClientPrice")));
        line.insert(QStringLiteral("isBindCoupon"), rule.value(QStringLiteral("isBindCoupon")));
        line.insert(QStringLiteral("ProductType"), rule.value(QStringLiteral("ProductType")));
        line.insert(QStringLiteral("ActivityIsEffect"), rule.value(QStringLiteral("ActivityIsEffect")));
        line.insert(QStringLiteral("ActivityId"), rule.value(QStringLiteral("ActivityId")));
    }
    line.insert(QStringLiteral("SaleCount"), numberOf(posted.value(QStringLiteral("SaleCount"))));
    line.insert(QStringLiteral("SalePrice"), numberOf(posted.value(QStringLiteral("SalePrice"))));
    line.insert(QStringLiteral("SaleRemark"), posted.value(QStringLiteral("SaleRemark")).toString());
    line.insert(QStringLiteral("DiscountRate"), numberOf(posted.value(QStringLiteral("DiscountRate")), 100.0));
    line.insert(QStringLiteral("AfterDicountPrice"), numberOf(posted.value(QStringLiteral("DiscountPrice"))));
    line.insert(QStringLiteral("SaleAmt"), numberOf(posted.value(QStringLiteral("SaleAmt"))));
    line.insert(QStringLiteral("FavType"), numberOf(posted.value(QStringLiteral("FavType"))));
    line.insert(QStringLiteral("isMeetActivity"), 0);
    line.insert(QStringLiteral("ActivityGroup"), QString());
    return line;
}

// The parked bill of the asking store: its header keys, numbers as numbers, and its lines
// under "SaleDetails".
Answer querySaleHangUpDetail(Context &c)
{
    const QString contactId = c.store();
    const Row row = c.db.selectOne(QStringLiteral("SELECT bill_json FROM hang_bill WHERE hang_id = ? AND contact_id = ?"),
                                   {c.text("SaleId"), contactId});
    if (row.isEmpty())
        return Answer::fail(QStringLiteral("挂单不存在"));
    const QJsonObject bill = QJsonDocument::fromJson(row.value(QStringLiteral("bill_json")).toString().toUtf8()).object();
    const QString clientId = bill.value(QStringLiteral("ClientId")).toString();

    QJsonObject data;
    data.insert(QStringLiteral("SaleId"), c.text("SaleId"));
    data.insert(QStringLiteral("ClientId"), clientId);
    data.insert(QStringLiteral("ClientName"), bill.value(QStringLiteral("ClientName")).toString());
    const double favAmt = numberOf(bill.value(QStringLiteral("FavAmt")));
    data.insert(QStringLiteral("FavAmt"), favAmt);
    // A bill parked with an amount off carries no rate: it stands at 100.
    data.insert(QStringLiteral("DiscountRate"), numberOf(bill.value(QStringLiteral("DiscountRate")), 100.0));
    data.insert(QStringLiteral("TotalPoints"), numberOf(bill.value(QStringLiteral("TotalPoints"))));
    data.insert(QStringLiteral("SaleAmt"), numberOf(bill.value(QStringLiteral("SaleAmt"))));
    data.insert(QStringLiteral("DiscountAmt"), numberOf(bill.value(QStringLiteral("DiscountAmt"))));
    QJsonArray details;
    for (const QJsonValue &posted : bill.value(QStringLiteral("ProductList")).toArray())
        details.append(detailLine(c.db, contactId, clientId, posted.toObject()));
    data.insert(QStringLiteral("SaleDetails"), details);
    return Answer::ok(data);
}

} // namespace

void addHangUpRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(wire::request::AddSaleHangUp, addSaleHangUp, true, SuccessForm::Text),
        answer(wire::request::QuerySaleHangUpDetail, querySaleHangUpDetail, false, SuccessForm::Text)});
}

} // namespace bo
