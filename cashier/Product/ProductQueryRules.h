#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The product query window's arithmetic, reachable without a window.
namespace ProductQueryRules {

// Pages for a total of matching goods: whole pages, one more for a remainder; a count
// below 1 gives 0.
int pageCount(int count, int rowsPerPage);

// The running number of the index-th product (from 0) of a page (from 1).
int rowNumber(int page, int rowsPerPage, int index);

// The stock column of a listed product: an enabled one with the store's quantity decimals,
// a disabled one with at most two decimals and no trailing zeros.
QString listStockText(double stock, bool enabled, int countPlace);

// The stock in main units shown in the unit the cashier chose: whole boxes and the rest in
// the main unit ("2箱6个", "2箱", "5个", "-2箱-1个"), or the main units alone for a ratio of 1
// or less.
QString unitStockText(double stock, int ratio, const QString &mainUnitName, const QString &unitName);

// A page longer than this is no page of this window: it is refused whole.
constexpr int MaxListRows = 2000;

// The cashier's notice when a product's figures cannot be shown.
QString unreadableNotice();

// One listed product in place: "CurStoreCount" (any sign), "ProductSalePrice" (not
// negative, a number text or a number) and "UnitRatio" (not negative; missing reads 0) are
// read (ReplyNumber) and written back as JSON numbers. The key of the first unreadable
// figure, empty when the product may be shown.
QString readListedProduct(QJsonObject *product);

// The total of matching goods from the list's closing element: a whole number, as a
// number or a number text; 0 when it is anything else.
int listedCount(const QJsonValue &count);

} // namespace ProductQueryRules
