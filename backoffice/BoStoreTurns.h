#pragma once

#include <QHash>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace bo {

// A store's documents, one after another inside one office (a server): each writing request
// of a store takes the store's turn here before it asks the books for the store's own lock,
// and keeps it to its commit. The books' lock still orders the store's documents across every
// server over them; this only keeps the queue at it to one connection a server, so that the
// database's lock manager wakes and hands over among a handful of waiters however many books
// connections each server holds. Turns are given in the order they were asked.
class StoreTurns
{
    struct Queue
    {
        std::mutex mutex;
        std::condition_variable next;
        quint64 asked = 0;
        quint64 serving = 0;
    };

public:
    class Turn
    {
    public:
        Turn() = default;
        Turn(Turn &&other) noexcept : m_queue(std::move(other.m_queue)) {}
        Turn &operator=(Turn &&other) noexcept
        {
            release();
            m_queue = std::move(other.m_queue);
            return *this;
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { release(); }
        void release();

    private:
        friend class StoreTurns;
        explicit Turn(std::shared_ptr<Queue> queue) : m_queue(std::move(queue)) {}
        std::shared_ptr<Queue> m_queue;
    };

    // Waits for the store's turn; an empty store has none to wait for.
    Turn take(const QString &contactId);

private:
    std::mutex m_mutex;
    // A queue a store, kept for the office's life: a chain's stores are some thousands at most.
    QHash<QString, std::shared_ptr<Queue>> m_queues;
};

} // namespace bo
