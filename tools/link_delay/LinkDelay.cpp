#include "LinkDelay.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQueue>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace {

// One direction of a connection: chunks read from one socket, written to the other when due.
class Pipe : public QObject
{
public:
    Pipe(QTcpSocket *from, QTcpSocket *to, const LinkDelay::Settings &settings, QObject *parent)
        : QObject(parent), m_from(from), m_to(to), m_settings(settings)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Pipe::flush);
        connect(from, &QTcpSocket::readyRead, this, &Pipe::take);
    }

    // Whatever is still on its way when the sending side closed.
    bool idle() const { return m_queue.isEmpty(); }
    std::function<void()> drained;

private:
    struct Chunk
    {
        qint64 due;
        QByteArray bytes;
    };

    void take()
    {
        const QByteArray bytes = m_from->readAll();
        if (bytes.isEmpty())
            return;
        qint64 due = m_clock.elapsed() + m_settings.rttMsecs / 2;
        if (m_settings.loss > 0 && QRandomGenerator::global()->generateDouble() < m_settings.loss)
            due += m_settings.retransmitMsecs;
        // In order: never before the chunk ahead of it.
        if (!m_queue.isEmpty())
            due = qMax(due, m_queue.last().due);
        m_queue.enqueue(Chunk{due, bytes});
        schedule();
    }

    void schedule()
    {
        if (m_queue.isEmpty()) {
            if (drained)
                drained();
            return;
        }
        m_timer.start(int(qMax<qint64>(0, m_queue.head().due - m_clock.elapsed())));
    }

    void flush()
    {
        const qint64 now = m_clock.elapsed();
        while (!m_queue.isEmpty() && m_queue.head().due <= now)
            m_to->write(m_queue.dequeue().bytes);
        schedule();
    }

    QTcpSocket *m_from;
    QTcpSocket *m_to;
    LinkDelay::Settings m_settings;
    QQueue<Chunk> m_queue;
    QTimer m_timer;
    struct Clock
    {
        Clock() { timer.start(); }
        qint64 elapsed() const { return timer.elapsed(); }
        QElapsedTimer timer;
    } m_clock;
};

} // namespace

LinkDelay::LinkDelay(const Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_server(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LinkDelay::accept);
}

quint16 LinkDelay::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server.serverPort();
}

void LinkDelay::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QTcpSocket *office = new QTcpSocket(client);
        office->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Pipe *up = new Pipe(client, office, m_settings, client);
        Pipe *down = new Pipe(office, client, m_settings, client);
        Q_UNUSED(up);
        Q_UNUSED(down);
        // Either side closing closes the other once what it sent has gone through.
        connect(client, &QTcpSocket::disconnected, office, [office, up] {
            if (up->idle())
                office->disconnectFromHost();
            else
                up->drained = [office] { office->disconnectFromHost(); };
        });
        connect(office, &QTcpSocket::disconnected, client, [client, down] {
            if (down->idle())
                client->disconnectFromHost();
            else
                down->drained = [client] { client->disconnectFromHost(); };
        });
        connect(client, &QTcpSocket::disconnected, client, [client] {
            if (client->state() == QAbstractSocket::UnconnectedState)
                client->deleteLater();
        });
        // The server closing its end is reported as an error before the socket says it is
        // disconnected: the answer it sent last is still on its way and goes through first.
        connect(office, &QAbstractSocket::errorOccurred, client, [client, down](QAbstractSocket::SocketError) {
            if (down->idle())
                client->disconnectFromHost();
            else
                down->drained = [client] { client->disconnectFromHost(); };
        });
        office->connectToHost(m_settings.target, m_settings.targetPort);
    }
}
