#pragma once

#include <QJsonValue>
#include <QString>
#include <QVector>

// The cart-line editor's arithmetic and checks, reachable without the editor.
namespace EditLine {

enum Field { NoField, SalePrice, Discount, AfterPrice, Count, Total };

struct Write
{
    Field field;
    QString text;
};

// One recalculation as the editor runs it after the text of a field changed. focus: the
// field the cashier is in; price p, discount d (percent), after-discount price a and
// quantity q as the fields read; relateReturn with originalPrice: a return against an
// earlier bill, whose price may never exceed what the goods were sold at. Gives the field
// texts to write, in order (each write starts a recalculation of its own in the editor).
QVector<Write> recalc(Field focus, double p, double d, double a, double q, bool relateReturn, double originalPrice);

// "999999." and decimals nines for a figure of a million or more; otherwise the text as it is.
QString capped(const QString &text, int decimals);

struct Access
{
    bool pricesEditable = true;   // discount and after-discount price take input
    Field focus = AfterPrice;     // the field that opens selected
};
// Prices are edited only with the price permission, and only on goods that may be
// discounted (allowDiscount false; a missing flag counts as allowed). The editor opens on
// the field asked for (2 discount, 1 quantity, other values the after-discount price),
// read-only or not.
Access access(bool pricePermission, const QJsonValue &allowDiscount, int defaultSelect);

struct Problem
{
    QString message;              // empty: the figures may be sent
    Field field = NoField;        // where the focus goes
};
// The checks of a confirmation, in order, for a sale line (billType 1) or a return line
// (2). noReturnCount -1: no limit.
Problem problem(int billType, const QString &countText, const QString &salePriceText, const QString &discountText,
                const QString &afterPriceText, double noReturnCount);

// A second-unit quantity must be whole: the whole part (shortest form) when it is not,
// else an empty text.
QString wholeSecondUnit(bool isSecondUnit, double q);

struct StockCheck
{
    bool refused = false;
    QString most;                 // the quantity the line may hold at most, for the field
};
// Stock of a sale line: the product's quantity over the bill after the edit, in main
// units, must stay within stock unless the store sells below stock or the line is the
// no-code product. unitCount: the product over the bill before the edit, this line's
// oldCount included; unitRatio: main units in one of the line's units (1 for the main unit).
StockCheck checkStock(int billType, double unitCount, double oldCount, double newCount, double unitRatio,
                      bool isSecondUnit, double storeCount, bool noCodeLine, int allowNegativeInventory,
                      int countPlace);

} // namespace EditLine
