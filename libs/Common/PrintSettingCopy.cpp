#include "PrintSettingCopy.h"

#include "AppProperty.h"
#include "StringUtil.h"

#include <QDir>
#include <QSettings>

QString PrintSettingCopy::filePath()
{
    return AppProperty::HomeDir.isEmpty() ? QString()
                                          : QDir(AppProperty::HomeDir).filePath(QStringLiteral("printset.ini"));
}

QString PrintSettingCopy::key(const QString &contactId, const QString &userId)
{
    return QStringLiteral("PrintSet/") + contactId + QLatin1Char('_') + userId;
}

void PrintSettingCopy::keep(const QString &contactId, const QString &userId, const QJsonObject &setting)
{
    const QString file = filePath();
    if (file.isEmpty())
        return;
    QSettings copy(file, QSettings::IniFormat);
    copy.setValue(key(contactId, userId), StringUtil::QJsonToQString(setting));
}

QJsonObject PrintSettingCopy::kept(const QString &contactId, const QString &userId)
{
    const QString file = filePath();
    if (file.isEmpty())
        return QJsonObject();
    QSettings copy(file, QSettings::IniFormat);
    return StringUtil::QStringToQJson(copy.value(key(contactId, userId)).toString());
}
