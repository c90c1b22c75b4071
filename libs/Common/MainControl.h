#pragma once

#include "WireRequests.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Where the broker's requests go, and what it knows of the office behind: the office inside
// the till, the link to a server (with the till's catalogue copy), or a test's office.
class BrokerChannel
{
public:
    virtual ~BrokerChannel() = default;
    // The reply text of one request; called from any thread, at the same time.
    virtual QString post(const QString &service, const QString &method, const QString &jsonParams,
                         const QString &route) = 0;
    // Whether the office is reachable now.
    virtual bool reachable() { return true; }
    // What keeps the office out of reach beyond a network that is down; empty when nothing does.
    virtual QString why() { return QString(); }
    // What is wrong with the channel's own settings (an address that is no address): no
    // network mends that. Empty when nothing is.
    virtual QString fault() { return QString(); }
    // A login the till let in by itself while the office was away, owed to the office (a far
    // office's link sends it once the office answers; the office inside the till needs none).
    virtual void oweLogin(const QString &jsonParams) { Q_UNUSED(jsonParams) }
    // A server over the network, not the office inside the till.
    virtual bool far() const { return false; }
    // The account set's data let go (a logout, the clearing of local data): what the channel
    // holds of it too.
    virtual void close() {}
};

// The request broker. Every business request is one synchronous call
// Post(service, method, jsonParams, route) answered with the reply text.
//
// The broker itself only hands the four texts to the back-office channel chosen at start
// (the embedded back office in the program, a scripted one in tests). Post may be called
// from the GUI thread and worker threads at the same time; the channel must be safe for
// that (the broker's own lock only keeps the channel from being swapped under a request).
class MainControl : public QObject
{
    Q_OBJECT
public:
    using Channel = std::function<QString(const QString &service, const QString &method,
                                          const QString &jsonParams, const QString &route)>;

    explicit MainControl(QObject *parent = nullptr);

    QString Post(const QString &service, const QString &method, const QString &jsonParams,
                 const QString &route);
    // One of the program's requests, named as the wire spells it.
    QString Post(const wire::KnownRequest &request, const QString &jsonParams);
    void initTask();
    void CloseLua();

    // Chooses where requests go, in one call: the channel says all the broker needs of its
    // office. Set before the first request; a broker without a channel answers every request
    // with a failure envelope. Returns only once no request is inside the channel it
    // replaces, so the old channel's back office may go right after.
    static void install(std::shared_ptr<BrokerChannel> channel);
    // The same for a channel of functions (the office inside the till, the tests' offices): a
    // near office that owes no logins and holds nothing to let go of. whyUnreachable, when
    // given, names what keeps it out of reach beyond a network that is down (its books could
    // not be opened); settingsFault what is wrong with the installation's own settings of it.
    static void setChannel(Channel channel, std::function<bool()> reachable = {},
                           std::function<QString()> whyUnreachable = {},
                           std::function<QString()> settingsFault = {});
    static bool channelReachable();
    // Whether the channel's office is far (a server over the network, not the office inside
    // the till): what need not hold up a window is then asked off the window's thread.
    static bool channelIsFar();
    // A login the till let in by itself while its office could not be reached (its offline
    // login): handed to the channel, to send once the office answers.
    static void oweLogin(const QString &params);
    // What is wrong with the channel's settings; empty when nothing is.
    static QString channelSettingsFault();
    // What the counter says where the back office cannot be reached: the channel's own
    // reason when it has one, else `otherwise` (the network's message of that place).
    static QString unreachableMessage(const QString &otherwise);

    int initTaskCount() const { return m_initTaskCount; }

private:
    int m_initTaskCount = 0;
};
