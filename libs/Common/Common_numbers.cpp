// Number texts. Every amount on screen is read back with QString::toDouble, so the money
// rounding of the whole program happens here: half away from zero, at the cent.
#include "AppProperty.h"
#include "Common.h"

#include <QtMath>
#include <cmath>

namespace {

// Rounds half away from zero at the given decimals. The nudge absorbs binary noise such
// as 1.005 being stored as 1.00499999...; amounts stay far below the range where it
// could move a real value.
double roundHalfAway(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    const double nudge = 1e-7 * (scaled >= 0 ? 1 : -1);
    double rounded = std::round(scaled + nudge) / scale;
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.00"
    return rounded;
}

} // namespace

QString Common::formatNumber(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    return QString::number(roundHalfAway(value, 2), 'f', 2);
}

QString Common::formatNumberByDigit(double value, int digits)
{
    if (!std::isfinite(value))
        value = 0.0;
    digits = qBound(0, digits, 10);
    return QString::number(roundHalfAway(value, digits), 'f', digits);
}

QString Common::complexRound(const QString &numberText)
{
    QString text = numberText.trimmed();
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text.isEmpty() || text == QLatin1String("-"))
        return QStringLiteral("0");
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

QString Common::UnitMod(double stock, double ratio, const QString &unitName, const QString &mainUnitName)
{
    // Split a stock counted in the main unit over the larger unit (ratio main units each)
    // and what is left: 30 pieces at 12 a box -> "2箱6个".
    if (ratio <= 1.0 || unitName.isEmpty() || unitName == mainUnitName)
        return complexRound(formatNumberByDigit(stock, 2)) + mainUnitName;
    const bool negative = stock < 0;
    const double magnitude = std::fabs(stock);
    const double whole = std::floor(magnitude / ratio + 1e-9);
    const double rest = roundHalfAway(magnitude - whole * ratio, 2);
    QString text = negative ? QStringLiteral("-") : QString();
    if (whole > 0)
        text += complexRound(formatNumberByDigit(whole, 0)) + unitName;
    if (rest > 0 || whole == 0)
        text += complexRound(formatNumberByDigit(rest, 2)) + mainUnitName;
    return text;
}

QString Common::payTypeDigits(bool cash, bool bank, bool valueCard, bool alipay, bool weChat)
{
    QString digits;
    if (valueCard)
        digits += QLatin1Char('3');
    if (cash)
        digits += QLatin1Char('1');
    if (bank)
        digits += QLatin1Char('2');
    if (alipay)
        digits += QLatin1Char('4');
    if (weChat)
        digits += QLatin1Char('5');
    return digits;
}
