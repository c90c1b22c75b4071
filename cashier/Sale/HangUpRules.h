#pragma once

#include "ReplyNumber.h"

#include <QJsonObject>
#include <QString>
#include <QVector>
#include <functional>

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
// "FromParkedBill" tells the cart that the figures are the ones the cashier saw: a line
// waiting for a coupon takes them too, not the price it would get if scanned now.
QJsonObject cartLine(const QJsonObject &detailLine, bool canPoint, bool allowDiscount, bool noCodeLine = false);

// The product of a retrieved line as a scan hands it to the cart, to be priced again as a
// fresh cart prices it: its ids, names, units, stock and flags, the list price the back
// office sent ("ProductSalePrice", else the line's "SalePrice"), no remark, and the price
// rule to be asked of the back office ("QueryType" 2).
QJsonObject freshProduct(const QJsonObject &detailLine);

// The whole-bill discount of a retrieved bill: an amount ("FavAmt" above 0, mode 1) or a
// rate ("DiscountRate", mode 0), and the text for the discount field (6 significant digits).
struct BillDiscount
{
    int mode = 0;
    QString text;
};
BillDiscount billDiscount(const QJsonObject &data);

// ---- reading a retrieval reply before anything of the cart changes ----

// More lines than a cart of this window can hold: such a parked bill is refused whole
// rather than freezing the counter line by line.
constexpr int MaxDetailLines = ReplyNumber::MaxBillLines;

// A retrieval reply ("querySaleHangUpDetail"), or the counter's own copy of the parked
// bill in the same form, checked as a whole.
struct Detail
{
    enum Outcome {
        Usable,
        Failed,        // not the text "true", or no bill in "Data": "取单失败"
        Unreadable,    // a figure of the bill or of a line does not read: "单据数据异常"
        TooLarge,      // more than MaxDetailLines lines: "单据数据异常"
    };
    Outcome outcome = Failed;
    QString notice;                 // for the cashier, empty when usable
    QString problem;                // what was wrong, for the log
    QVector<QJsonObject> lines;     // "SaleDetails", every figure a JSON number
    BillDiscount discount;
    double points = 0.0;            // "TotalPoints"
    QString clientId;
    bool usable() const { return outcome == Usable; }
};
// Usable only when "IsSuccess" is the text "true", "Data" is an object whose "SaleDetails"
// is an array of 1 to MaxDetailLines lines, each line names its product and every figure
// the cart is built from reads: "SaleCount" and "SalePrice" (required, not negative) and,
// when present, the line's rates, prices and amounts; "FavAmt", "DiscountRate" and
// "TotalPoints" of the bill when present. Nothing is asked of the back office here.
Detail readDetail(const QJsonObject &reply);

// The flags the cart asks again for each retrieved line.
struct LineFlags
{
    bool canPoint = false;
    bool allowDiscount = false;
    bool noCodeLine = false;   // a line of the store's no-code product (see cartLine)
};
// The cart line records of a usable detail, in order, each made by cartLine with the flags
// given for its detail line: what the window writes into the cart in one pass.
QVector<QJsonObject> cartLines(const Detail &detail, const std::function<LineFlags(const QJsonObject &)> &flags);

// The counter's copy of a bill it parks, in the form of a retrieval reply's "Data", from the
// bill posted to the back office (HungBillRecord): its "ProductList" lines under
// "SaleDetails" with the figures the cart is rebuilt from ("DiscountPrice" as
// "AfterDicountPrice", "UnitName1" as "UnitName"), and the bill's discount, member and
// points. The window may add to each line what only the cart knows (units, stock,
// promotion keys).
QJsonObject detailOfPosted(const QJsonObject &hungBill);

// Notices of a refused retrieval.
QString failedNotice();       // "取单失败"
QString unreadableNotice();   // "单据数据异常"

} // namespace HangUpRules
