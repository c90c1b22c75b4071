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
std::shared_ptr<BrokerChannel> channel;
// The channel's farness, read without the lock by every window's check.
std::atomic<bool> far{false};

class FunctionChannel : public BrokerChannel
{
public:
    FunctionChannel(MainControl::Channel post, std::function<bool()> reachable, std::function<QString()> why,
                    std::function<QString()> fault)
        : m_post(std::move(post)), m_reachable(std::move(reachable)), m_why(std::move(why)), m_fault(std::move(fault))
    {
    }
    QString post(const QString &service, const QString &method, const QString &params, const QString &route) override
    {
        return m_post(service, method, params, route);
    }
    bool reachable() override { return m_reachable ? m_reachable() : true; }
    QString why() override { return m_why ? m_why() : QString(); }
    QString fault() override { return m_fault ? m_fault() : QString(); }

private:
    MainControl::Channel m_post;
    std::function<bool()> m_reachable;
    std::function<QString()> m_why;
    std::function<QString()> m_fault;
};

using wire::failureText;
} // namespace

MainControl::MainControl(QObject *parent) : QObject(parent) {}

QString MainControl::Post(const wire::KnownRequest &request, const QString &jsonParams)
{
    return Post(QLatin1String(request.service), QLatin1String(request.method), jsonParams,
                QLatin1String(request.route));
}

QString MainControl::Post(const QString &service, const QString &method, const QString &jsonParams,
                          const QString &route)
{
    ChannelReader lock;
    if (!channel) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "no back-office channel for" << route;
        return failureText(QStringLiteral("未连接后台服务"));
    }
    return channel->post(service, method, jsonParams, route);
}

void MainControl::initTask()
{
    ++m_initTaskCount;
}

void MainControl::CloseLua()
{
    std::shared_ptr<BrokerChannel> current;
    {
        ChannelReader lock;
        current = channel;
    }
    if (current)
        current->close();
}

void MainControl::install(std::shared_ptr<BrokerChannel> newChannel)
{
    std::unique_lock<std::shared_mutex> lock(channelLock);
    channel = std::move(newChannel);
    far = channel && channel->far();
}

void MainControl::setChannel(Channel newChannel, std::function<bool()> isReachable,
                             std::function<QString()> whyUnreachable, std::function<QString()> settingsFault)
{
    install(newChannel ? std::make_shared<FunctionChannel>(std::move(newChannel), std::move(isReachable),
                                                           std::move(whyUnreachable), std::move(settingsFault))
                       : nullptr);
}

QString MainControl::channelSettingsFault()
{
    ChannelReader lock;
    return channel ? channel->fault() : QString();
}

QString MainControl::unreachableMessage(const QString &otherwise)
{
    ChannelReader lock;
    const QString why = channel ? channel->why() : QString();
    return why.isEmpty() ? otherwise : why;
}

bool MainControl::channelReachable()
{
    ChannelReader lock;
    return channel && channel->reachable();
}

bool MainControl::channelIsFar()
{
    return far;
}

void MainControl::oweLogin(const QString &params)
{
    ChannelReader lock;
    if (channel)
        channel->oweLogin(params);
}
