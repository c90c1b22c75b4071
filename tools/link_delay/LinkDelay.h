#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A TCP relay on loopback that puts a round-trip time (and, optionally, loss) between tills
// and a back-office server: every chunk waits half the round trip in each direction, in
// order. Loss is what TCP makes of it: a chunk "lost" arrives one retransmission time-out
// later (and holds back the chunks behind it), as the peers would see it.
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
    };
    explicit LinkDelay(const Settings &settings, QObject *parent = nullptr);

    // Listens on 127.0.0.1 (port 0: any free one); the port, or 0 when it could not listen.
    quint16 listen(quint16 port = 0);

private:
    void accept();
    Settings m_settings;
    QTcpServer m_server;
};
