#pragma once

#include <QObject>
#include <QString>
#include <functional>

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
    void initTask();
    void CloseLua();

    // Chooses where requests go. Set before the first request; a broker without a channel
    // answers every request with a failure envelope. Returns only once no request is
    // inside the channel it replaces, so the old channel's back office may go right after.
    // whyUnreachable, when given, names what keeps a channel out of reach beyond a network
    // that is down (its books could not be opened): empty text when nothing does.
    // settingsFault, when given, names what is wrong with the installation's own settings of
    // the channel (an address in cashier.ini that is no address): no network mends that.
    static void setChannel(Channel channel, std::function<bool()> reachable = {},
                           std::function<QString()> whyUnreachable = {},
                           std::function<QString()> settingsFault = {});
    static bool channelReachable();
    // Whether the channel's office is far (a server over the network, not the office inside
    // the till): what need not hold up a window is then asked off the window's thread. Set
    // after setChannel, which makes every new channel near.
    static void setChannelFar(bool far);
    static bool channelIsFar();
    // A login the till let in by itself while its office could not be reached (its offline
    // login): the channel is handed its request's parameters, to send once the office answers
    // (a far office's link does; the office inside the till needs none). Set after
    // setChannel, which clears it.
    static void setLoginOwed(std::function<void(const QString &params)> owe);
    static void oweLogin(const QString &params);
    // What is wrong with the channel's settings; empty when nothing is.
    static QString channelSettingsFault();
    // What the counter says where the back office cannot be reached: the channel's own
    // reason when it has one, else `otherwise` (the network's message of that place).
    static QString unreachableMessage(const QString &otherwise);
    // Called by CloseLua so the channel can let go of the account-set data it holds.
    static void setCloseHook(std::function<void()> hook);

    int initTaskCount() const { return m_initTaskCount; }

private:
    int m_initTaskCount = 0;
};
