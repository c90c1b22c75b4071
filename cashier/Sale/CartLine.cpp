#include "CartLine.h"

#include "MoneyRules/CartMath.h"
#include "Common.h"

#include <QLocale>

namespace CartLine {

namespace {

namespace C = CartModelColumns;

QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double num(const QJsonObject &line, const char *key)
{
    return line.value(QLatin1String(key)).toDouble();
}

QString text(const QJsonObject &line, const char *key)
{
    return line.value(QLatin1String(key)).toString();
}

int integer(const QJsonObject &line, const char *key)
{
    return line.value(QLatin1String(key)).toInt();
}

bool flag(const QJsonObject &line, const char *key)
{
    return line.value(QLatin1String(key)).toBool(false);
}

} // namespace

Written cells(const QJsonObject &input, int row, const QString &clientId, double memberRate, int countPlace)
{
    QJsonObject line = input;
    Written out;
    QVector<QString> &c = out.cells;
    c.resize(CartMath::Col::ColumnCount);

    c[C::MainUnitName] = text(line, "MainUnitName");
    c[C::UnitName] = text(line, "UnitName");
    c[C::UnitRatio] = shortest(num(line, "UnitRatio"));
    c[C::RowNumber] = QString::number(row + 1);
    c[C::BarCode] = text(line, "BarCode");
    c[C::ProductName] = text(line, "ProductName");
    c[C::Unit] = text(line, "UnitName");
    c[C::Count] = Common::formatNumberByDigit(num(line, "Count"), countPlace);
    c[C::Price] = Common::formatNumber(num(line, "ProductSalePrice"));

    double discount = 100.0;
    QString remark;
    if (flag(line, "isBindCoupon")) {
        // The activity's price, rate and remark wait here until the coupon is applied.
        c[C::HidePrice] = Common::formatNumber(num(line, "ProductSalePrice"));
        c[C::HideDiscountRate] = Common::formatNumber(num(line, "DiscountRate"));
        c[C::HideRemark] = text(line, "ProductRemark");
        if (flag(line, "FromParkedBill")) {
            // A parked line comes back as it was shown: its own rate, price and remark. What
            // waits for the coupon is the activity's, as the scan had put it there.
            c[C::HideDiscountRate] = Common::formatNumber(num(line, "ActivityDiscountRate"));
            c[C::HideRemark] = integer(line, "FavType") == 3 ? QStringLiteral("【限时折扣】") : QString();
            discount = num(line, "DiscountRate");
            remark = text(line, "ProductRemark");
        } else if (!clientId.isEmpty()) {
            if (integer(line, "isHaveClientPrice") == 1) {
                line.insert(QStringLiteral("AfterDicountPrice"), line.value(QStringLiteral("ClientPrice")));
                remark = QStringLiteral("【会员价】");
                const double price = num(line, "ProductSalePrice");
                discount = price == 0.0
                               ? 100.0
                               : Common::formatNumber(num(line, "ClientPrice") / price * 100.0).toDouble();
            } else if (memberRate != 100.0 && flag(line, "IsAllowDiscount")) {
                remark = QStringLiteral("【会员折扣】");
                discount = memberRate;
            }
        }
    } else {
        discount = num(line, "DiscountRate");
        remark = text(line, "ProductRemark");
    }

    c[C::Discount] = Common::formatNumberByDigit(discount, 2);
    const QJsonValue after = line.value(QStringLiteral("AfterDicountPrice"));
    if (!after.isUndefined() && !after.isNull())
        c[C::AfterDiscountPrice] = Common::formatNumber(after.toDouble());
    else
        c[C::AfterDiscountPrice] = Common::formatNumber(num(line, "ProductSalePrice") * discount / 100.0);
    out.afterPrice = c[C::AfterDiscountPrice].toDouble();
    c[C::Subtotal] = amount(out.afterPrice, num(line, "Count"));
    c[C::Remark] = remark;

    c[C::ProductId] = text(line, "ProductId");
    c[C::UnitId] = text(line, "UnitId");
    c[C::CanPoint] = flag(line, "CanPoint") ? QStringLiteral("1") : QStringLiteral("0");
    c[C::CurStoreCount] = shortest(num(line, "CurStoreCount"));
    c[C::IsAllowDiscount] = flag(line, "IsAllowDiscount") ? QStringLiteral("1") : QStringLiteral("0");
    c[C::InitDiscount] = Common::formatNumberByDigit(num(line, "DiscountRate"), 2);
    c[C::ActivityGroup] = text(line, "ActivityGroup");
    c[C::ActivityId] = integer(line, "ProductType") == 2 ? text(line, "ActivityId") : QString();
    c[C::ActivityPriceType] = QString::number(integer(line, "ActivityPriceType"));
    c[C::FullAmt] = Common::formatNumber(num(line, "FullAmt"));
    c[C::DisAmt] = Common::formatNumber(num(line, "DisAmt"));
    c[C::FavType] = shortest(num(line, "FavType"));
    c[C::ActivityDiscountRate] = Common::formatNumberByDigit(num(line, "ActivityDiscountRate"), 2);
    c[C::ClientPrice] = Common::formatNumber(num(line, "ClientPrice"));
    c[C::CouponId] = text(line, "CouponId");
    c[C::RelateActivityId] = integer(line, "FavType") == 4 ? QString() : text(line, "ActivityId");
    c[C::FcrIsDouble] = QString::number(integer(line, "IsDouble"));
    c[C::IsHaveClientPrice] = QString::number(integer(line, "isHaveClientPrice"));
    c[C::ActivityIsEffect] = QString::number(integer(line, "ActivityIsEffect"));
    c[C::IsMeetActivity] = QString::number(integer(line, "isMeetActivity"));
    return out;
}

QString problem(const QString &countText, const QString &discountText, const QString &afterPriceText)
{
    if (countText.isEmpty())
        return QStringLiteral("数量不能为空");
    if (discountText.isEmpty())
        return QStringLiteral("折扣不能为空");
    if (afterPriceText.isEmpty())
        return QStringLiteral("折后单价不能为空");
    const double count = countText.toDouble();
    if (!(count > 0.0) || count > 1000000000.0)
        return QStringLiteral("数量必须大于0小于10亿");
    return QString();
}

QString amount(double afterPrice, double count)
{
    return Common::formatNumber(Common::formatNumber(afterPrice).toDouble() * count);
}

Recalculated recalculate(int column, double q, double p, double a, double d)
{
    Recalculated r;
    if (column == 7 && p != 0.0) {
        r.discountChanged = true;
        r.discount = Common::formatNumber(a / p * 100.0);
    } else if (column == 6) {
        a = d * p / 100.0;
        r.afterPriceChanged = true;
        r.afterPrice = Common::formatNumber(a);
    }
    r.amount = amount(a, q);
    return r;
}

QString markedRemark(const QString &remark, double listPrice, double afterPrice, double discount,
                     double memberRate)
{
    const QString mark = QStringLiteral("【有改动】");
    if (discount == 0.0)
        return remark;
    if (listPrice == afterPrice) {
        QString cleaned = remark;
        cleaned.remove(mark);
        return cleaned;
    }
    if (remark.contains(mark) || remark.contains(QStringLiteral("【赠品】")))
        return remark;
    if (memberRate > 0.0 && discount == memberRate)
        return remark;
    return remark + mark;
}

} // namespace CartLine
