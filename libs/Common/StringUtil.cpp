#include "StringUtil.h"

#include "CachedDropShadow.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonParseError>

QString StringUtil::QJsonToQString(const QJsonObject &obj)
{
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

QJsonObject StringUtil::QStringToQJson(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QJsonObject();
    return doc.object();
}

QGraphicsDropShadowEffect *StringUtil::createQGDSE(int blur, const QString &colour, int offset)
{
    auto *effect = new CachedDropShadow;
    effect->setBlurRadius(blur);
    effect->setColor(QColor(colour));
    effect->setOffset(0, offset / 2.0);
    return effect;
}

QDateTime StringUtil::str2Data(const QString &text)
{
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QDateTime StringUtil::str2DateTime(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid())
        return dt;
    if (t.contains(QLatin1Char('T'))) {
        // Drop a fraction of a second and any zone suffix: the back office speaks local time.
        QString local = t.left(19);
        dt = QDateTime::fromString(local, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

namespace ServerReply {

bool isSuccess(const QJsonObject &reply)
{
    const QJsonValue v = reply.value(QStringLiteral("IsSuccess"));
    return v.isString() && v.toString() == QLatin1String("true");
}

bool isBoolSuccess(const QJsonObject &reply)
{
    const QJsonValue v = reply.value(QStringLiteral("IsSuccess"));
    return v.isBool() && v.toBool();
}

bool isTextOrBoolSuccess(const QJsonObject &reply)
{
    return isSuccess(reply) || isBoolSuccess(reply);
}

bool isNotFalse(const QJsonObject &reply)
{
    const QJsonValue v = reply.value(QStringLiteral("IsSuccess"));
    return !(v.isString() && v.toString() == QLatin1String("false"));
}

Reach reachOf(const QString &replyText, bool reachable, bool (*success)(const QJsonObject &))
{
    if (!reachable)
        return Reach::NotReached;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(replyText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Reach::NotReached;
    const QJsonObject reply = doc.object();
    if (success(reply))
        return Reach::Reached;
    const QJsonValue flag = reply.value(QStringLiteral("IsSuccess"));
    const bool saysFalse = (flag.isString() && flag.toString() == QLatin1String("false"))
        || (flag.isBool() && !flag.toBool());
    const QJsonValue message = reply.value(QStringLiteral("Message"));
    if (saysFalse && message.isString() && !message.toString().trimmed().isEmpty())
        return Reach::Refused;
    return Reach::NotReached;
}

} // namespace ServerReply
