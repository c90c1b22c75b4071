#pragma once

#include "BaseLogic.h"

class GetLocalHostInfo : public BaseLogic
{
    Q_OBJECT
public:
    explicit GetLocalHostInfo(QObject *parent = nullptr);
    // Fill AppProperty::LocalHostIP, LocalHostIPAddress, localHostOperator, then ipResult().
    void getIpAdress();
    void getUserName();
    // Safe on any thread (the crash hook calls them).
    static QString getMACAdress();
    static QString getSystemName();
    static QString getResolution();

signals:
    void ipResult();
};
