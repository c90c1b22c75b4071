#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class QGraphicsDropShadowEffect;

class StringUtil
{
public:
    // Compact JSON text of the object.
    static QString QJsonToQString(const QJsonObject &obj);
    // The object of a JSON text; anything that is not a JSON object reads as an empty object.
    static QJsonObject QStringToQJson(const QString &text);
    // A new drop shadow (blurred once per size, see CachedDropShadow); the widget it is set
    // on owns it.
    static QGraphicsDropShadowEffect *createQGDSE(int blur, const QString &colour, int offset);
    // "yyyy-MM-dd" (anything after the tenth character is ignored) to a date-time at midnight.
    static QDateTime str2Data(const QString &text);
    // Back-office date-time ("yyyy-MM-ddTHH:mm:ss[.zzz]") or "yyyy-MM-dd HH:mm:ss"; invalid otherwise.
    static QDateTime str2DateTime(const QString &text);
};

// The back office's reply envelope and its readers (ServerReply::isSuccess, reachOf, ...) are
// the wire's: both sides read it the same way.
#include "WireEnvelope.h"
