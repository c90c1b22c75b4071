#pragma once

#include "ReplyNumber.h"

#include <QJsonObject>
#include <QString>

// A figure of a record the program made itself (a payment, a saved bill) that may hold a
// number or a number text; 0 when it is unreadable (see ReplyNumber). A reply's figure whose
// loss would change money goes through ReplyNumber directly and is refused instead.
inline double jsonNumber(const QJsonObject &object, const QString &key)
{
    return ReplyNumber::field(object, key, ReplyNumber::AnySign).value_or(0.0);
}
