#include "ReplyNumber.h"

#include <cmath>

namespace ReplyNumber {

std::optional<double> read(const QJsonValue &value, Sign sign)
{
    double number = 0.0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        number = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number) || std::fabs(number) >= Bound)
        return std::nullopt;
    if (sign == NotNegative && number < 0.0)
        return std::nullopt;
    // -0 prints as "-0.00" on a receipt.
    return number == 0.0 ? 0.0 : number;
}

std::optional<double> field(const QJsonObject &object, const QString &key, Sign sign)
{
    return read(object.value(key), sign);
}

std::optional<double> optionalField(const QJsonObject &object, const QString &key, double fallback, Sign sign)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return read(value, sign);
}

QString readFigures(const QJsonObject &from, std::initializer_list<Figure> figures, QJsonObject *to, Missing missing)
{
    for (const Figure &figure : figures) {
        const QString key = QLatin1String(figure.key);
        if (missing == LeaveMissing && !figure.required && !from.contains(key))
            continue;
        const std::optional<double> value =
            figure.required ? field(from, key, figure.sign) : optionalField(from, key, figure.fallback, figure.sign);
        if (!value)
            return key;
        to->insert(key, *value);
    }
    return QString();
}

} // namespace ReplyNumber
