#include "NumberText.h"

#include <cmath>

QString trimNumberText(const QString &text)
{
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return QStringLiteral("0");
    const QString decimals = text.mid(point + 1);
    const QString whole = text.left(point);
    if (decimals.size() == 1)
        return decimals == QLatin1String("0") ? whole : text;
    if (decimals.size() == 2) {
        if (decimals == QLatin1String("00"))
            return whole;
        if (decimals.at(0) != QLatin1Char('0') && decimals.at(1) == QLatin1Char('0'))
            return text.left(text.size() - 1);
        return text;
    }
    const double rounded = std::floor(value * 100.0 + 0.5) / 100.0;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'g', 6);
}
