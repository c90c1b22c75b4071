#include "BoThreadConnections.h"

#include <QAtomicInteger>
#include <QThread>

namespace bo {

namespace {
// Every connection's name its own in the process: a reopened one's, another office's.
QAtomicInteger<quint64> made;
}

ThreadConnections::ThreadConnections(const QString &prefix) : m_prefix(prefix) {}

ThreadConnections::~ThreadConnections()
{
    dropAll();
}

Connection &ThreadConnections::ofThisThread(const Make &make)
{
    QThread *thread = QThread::currentThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_connections.find(thread);
    if (it != m_connections.end()) {
        if (it->connection->isOpen())
            return *it->connection;
        // One that failed to open (the database was away) is tried again at each use.
        unhook(*it);
        m_connections.erase(it);
    }
    const QString name = QStringLiteral("%1-%2-%3").arg(m_prefix).arg(++made).arg(quintptr(thread), 0, 16);
    Entry entry;
    entry.connection = make(name);
    // A thread that ends (a print job's thread, a test's worker) takes its connection with
    // it, and a thread object run again gets a fresh one. The entry also goes with its
    // thread object, so no entry ever names a thread object that no longer exists.
    entry.finished = QObject::connect(thread, &QThread::finished, &m_threadWatch, [this, thread] { drop(thread); },
                                      Qt::DirectConnection);
    entry.destroyed = QObject::connect(thread, &QObject::destroyed, &m_threadWatch, [this, thread] { drop(thread); },
                                       Qt::DirectConnection);
    Connection &created = *entry.connection;
    m_connections.insert(thread, entry);
    return created;
}

std::shared_ptr<Connection> ThreadConnections::kept() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections.value(QThread::currentThread()).connection;
}

void ThreadConnections::dropThisThread()
{
    drop(QThread::currentThread());
}

void ThreadConnections::drop(QThread *thread)
{
    Entry gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gone = m_connections.take(thread);
    }
    // By handle: the thread object may be half destroyed already. The connection is
    // destroyed here, outside the lock (removing a Qt SQL connection takes Qt's own lock).
    unhook(gone);
}

void ThreadConnections::dropAll()
{
    QHash<QThread *, Entry> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gone.swap(m_connections);
    }
    for (const Entry &entry : qAsConst(gone))
        unhook(entry);
}

void ThreadConnections::unhook(const Entry &entry)
{
    QObject::disconnect(entry.finished);
    QObject::disconnect(entry.destroyed);
}

} // namespace bo
