#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A number of a back-office record that may come as a JSON number or as a number text;
// 0 when it is neither.
inline double jsonNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}
