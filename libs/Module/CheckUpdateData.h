#pragma once

#include "BaseLogic.h"

class CheckUpdateData : public BaseLogic
{
    Q_OBJECT
public:
    explicit CheckUpdateData(QObject *parent = nullptr);
    void getCheckUpdateData(const QString &sobId, const QString &lastDownloadTime, const QString &userId);

signals:
    // {"IsSuccess": bool, "Message"}: false = nothing new; true + "4" = reset on the back office.
    void checkUpdateDataResult(QJsonObject reply);
};
