#include "StringUtil.h"

#include "CachedDropShadow.h"

#include <QColor>

QString StringUtil::QJsonToQString(const QJsonObject &obj)
{
    return wire::textOf(obj);
}

QJsonObject StringUtil::QStringToQJson(const QString &text)
{
    return wire::objectOf(text.toUtf8());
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
