#pragma once

#include "BaseLogic.h"

// Member notices and the stock refresh: fire and forget.
class CommonSendMsgLogic : public BaseLogic
{
    Q_OBJECT
public:
    explicit CommonSendMsgLogic(QObject *parent = nullptr);
    void sendMsg(const QString &action, const QJsonObject &data);

signals:
    void sendResult(QJsonObject reply);
};
