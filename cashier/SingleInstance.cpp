#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

SingleInstanceGuard::SingleInstanceGuard(const QString &key) : m_key(key) {}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

QByteArray SingleInstanceGuard::instanceName() const
{
    // One name per installation key, for every user of the machine: the key names the
    // installation, and one installation's books take one copy at a time.
    return "cashier-instance-"
           + QCryptographicHash::hash(m_key.toUtf8(), QCryptographicHash::Sha1).toHex();
}

bool SingleInstanceGuard::acquire(int waitMs)
{
    if (m_nameFd >= 0)
        return true;
    // Close-on-exec: a copy started by this process must not inherit the name. The socket
    // is never listened on, so nothing can connect to it; it only holds the name.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        qWarning() << "single instance: cannot make a socket" << errno;
        return false;
    }
    const QByteArray name = instanceName();
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace: no file in any folder.
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(name.size()));
    static_assert(sizeof address.sun_path > 1 + 17 + 40, "the name fits the address");

    QElapsedTimer waited;
    waited.start();
    while (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        if (errno != EADDRINUSE) {
            qWarning() << "single instance: cannot bind the instance name" << errno;
            ::close(fd);
            return false;
        }
        if (waited.elapsed() >= waitMs) {
            ::close(fd);
            return false;
        }
        QThread::msleep(50);
    }

    // With the name in hand no other copy runs: a segment that can be attached was left by
    // a copy that died, or by one that is still ending. Detaching the last attachment
    // removes it; one still held elsewhere is taken over as it is (its content is never
    // used), so nothing but the name decides who runs.
    m_memory.reset(new QSharedMemory(m_key));
    if (m_memory->attach(QSharedMemory::ReadWrite))
        m_memory->detach();
    if (!m_memory->create(1024, QSharedMemory::ReadWrite)) {
        const QString createError = m_memory->errorString();
        if (!m_memory->attach(QSharedMemory::ReadWrite)) {
            qWarning() << "single instance: cannot create the segment" << createError
                       << m_memory->errorString();
            m_memory.reset();
            ::close(fd);
            return false;
        }
        qDebug() << "single instance: the segment was still held; running with it";
    }
    m_nameFd = fd;
    return true;
}

void SingleInstanceGuard::release()
{
    if (m_memory && m_memory->isAttached() && !m_memory->detach())
        qWarning() << "single instance: cannot detach the segment" << m_memory->errorString();
    // Qt's lock beside the segment goes with the object that made it; it must go now, not
    // while a copy started after this release is using it.
    m_memory.reset();
    if (m_nameFd >= 0) {
        ::close(m_nameFd);
        m_nameFd = -1;
    }
}
