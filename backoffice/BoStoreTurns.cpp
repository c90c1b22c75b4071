#include "BoStoreTurns.h"

namespace bo {

StoreTurns::Turn StoreTurns::take(const QString &contactId)
{
    if (contactId.isEmpty())
        return Turn();
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<Queue> &kept = m_queues[contactId];
        if (!kept)
            kept = std::make_shared<Queue>();
        queue = kept;
    }
    std::unique_lock<std::mutex> lock(queue->mutex);
    const quint64 mine = queue->asked++;
    queue->next.wait(lock, [&] { return queue->serving == mine; });
    return Turn(std::move(queue));
}

void StoreTurns::Turn::release()
{
    if (!m_queue)
        return;
    {
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        ++m_queue->serving;
    }
    // Every waiter looks whether it is next: a server's waiters at one store are its books
    // connections, a handful.
    m_queue->next.notify_all();
    m_queue.reset();
}

} // namespace bo
