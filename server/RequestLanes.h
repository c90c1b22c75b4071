#pragma once

// Requests that wait their turn for threads that others need too: a lane runs at most so
// many of its jobs at once on its workers, keeps a bounded number waiting, and takes the
// waiting ones address by address in turn, so that a flood from some addresses neither grows
// without bound nor keeps an address that asks once waiting behind it. The store's own (an
// address its tills are known at) go before the others.
#include "BooksWorkers.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <pthread.h>
#include <sched.h>

class FairLane
{
public:
    struct Limits
    {
        int running = 1;            // jobs of the lane on its workers at once
        int waiting = 256;          // jobs waiting for one of those places
        int waitingPerAddress = 8;  // of which one address's
        // Places beyond `running` that only those that go first take: a flood's jobs holding
        // every place never keep the store's own waiting (the workers are running + these).
        int keptForFirst = 0;
        // The lane's own workers run the jobs submitted as idle on what the cores have left
        // (SCHED_IDLE): work that may wait, such as a password hash of an address whose logins
        // keep being refused, yields a core at once to a till's request that wakes up.
        bool idleWhenAsked = false;
    };
    FairLane(BooksWorkers &workers, const Limits &limits) : m_workers(workers), m_limits(limits) {}
    FairLane(const FairLane &) = delete;
    FairLane &operator=(const FairLane &) = delete;

    // Runs job on the lane's workers in its turn (before the others' when first; on what the
    // cores leave when idle): false, without it, when the lane is full.
    bool submit(const std::string &peer, std::function<void()> job, bool first = false, bool idle = false)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running < m_limits.running + (first ? m_limits.keptForFirst : 0)) {
            ++m_running;
            start(Job{std::move(job), idle});
            return true;
        }
        const std::string key = first ? std::string(FirstKey) : peer;
        auto &queue = m_waiting[key];
        if (m_queued >= m_limits.waiting || (!first && int(queue.size()) >= m_limits.waitingPerAddress)) {
            if (queue.empty())
                m_waiting.erase(key);
            return false;
        }
        queue.push_back(Job{std::move(job), idle});
        ++m_queued;
        return true;
    }

private:
    // The queue of those that go first: no address is empty.
    static constexpr const char *FirstKey = "";

    struct Job
    {
        std::function<void()> run;
        bool idle = false;
    };

    // Under m_mutex.
    void start(Job job)
    {
        m_workers.post([this, job = std::move(job)] {
            if (m_limits.idleWhenAsked)
                runIdle(job.idle);
            job.run();
            finished();
        });
    }

    static void runIdle(bool idle)
    {
        thread_local bool now = false;
        if (idle == now)
            return;
        sched_param none{};
        pthread_setschedparam(pthread_self(), idle ? SCHED_IDLE : SCHED_OTHER, &none);
        now = idle;
    }

    void finished()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running;
        auto next = m_waiting.find(std::string(FirstKey));
        if (next == m_waiting.end() || m_running >= m_limits.running + m_limits.keptForFirst) {
            // The others, address by address in turn (none goes first now).
            if (m_running >= m_limits.running || m_waiting.empty())
                return;
            next = m_waiting.upper_bound(m_lastAddress);
            if (next == m_waiting.end())
                next = m_waiting.begin();
            m_lastAddress = next->first;
        }
        Job job = std::move(next->second.front());
        next->second.pop_front();
        if (next->second.empty())
            m_waiting.erase(next);
        --m_queued;
        ++m_running;
        start(std::move(job));
    }

    BooksWorkers &m_workers;
    const Limits m_limits;
    std::mutex m_mutex;
    int m_running = 0;
    int m_queued = 0;
    std::map<std::string, std::deque<Job>> m_waiting;
    std::string m_lastAddress;
};
