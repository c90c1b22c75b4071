#pragma once

#include <QJsonObject>
#include <QString>

// What the selling window reads from the hang-up and retrieval replies, reachable without
// the window.
namespace HangUpRules {

// The parked bill's id from the hang-up reply. A hang-up succeeded only when "IsSuccess" is
// the text "true" and "Data" holds an id (a text, or a number written in decimal): a
// success without an id could never be retrieved, so it counts as a failure (empty).
QString parkedBillId(const QJsonObject &reply);

// One line of a retrieved bill ("Data"."SaleDetails") as the cart writes a line: the
// parked figures under the cart's keys ("Count" from "SaleCount", "ProductSalePrice" from
// "SalePrice", "ProductRemark" from "SaleRemark"), the flags asked again, the rest as it came.
// A line of the store's no-code product (noCodeLine) keeps the empty unit the cart gave it:
// the reply names the unit of the product record ("件"), which the line never had.
QJsonObject cartLine(const QJsonObject &detailLine, bool canPoint, bool allowDiscount, bool noCodeLine = false);

// The whole-bill discount of a retrieved bill: an amount ("FavAmt" above 0, mode 1) or a
// rate ("DiscountRate", mode 0), and the text for the discount field (6 significant digits).
struct BillDiscount
{
    int mode = 0;
    QString text;
};
BillDiscount billDiscount(const QJsonObject &data);

} // namespace HangUpRules
