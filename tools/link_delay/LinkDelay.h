#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

// A TCP relay on loopback that puts a round-trip time, loss, or a stall between tills and a
// back-office server: every chunk waits half the round trip in each direction, in order.
//
// Loss is what TCP makes of a dropped packet: a chunk "lost" arrives one retransmission
// time-out later, and each further loss in a row doubles that wait (TCP's back-off); the
// chunks behind it wait for it. A stall is a link that drops everything, as a switch or a
// firewall that stops passing packets does: every byte either way is held, the connections
// stay open (TCP keeps retransmitting), and new connections get no answer to their first
// packet (their connect times out); when the link clears, what was held goes through and
// the waiting connections are taken.
//
// All of it can be changed while the relay runs: by the setters (from any thread), by a
// control port that takes one command a line ("stall", "flow", "rtt MS", "loss SHARE", each
// answered "ok ..."), and, in the program link_delay, by SIGUSR1 (stall) and SIGUSR2 (flow).
//
// Lives on the thread it was created on (or moved to, before listen): a benchmark that blocks
// its own thread on requests runs it on a thread of its own.
class LinkDelay : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QHostAddress target = QHostAddress::LocalHost;
        quint16 targetPort = 0;
        int rttMsecs = 0;
        double loss = 0;             // 0..1, per chunk and direction
        int retransmitMsecs = 200;   // what a lost chunk costs (TCP's minimum time-out)
        bool stalled = false;
        // The office behind the relay is gone while the relay keeps the tills' connections (a
        // balancer, a VPN gateway): a connection is closed, unanswered, at the next bytes a
        // till sends on it; a new one at its first.
        bool severed = false;
    };
    explicit LinkDelay(const Settings &settings, QObject *parent = nullptr);
    ~LinkDelay() override;

    // Listens on 127.0.0.1 (port 0: any free one); the port, or 0 when it could not listen.
    quint16 listen(quint16 port = 0);
    // The control port on 127.0.0.1 (0: any free one); its port, or 0.
    quint16 listenForControl(quint16 port = 0);

    // Safe from any thread; they act before they return.
    void setStalled(bool stalled);
    void setRtt(int msecs);
    void setLoss(double share);
    void setSevered(bool severed);
    // The office lets go of the connections open now (closed idle, restarted) as their next
    // request leaves: each is closed, unanswered, at the next bytes a till sends on it. New
    // connections flow.
    void dropOpenConnections();
    bool stalled() const;
    // The tills' connections the relay holds open now.
    int openConnections() const;
    // What the relay holds now, as the control port says it ("rtt 50 loss 0.000 stalled").
    QString state() const;

    // A control command as the control port takes it; its answer ("ok ..." or "error ...").
    QString command(const QString &line);

private:
    void accept();
    void acceptControl();
    void apply(const std::function<void()> &change);
    // Runs what on the relay's own thread, the caller waiting for it.
    void onOwnThread(const std::function<void()> &what) const;
    void rescheduleAll();
    void markOpenConnections();
    Settings m_settings;
    QTcpServer m_server;
    QTcpServer m_control;
    QList<QPointer<QObject>> m_pipes;
};
