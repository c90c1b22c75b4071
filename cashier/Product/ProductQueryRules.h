#pragma once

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

} // namespace ProductQueryRules
