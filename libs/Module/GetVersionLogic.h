#pragma once

#include "BaseLogic.h"

class GetVersionLogic : public BaseLogic
{
    Q_OBJECT
public:
    explicit GetVersionLogic(QObject *parent = nullptr);
    void getVersion();

signals:
    // {"IsSuccess": bool, "Data": {"AppState", "AppDes", "AppVers", "AppUrl"}}
    void checkVersionResult(QJsonObject reply);
};
