#include "GetLocalHostInfo.h"

#include "AppProperty.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QScreen>
#include <QSysInfo>
#include <QThread>

namespace {

bool usable(const QNetworkInterface &iface)
{
    const auto flags = iface.flags();
    return iface.isValid() && flags.testFlag(QNetworkInterface::IsUp)
           && flags.testFlag(QNetworkInterface::IsRunning) && !flags.testFlag(QNetworkInterface::IsLoopBack);
}

} // namespace

GetLocalHostInfo::GetLocalHostInfo(QObject *parent) : BaseLogic(parent) {}

void GetLocalHostInfo::getIpAdress()
{
    AppProperty::LocalHostIP = getLocalIPv4();
    // Without an outside look-up service the address is described by the machine's name.
    AppProperty::LocalHostIPAddress = QHostInfo::localHostName();
    scheduleResult();
}

void GetLocalHostInfo::getUserName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    AppProperty::localHostOperator = user;
    scheduleResult();
}

void GetLocalHostInfo::scheduleResult()
{
    if (m_resultPending)
        return;
    m_resultPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resultPending = false;
            emit ipResult();
        },
        Qt::QueuedConnection);
}

QString GetLocalHostInfo::getLocalIPv4()
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!usable(iface))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
                return ip.toString();
        }
    }
    return QString();
}

QString GetLocalHostInfo::getMACAdress()
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!usable(iface))
            continue;
        const QString mac = iface.hardwareAddress();
        if (!mac.isEmpty() && mac != QLatin1String("00:00:00:00:00:00"))
            return mac;
    }
    return QString();
}

QString GetLocalHostInfo::getSystemName()
{
    return QSysInfo::prettyProductName();
}

QString GetLocalHostInfo::getResolution()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QString();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QString();
    const QSize size = screen->size();
    return QStringLiteral("%1*%2").arg(size.width()).arg(size.height());
}
