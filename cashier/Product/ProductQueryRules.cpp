#include "Product/ProductQueryRules.h"

#include "Common.h"
#include "Product/NumberText.h"
#include "ReplyNumber.h"

#include <cmath>

namespace ProductQueryRules {

int pageCount(int count, int rowsPerPage)
{
    if (count < 1 || rowsPerPage < 1)
        return 0;
    return count / rowsPerPage + (count % rowsPerPage ? 1 : 0);
}

int rowNumber(int page, int rowsPerPage, int index)
{
    return (page - 1) * rowsPerPage + index + 1;
}

QString listStockText(double stock, bool enabled, int countPlace)
{
    if (enabled)
        return Common::formatNumberByDigit(stock, countPlace);
    return trimNumberText(Common::formatNumberByDigit(stock, 2));
}

QString unitStockText(double stock, int ratio, const QString &mainUnitName, const QString &unitName)
{
    if (ratio <= 1)
        return trimNumberText(Common::formatNumberByDigit(stock, 2));
    // Boxes and the rest both carry the stock's sign: -25 at 12 a box is -2 boxes and -1.
    const double whole = std::trunc(stock);
    const double fraction = stock - whole;
    const long long wholeUnits = static_cast<long long>(whole);
    const long long boxes = wholeUnits / ratio;
    const double rest = static_cast<double>(wholeUnits % ratio) + fraction;
    if (rest == 0.0)
        return QString::number(boxes) + unitName;
    const QString restText = QString::number(rest, 'g', 6) + mainUnitName;
    if (boxes == 0)
        return restText;
    return QString::number(boxes) + unitName + restText;
}

QString unreadableNotice()
{
    return QStringLiteral("商品数据异常");
}

QString readListedProduct(QJsonObject *product)
{
    return ReplyNumber::readFigures(*product,
                                    {{"CurStoreCount", true, ReplyNumber::AnySign},
                                     {"ProductSalePrice", true, ReplyNumber::NotNegative},
                                     {"UnitRatio", false, ReplyNumber::NotNegative}},
                                    product);
}

int listedCount(const QJsonValue &count)
{
    const std::optional<double> value = ReplyNumber::read(count, ReplyNumber::NotNegative);
    if (!value || *value != std::floor(*value))
        return 0;
    return static_cast<int>(*value);
}

} // namespace ProductQueryRules
