#pragma once

#include "BoDatabase.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace bo {

// Each thread's own connection to one set of books (a Qt SQL connection is for the thread that
// opened it): made on a thread's first use, kept while the thread runs, let go of when it ends.
// A connection that did not open is never kept for good: the thread's next use makes another.
class ThreadConnections
{
public:
    // Makes a thread's connection under the name given (each name its own, in the process):
    // run with the map held, so nothing lets go of connections while one is being made.
    using Make = std::function<std::shared_ptr<Connection>(const QString &name)>;

    // prefix: what the names begin with ("backoffice", "tillcopy"), for the logs.
    explicit ThreadConnections(const QString &prefix);
    ~ThreadConnections();
    ThreadConnections(const ThreadConnections &) = delete;
    ThreadConnections &operator=(const ThreadConnections &) = delete;

    // This thread's open connection, or a new one from make (kept, open or not).
    Connection &ofThisThread(const Make &make);
    // This thread's connection as kept; null where it has none.
    std::shared_ptr<Connection> kept() const;
    // Lets go of this thread's connection: its next use makes a new one.
    void dropThisThread();
    // Lets go of every thread's (books closed or moved): each thread's next use makes a new one.
    void dropAll();

private:
    struct Entry
    {
        std::shared_ptr<Connection> connection;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
    };
    void drop(QThread *thread);
    static void unhook(const Entry &entry);

    const QString m_prefix;
    mutable std::mutex m_mutex;
    QHash<QThread *, Entry> m_connections;
    // The context of the thread hooks; destroyed first, so no hook outlives the map.
    QObject m_threadWatch;
};

} // namespace bo
