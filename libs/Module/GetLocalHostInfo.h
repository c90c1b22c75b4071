#pragma once

#include "BaseLogic.h"

class GetLocalHostInfo : public BaseLogic
{
    Q_OBJECT
public:
    explicit GetLocalHostInfo(QObject *parent = nullptr);
    // Fill AppProperty::LocalHostIP, LocalHostIPAddress, localHostOperator, then ipResult().
    // Calls made one after the other are answered by one ipResult().
    void getIpAdress();
    void getUserName();
    // Safe on any thread (the crash hook calls them).
    static QString getMACAdress();
    static QString getSystemName();
    static QString getResolution();
    // First non-loopback IPv4 address of an interface that is up, "" when there is none.
    static QString getLocalIPv4();

signals:
    void ipResult();

private:
    void scheduleResult();
    bool m_resultPending = false;
};
