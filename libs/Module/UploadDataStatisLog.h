#pragma once

#include "BaseLogic.h"

class UploadDataStatisLog : public BaseLogic
{
    Q_OBJECT
public:
    explicit UploadDataStatisLog(QObject *parent = nullptr);
    // Sends the pending DataStatisticsLog rows.
    void uploadDataStatisLogExc();

signals:
    // {"IsSuccess": bool, "Message": "'id1','id2'"} (the uploaded IDs in SQL list form)
    void uploadDataStatisLogResult(QJsonObject reply);
};
