#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>

// One cart line as texts: what the insert writes into the 37 cells, and what an edit of
// quantity, discount or after-discount price rewrites.
namespace CartLine {

struct Written
{
    QVector<QString> cells;      // all 37 columns
    double afterPrice = 0.0;     // column 7 read back, remembered per barcode
};

// The cells of a new line from its record. row is the model row (column 0 shows row + 1);
// clientId and memberRate: the member on the bill (coupon-bound lines take the member's
// price or rate); countPlace: quantity decimals.
Written cells(const QJsonObject &line, int row, const QString &clientId, double memberRate, int countPlace);

// The first problem of a line's quantity, discount and after-discount price texts, or an
// empty text when the line may be used.
QString problem(const QString &countText, const QString &discountText, const QString &afterPriceText);

// A line's amount (column 8): its after-discount price as the cart shows it (column 7, a
// money text) times its quantity, rounded once. Never through the unrounded price: the same
// line would then cost a cent more or less by whether its rate came before or after its
// quantity, under the same price and quantity on the screen.
QString amount(double afterPrice, double count);

struct Recalculated
{
    bool discountChanged = false;
    QString discount;            // column 6 when discountChanged
    bool afterPriceChanged = false;
    QString afterPrice;          // column 7 when afterPriceChanged
    QString amount;              // column 8
};

// After the cashier changed column (4 quantity, 6 discount, 7 after-discount price) of a
// line reading quantity q, list price p, after-discount price a and discount d.
Recalculated recalculate(int column, double q, double p, double a, double d);

// The remark after an edit: "【有改动】" goes when the price is back at the list price,
// and is added when it differs (not on gifts, and not when the discount is the member's
// own rate). Returns the remark unchanged when nothing applies.
QString markedRemark(const QString &remark, double listPrice, double afterPrice, double discount,
                     double memberRate);

} // namespace CartLine
