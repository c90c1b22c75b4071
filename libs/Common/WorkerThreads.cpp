#include "WorkerThreads.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QList>
#include <mutex>
#include <QPointer>
#include <QThread>

namespace {

struct Registry {
    std::mutex mutex;
    QList<QPointer<QThread>> threads;
};

Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

} // namespace

void WorkerThreads::track(QThread *thread)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.threads.removeAll(QPointer<QThread>());
    r.threads << thread;
}

bool WorkerThreads::stopAll(int msecs)
{
    QList<QPointer<QThread>> threads;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.threads.removeAll(QPointer<QThread>());
        threads = r.threads;
    }
    for (const QPointer<QThread> &thread : qAsConst(threads))
        if (thread)
            thread->requestInterruption();
    const QDeadlineTimer deadline(msecs);
    bool allStopped = true;
    for (const QPointer<QThread> &thread : qAsConst(threads)) {
        if (!thread || thread->wait(deadline))
            continue;
        qCritical() << "thread" << thread->metaObject()->className() << "still running after" << msecs << "ms";
        allStopped = false;
    }
    return allStopped;
}
