#include "MoneyRules/CartMath.h"

#include "Common.h"
#include "MoneyRules/CheckoutMath.h"

#include <QAbstractItemModel>
#include <cmath>

namespace CartMath {

QString cellText(const QAbstractItemModel &cart, int row, int column)
{
    return cart.data(cart.index(row, column)).toString();
}

double cellNumber(const QAbstractItemModel &cart, int row, int column)
{
    return cellText(cart, row, column).toDouble();
}

namespace {

// The line's quantity in the product's main unit.
double mainUnitQuantity(const QAbstractItemModel &cart, int row)
{
    const double count = cellNumber(cart, row, Col::Count);
    if (cellText(cart, row, Col::MainUnitName).isEmpty())
        return count;
    return count * cellNumber(cart, row, Col::UnitRatio);
}

int lines(const QAbstractItemModel &cart, int lineCount)
{
    return qBound(0, lineCount, cart.rowCount());
}

} // namespace

QMap<QString, double> unitCountInCart(const QAbstractItemModel &cart, int lineCount)
{
    QMap<QString, double> sums;
    for (int row = 0; row < lines(cart, lineCount); ++row) {
        if (!(cellNumber(cart, row, Col::UnitRatio) > 0.0))
            continue;
        sums[cellText(cart, row, Col::ProductId)] += mainUnitQuantity(cart, row);
    }
    return sums;
}

double productCountInCart(const QAbstractItemModel &cart, int lineCount, const QString &productId)
{
    double sum = 0.0;
    for (int row = 0; row < lines(cart, lineCount); ++row)
        if (cellText(cart, row, Col::ProductId) == productId)
            sum += mainUnitQuantity(cart, row);
    return sum;
}

int mergeRow(const QAbstractItemModel &cart, int lineCount, const QString &productId, const QString &barCode)
{
    int found = -1;
    for (int row = 0; row < lines(cart, lineCount); ++row) {
        if (cellText(cart, row, Col::ProductId) != productId || cellText(cart, row, Col::BarCode) != barCode)
            continue;
        const bool givenAway = cellNumber(cart, row, Col::Price) > 0.0
                               && cellNumber(cart, row, Col::AfterDiscountPrice) == 0.0
                               && cellNumber(cart, row, Col::FavType) != 4.0;
        if (!givenAway)
            found = row;
    }
    return found;
}

StockCheck checkStock(const QJsonObject &product, const QMap<QString, double> &inCart, double cartQuantity,
                      bool merging)
{
    const double ratio = product.value(QStringLiteral("UnitRatio")).toDouble();
    const bool scale = product.value(QStringLiteral("isScaleProduct")).toBool(false);
    const double weight = product.value(QStringLiteral("ProductWeight")).toDouble();
    const double stock = product.value(QStringLiteral("CurStoreCount")).toDouble();
    const double held = inCart.value(product.value(QStringLiteral("ProductId")).toString(), 0.0);

    StockCheck check;
    check.need = ratio > 0.0 ? ratio : 1.0;
    if (scale)
        check.need = weight;
    if (merging)
        check.need += cartQuantity;
    if (ratio == 0.0)
        check.remaining = stock - check.need;
    else if (product.value(QStringLiteral("MainUnitName")).toString().isEmpty())
        check.remaining = stock - 1.0 - held;
    else
        check.remaining = stock - ratio - held;
    check.added = scale ? weight : 1.0;
    return check;
}

Totals sumLines(const QAbstractItemModel &cart, int lineCount)
{
    Totals totals;
    for (int row = 0; row < lines(cart, lineCount); ++row) {
        totals.amount += cellNumber(cart, row, Col::Subtotal);
        totals.count += cellNumber(cart, row, Col::Count);
    }
    return totals;
}

double amountDue(double base, int mode, const QString &input)
{
    if (input.isEmpty())
        return base;
    const double value = input.toDouble();
    if (mode == 0)
        return base * value / 100.0;
    return base - value;
}

qint64 billTakeCents(double base, int mode, const QString &input)
{
    // A rate rounds what it takes off, as the bill books it ("FavAmt"): at a half cent the
    // customer keeps the cent.
    if (mode == 0 && !input.isEmpty())
        return CheckoutMath::moneyCents(base) - CheckoutMath::moneyCents(base * (100.0 - input.toDouble()) / 100.0);
    return CheckoutMath::moneyCents(amountDue(base, mode, input));
}

QString centsText(qint64 cents, int priceDigits)
{
    return QString::number(cents / 100.0, 'f', qMax(2, priceDigits));
}

BillFigures billFigures(const QAbstractItemModel &cart, int lineCount, double fullReduce, int mode,
                        const QString &discountInput, int priceDigits, int countDigits)
{
    const Totals totals = sumLines(cart, lineCount);
    BillFigures figures;
    figures.totalText = Common::formatNumber(totals.amount);
    figures.countText = Common::formatNumberByDigit(totals.count, countDigits);
    const double base = figures.total() - fullReduce;
    figures.amountDueText = centsText(billTakeCents(base, mode, discountInput), priceDigits);
    return figures;
}

bool discountExceedsTotal(double base, int mode, const QString &input)
{
    return mode == 1 && input.toDouble() > base;
}

QString pointsText(const QAbstractItemModel &cart, int lineCount, int mode, const QString &input,
                   double totalAmount, double pointRule)
{
    double pointable = 0.0;
    double share = 0.0;
    for (int row = 0; row < lines(cart, lineCount); ++row) {
        if (cellText(cart, row, Col::CanPoint) != QLatin1String("1"))
            continue;
        pointable += cellNumber(cart, row, Col::Subtotal);
        share += cellNumber(cart, row, Col::FullProporAmt);
    }
    if (share > 0.0)
        pointable -= share;

    double discounted = 0.0;
    if (mode == 0) {
        const double rate = input.isEmpty() ? 100.0 : input.toDouble();
        discounted = pointable * rate / 100.0;
    } else {
        const double off = input.toDouble();
        const double base = share > 0.0 ? totalAmount - share : totalAmount;
        discounted = base > 0.0 ? pointable - pointable * off / base : 0.0;
    }
    if (!(pointRule > 0.0))
        return QStringLiteral("0");
    return Common::formatNumberByDigit(std::floor(discounted / pointRule), 0);
}

QJsonObject noCodeRecord(const QString &amountText, double memberRate, const QString &noCodeProductId,
                         bool canPoint, double pointRule)
{
    QJsonObject record;
    record.insert(QStringLiteral("BarCode"), QString());
    record.insert(QStringLiteral("ProductName"), QStringLiteral("无码收银"));
    record.insert(QStringLiteral("Count"), 1);
    record.insert(QStringLiteral("ProductSalePrice"), amountText.toDouble());
    record.insert(QStringLiteral("ProductRemark"), QString());
    record.insert(QStringLiteral("DiscountRate"), memberRate);
    if (memberRate != 100.0)
        record.insert(QStringLiteral("ProductRemark"), QStringLiteral("【会员折扣】"));
    record.insert(QStringLiteral("ProductId"), noCodeProductId);
    record.insert(QStringLiteral("UnitId"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    record.insert(QStringLiteral("CanPoint"), canPoint);
    record.insert(QStringLiteral("PointRule"), canPoint ? pointRule : 0.0);
    record.insert(QStringLiteral("IsAllowDiscount"), true);
    // A number, so the cart's stock column reads -1: the no-code line has no stock to warn about.
    record.insert(QStringLiteral("CurStoreCount"), -1);
    return record;
}

} // namespace CartMath
