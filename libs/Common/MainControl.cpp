#include "MainControl.h"

#include "StringUtil.h"

#include <QDebug>
#include <QJsonObject>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace {
// Requests hold the lock for reading while they are in the channel; replacing or clearing
// the channel takes it for writing and so waits until no request is inside the old one.
// After setChannel returns, the old channel (and whatever it points at) can go.
// A channel may itself ask the broker: a thread already inside holds the lock once.
std::shared_mutex channelLock;
thread_local int readDepth = 0;

class ChannelReader
{
public:
    ChannelReader()
    {
        if (readDepth++ == 0)
            channelLock.lock_shared();
    }
    ~ChannelReader()
    {
        if (--readDepth == 0)
            channelLock.unlock_shared();
    }
    ChannelReader(const ChannelReader &) = delete;
    ChannelReader &operator=(const ChannelReader &) = delete;
};
MainControl::Channel channel;
std::function<bool()> reachable;
std::function<QString()> unreachableWhy;
std::function<QString()> channelFault;
std::function<void()> closeHook;
std::atomic<bool> far{false};
std::function<void(const QString &)> loginOwed;

QString failure(const QString &message)
{
    QJsonObject reply;
    reply.insert(QStringLiteral("IsSuccess"), QStringLiteral("false"));
    reply.insert(QStringLiteral("Message"), message);
    return StringUtil::QJsonToQString(reply);
}
} // namespace

MainControl::MainControl(QObject *parent) : QObject(parent) {}

QString MainControl::Post(const QString &service, const QString &method, const QString &jsonParams,
                          const QString &route)
{
    ChannelReader lock;
    if (!channel) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "no back-office channel for" << route;
        return failure(QStringLiteral("未连接后台服务"));
    }
    return channel(service, method, jsonParams, route);
}

void MainControl::initTask()
{
    ++m_initTaskCount;
}

void MainControl::CloseLua()
{
    std::function<void()> hook;
    {
        ChannelReader lock;
        hook = closeHook;
    }
    if (hook)
        hook();
}

void MainControl::setChannel(Channel newChannel, std::function<bool()> isReachable,
                             std::function<QString()> whyUnreachable, std::function<QString()> settingsFault)
{
    std::unique_lock<std::shared_mutex> lock(channelLock);
    channel = std::move(newChannel);
    far = false;
    loginOwed = nullptr;
    reachable = std::move(isReachable);
    unreachableWhy = std::move(whyUnreachable);
    channelFault = std::move(settingsFault);
}

QString MainControl::channelSettingsFault()
{
    ChannelReader lock;
    return channel && channelFault ? channelFault() : QString();
}

QString MainControl::unreachableMessage(const QString &otherwise)
{
    ChannelReader lock;
    const QString why = channel && unreachableWhy ? unreachableWhy() : QString();
    return why.isEmpty() ? otherwise : why;
}

bool MainControl::channelReachable()
{
    ChannelReader lock;
    if (!channel)
        return false;
    return reachable ? reachable() : true;
}

void MainControl::setCloseHook(std::function<void()> hook)
{
    std::unique_lock<std::shared_mutex> lock(channelLock);
    closeHook = std::move(hook);
}

void MainControl::setChannelFar(bool isFar)
{
    far = isFar;
}

bool MainControl::channelIsFar()
{
    return far;
}

void MainControl::setLoginOwed(std::function<void(const QString &params)> owe)
{
    std::unique_lock<std::shared_mutex> lock(channelLock);
    loginOwed = std::move(owe);
}

void MainControl::oweLogin(const QString &params)
{
    ChannelReader lock;
    if (channel && loginOwed)
        loginOwed(params);
}
