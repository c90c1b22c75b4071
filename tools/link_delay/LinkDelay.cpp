#include "LinkDelay.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQueue>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connection waiting to be taken is held by the kernel up to the listen backlog; beyond it
// a new connection's first packet is dropped. A small backlog makes a stalled relay look, to a
// new connection, as a link that drops everything does: no answer to its connect.
constexpr int Backlog = 2;
// Marks a till's connection the office behind no longer takes.
constexpr char CutMark[] = "linkDelayCut";
// TCP doubles its retransmission time-out at each loss in a row, up to a limit.
constexpr int MostBackoffs = 6;

// One direction of a connection: chunks read from one socket, written to the other when due.
class Pipe : public QObject
{
public:
    Pipe(QTcpSocket *from, QTcpSocket *to, const LinkDelay::Settings *settings, QObject *parent)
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

    // The link's settings changed: a stall holds what has not gone, a link that clears sends
    // what it held after half a round trip from now.
    void reschedule()
    {
        if (m_settings->stalled) {
            m_timer.stop();
            return;
        }
        const qint64 now = m_clock.elapsed();
        qint64 last = now;
        for (Chunk &chunk : m_queue) {
            if (chunk.due < 0)
                chunk.due = now + m_settings->rttMsecs / 2;
            chunk.due = qMax(chunk.due, last);
            last = chunk.due;
        }
        schedule();
    }

private:
    struct Chunk
    {
        qint64 due;   // -1: held by a stall
        QByteArray bytes;
    };

    void take()
    {
        const QByteArray bytes = m_from->readAll();
        if (bytes.isEmpty())
            return;
        if (m_from->property(CutMark).toBool()) {
            // Nobody behind takes it: the till's connection closes with nothing answered.
            m_queue.clear();
            m_from->disconnectFromHost();
            return;
        }
        if (m_settings->stalled) {
            m_queue.enqueue(Chunk{-1, bytes});
            return;
        }
        qint64 due = m_clock.elapsed() + m_settings->rttMsecs / 2;
        if (m_settings->loss > 0 && QRandomGenerator::global()->generateDouble() < m_settings->loss) {
            due += qint64(m_settings->retransmitMsecs) << qMin(m_lostInRow, MostBackoffs);
            ++m_lostInRow;
        } else {
            m_lostInRow = 0;
        }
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
        if (m_settings->stalled || m_queue.head().due < 0)
            return;
        m_timer.start(int(qMax<qint64>(0, m_queue.head().due - m_clock.elapsed())));
    }

    void flush()
    {
        if (m_settings->stalled)
            return;
        const qint64 now = m_clock.elapsed();
        while (!m_queue.isEmpty() && m_queue.head().due >= 0 && m_queue.head().due <= now)
            m_to->write(m_queue.dequeue().bytes);
        schedule();
    }

    QTcpSocket *m_from;
    QTcpSocket *m_to;
    const LinkDelay::Settings *m_settings;
    QQueue<Chunk> m_queue;
    QTimer m_timer;
    int m_lostInRow = 0;
    struct Clock
    {
        Clock() { timer.start(); }
        qint64 elapsed() const { return timer.elapsed(); }
        QElapsedTimer timer;
    } m_clock;
};

} // namespace

LinkDelay::LinkDelay(const Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_server(this), m_control(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LinkDelay::accept);
    connect(&m_control, &QTcpServer::newConnection, this, &LinkDelay::acceptControl);
}

LinkDelay::~LinkDelay() = default;

quint16 LinkDelay::listen(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 0;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, Backlog) != 0
        || !m_server.setSocketDescriptor(fd)) {
        ::close(fd);
        return 0;
    }
    if (m_settings.stalled)
        m_server.pauseAccepting();
    return m_server.serverPort();
}

quint16 LinkDelay::listenForControl(quint16 port)
{
    if (!m_control.listen(QHostAddress::LocalHost, port))
        return 0;
    return m_control.serverPort();
}

void LinkDelay::apply(const std::function<void()> &change)
{
    const auto run = [this, change] {
        change();
        if (m_settings.stalled) {
            m_server.pauseAccepting();
        } else {
            m_server.resumeAccepting();
            accept();
        }
        rescheduleAll();
    };
    onOwnThread(run);
}

void LinkDelay::onOwnThread(const std::function<void()> &what) const
{
    if (QThread::currentThread() == thread())
        what();
    else
        QMetaObject::invokeMethod(const_cast<LinkDelay *>(this), what, Qt::BlockingQueuedConnection);
}

void LinkDelay::rescheduleAll()
{
    for (int i = m_pipes.size() - 1; i >= 0; --i) {
        if (m_pipes.at(i).isNull())
            m_pipes.removeAt(i);
        else
            static_cast<Pipe *>(m_pipes.at(i).data())->reschedule();
    }
}

void LinkDelay::setStalled(bool stalled)
{
    apply([this, stalled] { m_settings.stalled = stalled; });
}

void LinkDelay::setRtt(int msecs)
{
    apply([this, msecs] { m_settings.rttMsecs = qMax(0, msecs); });
}

void LinkDelay::setLoss(double share)
{
    apply([this, share] { m_settings.loss = qBound(0.0, share, 1.0); });
}

void LinkDelay::setSevered(bool severed)
{
    apply([this, severed] {
        m_settings.severed = severed;
        if (severed)
            markOpenConnections();
    });
}

void LinkDelay::dropOpenConnections()
{
    apply([this] { markOpenConnections(); });
}

void LinkDelay::markOpenConnections()
{
    for (QTcpSocket *client : m_server.findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly))
        client->setProperty(CutMark, true);
}

bool LinkDelay::stalled() const
{
    bool value = false;
    onOwnThread([this, &value] { value = m_settings.stalled; });
    return value;
}

int LinkDelay::openConnections() const
{
    int open = 0;
    onOwnThread([this, &open] {
        for (const QTcpSocket *client : m_server.findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly))
            if (client->state() == QAbstractSocket::ConnectedState)
                ++open;
    });
    return open;
}

QString LinkDelay::state() const
{
    QString text;
    onOwnThread([this, &text] {
        text = QStringLiteral("rtt %1 loss %2 %3")
                   .arg(m_settings.rttMsecs)
                   .arg(m_settings.loss, 0, 'f', 3)
                   .arg(m_settings.stalled ? QStringLiteral("stalled") : QStringLiteral("flowing"));
    });
    return text;
}

QString LinkDelay::command(const QString &line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0).toLower();
    bool ok = true;
    if (verb == QLatin1String("stall") || verb == QLatin1String("drop")) {
        setStalled(true);
    } else if (verb == QLatin1String("flow")) {
        setStalled(false);
    } else if (verb == QLatin1String("rtt") && words.size() == 2) {
        const int msecs = words.at(1).toInt(&ok);
        if (ok)
            setRtt(msecs);
    } else if (verb == QLatin1String("loss") && words.size() == 2) {
        const double share = words.at(1).toDouble(&ok);
        if (ok)
            setLoss(share);
    } else if (verb != QLatin1String("state")) {
        ok = false;
    }
    return ok ? QStringLiteral("ok ") + state()
              : QStringLiteral("error: stall | flow | rtt MS | loss SHARE | state");
}

void LinkDelay::acceptControl()
{
    while (QTcpSocket *peer = m_control.nextPendingConnection()) {
        connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
            while (peer->canReadLine()) {
                const QString answer = command(QString::fromUtf8(peer->readLine()));
                peer->write(answer.toUtf8() + '\n');
            }
        });
        connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
    }
}

void LinkDelay::accept()
{
    if (m_settings.stalled)
        return;
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_settings.severed)
            client->setProperty(CutMark, true);
        QTcpSocket *office = new QTcpSocket(client);
        office->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Pipe *up = new Pipe(client, office, &m_settings, client);
        Pipe *down = new Pipe(office, client, &m_settings, client);
        m_pipes << QPointer<QObject>(up) << QPointer<QObject>(down);
        // Either side closing closes the other once what it sent has gone through (through a
        // stall, the close waits with the bytes: the other side hears nothing).
        connect(client, &QTcpSocket::disconnected, office, [this, office, up] {
            if (up->idle() && !m_settings.stalled)
                office->disconnectFromHost();
            else
                up->drained = [office] { office->disconnectFromHost(); };
        });
        connect(office, &QTcpSocket::disconnected, client, [this, client, down] {
            if (down->idle() && !m_settings.stalled)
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
        connect(office, &QAbstractSocket::errorOccurred, client, [this, client, down](QAbstractSocket::SocketError) {
            if (down->idle() && !m_settings.stalled)
                client->disconnectFromHost();
            else
                down->drained = [client] { client->disconnectFromHost(); };
        });
        office->connectToHost(m_settings.target, m_settings.targetPort);
    }
}
