#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include "Sale/TableModelFactory.h"

class QAbstractItemModel;

// Arithmetic over the cart that needs no window: quantity sums in main units, the stock
// decision of a scan, the bill's totals, amount due and points. Cart cells hold texts;
// every figure here is the number those texts read back as (0 when a text is no number).
namespace CartMath {

namespace Col = CartModelColumns;

QString cellText(const QAbstractItemModel &cart, int row, int column);
double cellNumber(const QAbstractItemModel &cart, int row, int column);

// Quantity of each product in main units over the lines that carry a unit ratio above 0
// (a line in a second unit counts its quantity times the ratio).
QMap<QString, double> unitCountInCart(const QAbstractItemModel &cart, int lineCount);
// Quantity of one product in main units over all its lines.
double productCountInCart(const QAbstractItemModel &cart, int lineCount, const QString &productId);

// The line a scanned product joins: same product and same barcode; the last one wins; -1.
// A unit is free only where a gift activity gives it away: a line that costs nothing for
// another reason (a price or rate of nothing given by hand) takes no more units, which then
// open a line of their own at the price a scan gives them. A gift activity's line (favour
// type 4) is joined: the gift engine prices its units again.
int mergeRow(const QAbstractItemModel &cart, int lineCount, const QString &productId, const QString &barCode);

struct StockCheck
{
    double added = 0.0;      // quantity the scan adds: the label's weight, else 1
    double need = 0.0;
    double remaining = 0.0;
    bool shortOfStock() const { return remaining < 0.0; }
};

// Whether the cart may take one more of the product (a scale row: its weight). inCart is
// unitCountInCart, cartQuantity productCountInCart of the product; merging: the product
// joins an existing line.
StockCheck checkStock(const QJsonObject &product, const QMap<QString, double> &inCart, double cartQuantity,
                      bool merging);

struct Totals
{
    double amount = 0.0;     // sum of the line amounts
    double count = 0.0;      // sum of the quantities
};
Totals sumLines(const QAbstractItemModel &cart, int lineCount);

// The amount due after the whole-bill discount. base: the total less the whole-bill full
// reduction; mode 0: input is a rate in percent, 1: an amount; an empty input takes nothing off.
double amountDue(double base, int mode, const QString &input);
// What the bill takes after the full reduction and the whole-bill discount, in whole cents:
// amountDue rounded once: a rate's part taken off is rounded to the cent, half away from
// zero, and comes off base. The amount due on screen and what the lines take of the bill
// both come from this one figure, so they never part by a cent.
qint64 billTakeCents(double base, int mode, const QString &input);
// A figure in whole cents as the window shows money beside the price digits: priceDigits
// decimals, never fewer than the cents (money is never cut below the cent here; whatever
// the till rounds off is the settlement's rounding, which the cashier sees there).
QString centsText(qint64 cents, int priceDigits);

// In amount mode, an input above base (the cashier is warned, the figure stands).
bool discountExceedsTotal(double base, int mode, const QString &input);

// The bill's figures from its lines, the full reduction and the whole-bill discount: what
// the window shows and what the bill and the checkout are made of, as the texts the money
// convention writes (every figure carries the rounding of its text).
struct BillFigures
{
    QString totalText;      // the lines' amounts, money text
    QString countText;      // the lines' quantities, countDigits decimals
    QString amountDueText;  // billTakeCents of the total less the full reduction (centsText)
    double total() const { return totalText.toDouble(); }
    double count() const { return countText.toDouble(); }
    double amountDue() const { return amountDueText.toDouble(); }
};
BillFigures billFigures(const QAbstractItemModel &cart, int lineCount, double fullReduce, int mode,
                        const QString &discountInput, int priceDigits, int countDigits);

// The bill's points as the label shows them ("0" without a positive point rule): the
// point-earning lines' amounts less their full-reduction shares, discounted like the
// bill, divided by the amount per point and cut to whole points. totalAmount is the
// total as the screen shows it.
QString pointsText(const QAbstractItemModel &cart, int lineCount, int mode, const QString &input,
                   double totalAmount, double pointRule);

// The cart line of a typed amount for goods without a barcode.
QJsonObject noCodeRecord(const QString &amountText, double memberRate, const QString &noCodeProductId,
                         bool canPoint, double pointRule);

} // namespace CartMath
