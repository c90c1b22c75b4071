#include "StallWatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QLocalSocket>

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

qint64 msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

StallWatch::StallWatch(const QString &socketPath) : m_path(socketPath)
{
    ::unlink(QFile::encodeName(m_path).constData());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_path);
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 1) != 0) {
        qWarning() << "stall watch: cannot listen at" << m_path;
        return;
    }
    m_thread = std::thread([this] { run(); });
}

StallWatch::~StallWatch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    ::unlink(QFile::encodeName(m_path).constData());
}

void StallWatch::run()
{
    int peer = -1;
    while (!m_stop && peer < 0) {
        pollfd listening{m_listener, POLLIN, 0};
        if (::poll(&listening, 1, 50) > 0)
            peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (peer < 0)
        return;
    m_connected = true;
    while (!m_stop) {
        const char ping = 'p';
        if (::send(peer, &ping, 1, MSG_NOSIGNAL) != 1)
            break;
        const auto sent = Clock::now();
        const qint64 sentWall = QDateTime::currentMSecsSinceEpoch();
        bool answered = false;
        while (!m_stop) {
            pollfd in{peer, POLLIN, 0};
            const int ready = ::poll(&in, 1, 10);
            if (ready > 0) {
                char bytes[64];
                const ssize_t n = ::recv(peer, bytes, sizeof bytes, 0);
                answered = n > 0;
                break;
            }
            if (ready < 0)
                break;
        }
        if (!answered)
            break;   // the till ended: its last wait is no stall
        const qint64 waited = msSince(sent);
        if (m_armed) {
            ++m_answered;
            qint64 longest = m_longest;
            while (waited > longest && !m_longest.compare_exchange_weak(longest, waited)) {
            }
            if (waited > PingEveryMsecs * 5) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stalls.emplace_back(sentWall, waited);
            }
        }
        const qint64 rest = PingEveryMsecs - msSince(sent);
        if (rest > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(rest));
    }
    ::close(peer);
}

bool StallWatch::waitAnswering(int msecs)
{
    const auto start = Clock::now();
    while (msSince(start) < msecs) {
        if (m_connected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_connected;
}

void StallWatch::arm(bool armed)
{
    m_armed = armed;
}

qint64 StallWatch::longestMsecs() const
{
    return m_longest;
}

int StallWatch::answered() const
{
    return m_answered;
}

QStringList StallWatch::stallsOver(qint64 msecs) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList out;
    for (const auto &stall : m_stalls)
        if (stall.second > msecs)
            out << QStringLiteral("%1 %2 ms")
                       .arg(QDateTime::fromMSecsSinceEpoch(stall.first).toString(QStringLiteral("HH:mm:ss.zzz")))
                       .arg(stall.second);
    return out;
}

void StallWatch::answer()
{
    const QString path = qEnvironmentVariable(EnvironmentName);
    if (path.isEmpty() || !QCoreApplication::instance())
        return;
    auto *socket = new QLocalSocket(QCoreApplication::instance());
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        const QByteArray pings = socket->readAll();
        socket->write(pings);
        socket->flush();
    });
    socket->connectToServer(path);
}
