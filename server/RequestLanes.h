#pragma once

// Requests that wait their turn for threads that others need too: a lane runs at most so
// many of its jobs at once on its workers, keeps a bounded number waiting, and shares both
// out key by key (an address, a till's token), so that a flood from some keys neither grows
// without bound nor keeps a key that asks once waiting behind it:
// - the next job is the one of the waiting key that was given a worker longest ago (a key
//   never given one first, the last of those to come first): a newcomer waits for the next
//   free worker, not for a round of every key that floods, nor for the many keys a flood
//   brings at once when it begins (each is a newcomer once);
// - a key runs at most runningPerKey of its jobs at once, and keeps at most waitingPerKey
//   waiting; a job may also name who it is for (an account, a device), held to the same
//   bound whatever keys it comes from;
// - a job that finds the lane full takes the place of the newest job of the key that holds
//   the most places (that one is refused instead), as long as that key holds more than its
//   own would: a flood of many keys never leaves a new one no room.
// The store's own (a request that goes first: an address its tills are known at, a device
// that logged in before) wait in a part of their own that the others never fill.
#include "BooksWorkers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>
#include <sched.h>

class FairLane
{
public:
    struct Limits
    {
        int running = 1;            // jobs of the lane on its workers at once
        int waiting = 256;          // jobs waiting for one of those places
        int waitingPerKey = 8;      // of which one key's (or one who's)
        int runningPerKey = 0;      // one key's jobs on the workers at once (0: no bound of its own)
        // Places beyond `running` that only those that go first take: a flood's jobs holding
        // every place never keep the store's own waiting (the workers are running + these),
        // and the places they wait in beside the others'.
        int keptForFirst = 0;
        int waitingFirst = 64;
    };
    struct Job
    {
        std::function<void()> run;
        // Called instead of run when the job gives its place up to another's, on the thread
        // that submitted that other (never under the lane's lock).
        std::function<void()> refused;
        // Work that may wait, such as a password hash of an address whose logins keep being
        // refused: it holds one place fewer than the others may (at least one), since on a
        // loaded machine it may not run for seconds, and a job that is not idle never waits
        // for it; given idle workers, it runs on them, in places of their own (with one place
        // for the others, as on a small machine, it would otherwise hold it for as long as
        // the machine stays busy).
        bool idle = false;
        std::string who;   // empty: bounded by its key alone
    };

    // idleWorkers, if any, run the idle jobs: threads that run on what the cores have left
    // (idleThread), so that such work yields a core at once to a till's request that wakes up.
    // Threads of their own, never a worker switched back and forth: a server without the
    // right to raise a thread's priority (an unprivileged service) could lower it only once.
    FairLane(BooksWorkers &workers, const Limits &limits, BooksWorkers *idleWorkers = nullptr)
        : m_workers(workers), m_idleWorkers(idleWorkers), m_limits(limits)
    {
    }

    // The idle jobs that run at once: as many idle workers as a lane needs.
    static int idlePlacesOf(const Limits &limits) { return std::max(1, limits.running - 1); }

    // For the idle workers' start: the calling thread runs only on what the cores have left.
    static void idleThread()
    {
        sched_param none{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
    }
    // Waits for the lane's jobs on the workers to be done with it (the workers outlive it).
    ~FairLane()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_running == 0; });
    }
    FairLane(const FairLane &) = delete;
    FairLane &operator=(const FairLane &) = delete;

    // Runs job on the lane's workers in its turn (before the others' when first): false,
    // without it, when the lane has no place for it.
    bool submit(const std::string &key, Job job, bool first = false)
    {
        Job displaced;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Tier &tier = first ? m_first : m_others;
            const int canRun = m_limits.running + (first ? m_limits.keptForFirst : 0);
            const auto runningOf = m_runningOf.find(key);
            const bool keyMayRun = (m_limits.runningPerKey <= 0 || runningOf == m_runningOf.end()
                                    || runningOf->second < m_limits.runningPerKey)
                && (!job.idle || m_runningIdle < idlePlaces());
            const bool placeFree = apart(job) || regularRunning() < canRun;
            if (placeFree && keyMayRun && tier.waiting.find(key) == tier.waiting.end()) {
                startLocked(key, std::move(job));
                return true;
            }
            const auto queued = tier.waiting.find(key);
            const int ofKey = queued == tier.waiting.end() ? 0 : int(queued->second.size());
            if (ofKey >= m_limits.waitingPerKey || (!job.who.empty() && m_whoWaiting[job.who] >= m_limits.waitingPerKey)) {
                forgetWhoIfNone(job.who);
                return false;
            }
            if (tier.queued >= (first ? m_limits.waitingFirst : m_limits.waiting)) {
                // The key that holds the most places gives its newest up, if it holds more
                // than this one's key would.
                auto most = tier.waiting.end();
                for (auto it = tier.waiting.begin(); it != tier.waiting.end(); ++it)
                    if (most == tier.waiting.end() || it->second.size() > most->second.size())
                        most = it;
                if (most == tier.waiting.end() || int(most->second.size()) <= ofKey + 1) {
                    forgetWhoIfNone(job.who);
                    return false;
                }
                displaced = std::move(most->second.back());
                most->second.pop_back();
                if (most->second.empty()) {
                    m_cameAt.erase(most->first);
                    tier.waiting.erase(most);
                }
                --tier.queued;
                leaveWho(displaced.who);
            }
            if (!job.who.empty())
                ++m_whoWaiting[job.who];
            if (!m_lastStarted.count(key))
                m_cameAt.emplace(key, ++m_clock);
            tier.waiting[key].push_back(std::move(job));
            ++tier.queued;
        }
        if (displaced.refused)
            displaced.refused();
        return true;
    }

    // Jobs waiting now (both parts).
    int waiting() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_first.queued + m_others.queued;
    }

private:
    struct Tier
    {
        std::map<std::string, std::deque<Job>> waiting;
        int queued = 0;
    };

    // Whether job runs on the idle workers, beside the lane's places.
    bool apart(const Job &job) const { return job.idle && m_idleWorkers; }
    // Jobs in the lane's places (under m_mutex).
    int regularRunning() const { return m_running - (m_idleWorkers ? m_runningIdle : 0); }

    // Under m_mutex.
    void startLocked(const std::string &key, Job job)
    {
        ++m_running;
        ++m_runningOf[key];
        if (job.idle)
            ++m_runningIdle;
        m_lastStarted[key] = ++m_clock;
        m_cameAt.erase(key);
        BooksWorkers &workers = job.idle && m_idleWorkers ? *m_idleWorkers : m_workers;
        workers.post([this, key, job = std::move(job)] {
            job.run();
            finished(key, job.idle);
        });
    }

    void forgetWhoIfNone(const std::string &who)
    {
        if (!who.empty() && !m_whoWaiting[who])
            m_whoWaiting.erase(who);
    }
    void leaveWho(const std::string &who)
    {
        if (!who.empty() && --m_whoWaiting[who] <= 0)
            m_whoWaiting.erase(who);
    }

    // The waiting key of tier given a worker longest ago that may run one more now: its
    // waiting queue, or end().
    std::map<std::string, std::deque<Job>>::iterator nextOf(Tier &tier, bool placeFree)
    {
        auto chosen = tier.waiting.end();
        std::int64_t chosenAt = 0;
        for (auto it = tier.waiting.begin(); it != tier.waiting.end(); ++it) {
            const auto running = m_runningOf.find(it->first);
            if (m_limits.runningPerKey > 0 && running != m_runningOf.end() && running->second >= m_limits.runningPerKey)
                continue;
            const Job &front = it->second.front();
            if (front.idle && m_runningIdle >= idlePlaces())
                continue;
            if (!placeFree && !apart(front))
                continue;
            // A key never given a worker before every other, the last to come first.
            const auto started = m_lastStarted.find(it->first);
            const auto came = m_cameAt.find(it->first);
            const std::int64_t at = started != m_lastStarted.end() ? std::int64_t(started->second)
                : came != m_cameAt.end()                           ? -std::int64_t(came->second)
                                                                   : 0;
            if (chosen == tier.waiting.end() || at < chosenAt) {
                chosen = it;
                chosenAt = at;
            }
        }
        return chosen;
    }

    int idlePlaces() const { return idlePlacesOf(m_limits); }

    void finished(const std::string &key, bool idle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running;
        if (idle)
            --m_runningIdle;
        if (m_running == 0)
            m_done.notify_all();
        if (--m_runningOf[key] <= 0)
            m_runningOf.erase(key);
        // Kept small: a key neither running nor waiting is forgotten once there are many.
        if (m_lastStarted.size() > 4096)
            for (auto it = m_lastStarted.begin(); it != m_lastStarted.end();)
                it = !m_runningOf.count(it->first) && !m_first.waiting.count(it->first)
                        && !m_others.waiting.count(it->first)
                    ? m_lastStarted.erase(it)
                    : std::next(it);
        // Those that go first, on any place; the others on theirs.
        for (;;) {
            Tier *tier = nullptr;
            auto next = m_first.waiting.end();
            if ((next = nextOf(m_first, regularRunning() < m_limits.running + m_limits.keptForFirst))
                != m_first.waiting.end())
                tier = &m_first;
            else if ((next = nextOf(m_others, regularRunning() < m_limits.running)) != m_others.waiting.end())
                tier = &m_others;
            if (!tier)
                return;
            const std::string nextKey = next->first;
            Job job = std::move(next->second.front());
            next->second.pop_front();
            if (next->second.empty())
                tier->waiting.erase(next);
            --tier->queued;
            leaveWho(job.who);
            startLocked(nextKey, std::move(job));
        }
    }

    BooksWorkers &m_workers;
    BooksWorkers *const m_idleWorkers;
    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    int m_running = 0;
    int m_runningIdle = 0;
    Tier m_first;
    Tier m_others;
    std::map<std::string, int> m_runningOf;
    std::map<std::string, std::uint64_t> m_lastStarted;
    std::map<std::string, std::uint64_t> m_cameAt;   // keys waiting that never had a worker
    std::map<std::string, int> m_whoWaiting;
    std::uint64_t m_clock = 0;
};
