#include "Sale/EditLineRules.h"

#include "Common.h"
#include "Sale/CartLine.h"

#include <QLocale>
#include <cmath>

namespace EditLine {

QVector<Write> recalc(Field focus, double p, double d, double a, double q, bool relateReturn, double originalPrice)
{
    QVector<Write> writes;
    double e = a;
    if (focus == AfterPrice) {
        if (relateReturn && originalPrice < a) {
            writes.append({AfterPrice, Common::formatNumber(originalPrice)});
            return writes;
        }
        if (p != 0.0)
            writes.append({Discount, Common::formatNumber(a / p * 100.0)});
    } else if (focus == Discount && p != 0.0) {
        e = p * d / 100.0;
    }
    // The amount is the price the line shows times its quantity, as the cart has it.
    const QString amount = CartLine::amount(e, q);
    if (focus != AfterPrice) {
        if (relateReturn && originalPrice < e) {
            writes.append({AfterPrice, Common::formatNumber(originalPrice)});
            if (p != 0.0)
                writes.append({Discount, Common::formatNumber(originalPrice / p * 100.0)});
            return writes;
        }
        writes.append({AfterPrice, Common::formatNumber(e)});
    }
    writes.append({Total, amount});
    return writes;
}

QString capped(const QString &text, int decimals)
{
    if (text.toDouble() < 1000000.0)
        return text;
    return QStringLiteral("999999.") + QString(qMax(0, decimals), QLatin1Char('9'));
}

Access access(bool pricePermission, const QJsonValue &allowDiscount, int defaultSelect)
{
    Access result;
    result.pricesEditable = pricePermission && !(allowDiscount.isBool() && !allowDiscount.toBool());
    // The editor opens on the field asked for even when it is read-only: moving the cashier
    // elsewhere would let digits meant for the discount land in the quantity.
    if (defaultSelect == 1)
        result.focus = Count;
    else if (defaultSelect == 2)
        result.focus = Discount;
    else
        result.focus = AfterPrice;
    return result;
}

Problem problem(int billType, const QString &countText, const QString &salePriceText, const QString &discountText,
                const QString &afterPriceText, double noReturnCount)
{
    if (countText.isEmpty())
        return {QStringLiteral("数量不能为空"), Count};
    if (billType != 2) {
        if (discountText.isEmpty())
            return {QStringLiteral("折扣不能为空"), Discount};
        if (afterPriceText.isEmpty())
            return {QStringLiteral("折后单价不能为空"), AfterPrice};
        return {};
    }
    if (salePriceText.isEmpty())
        return {QStringLiteral("单价不能为空"), SalePrice};
    if (afterPriceText.isEmpty())
        return {QStringLiteral("金额不能为空"), AfterPrice};
    const double q = countText.toDouble();
    if (q <= 0.0)
        return {QStringLiteral("数量必须大于0"), Count};
    if (noReturnCount != -1.0 && q > noReturnCount)
        return {QStringLiteral("退货数量大于未退货数量"), Count};
    return {};
}

QString wholeSecondUnit(bool isSecondUnit, double q)
{
    if (!isSecondUnit || q == std::trunc(q))
        return QString();
    return QString::number(std::trunc(q), 'g', QLocale::FloatingPointShortest);
}

StockCheck checkStock(int billType, double unitCount, double oldCount, double newCount, double unitRatio,
                      bool isSecondUnit, double storeCount, bool noCodeLine, int allowNegativeInventory,
                      int countPlace)
{
    StockCheck result;
    const double after = unitCount + (newCount - oldCount) * unitRatio;
    if (billType != 1 || noCodeLine || allowNegativeInventory != 0 || after <= storeCount)
        return result;
    result.refused = true;
    // What the stock leaves for this line once the product's other lines are served; the
    // field then offers a quantity the next confirmation accepts.
    const double others = unitCount - oldCount * unitRatio;
    const double room = qMax(0.0, storeCount - others);
    if (isSecondUnit && unitRatio > 0.0)
        result.most = Common::complexRound(Common::formatNumberByDigit(std::floor(room / unitRatio + 1e-9), countPlace));
    else
        result.most = Common::formatNumberByDigit(room, countPlace);
    return result;
}

} // namespace EditLine
