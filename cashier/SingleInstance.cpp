#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceGuard::SingleInstanceGuard(const QString &key) : m_key(key) {}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

QString SingleInstanceGuard::lockFilePath() const
{
    const QByteArray digest =
        QCryptographicHash::hash(m_key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(QDir::tempPath()).filePath(QStringLiteral("cashier-instance-%1.lock")
                                               .arg(QString::fromLatin1(digest)));
}

bool SingleInstanceGuard::acquire(int waitMs)
{
    if (m_lockFd >= 0)
        return true;
    // Close-on-exec: a copy started by this process must not inherit the lock.
    const int fd = ::open(QFile::encodeName(lockFilePath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning() << "single instance: cannot open lock file" << lockFilePath() << errno;
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (waited.elapsed() >= waitMs) {
            ::close(fd);
            return false;
        }
        QThread::msleep(50);
    }

    // With the lock in hand no other copy runs: a segment that can be attached was left by
    // a copy that died, or by one that is still ending. Detaching the last attachment
    // removes it; one still held elsewhere is taken over as it is (its content is never
    // used), so nothing but the lock decides who runs.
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
    m_lockFd = fd;
    return true;
}

void SingleInstanceGuard::release()
{
    if (m_memory && m_memory->isAttached() && !m_memory->detach())
        qWarning() << "single instance: cannot detach the segment" << m_memory->errorString();
    // Qt's lock beside the segment goes with the object that made it; it must go now, not
    // while a copy started after this release is using it.
    m_memory.reset();
    if (m_lockFd >= 0) {
        ::flock(m_lockFd, LOCK_UN);
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}
