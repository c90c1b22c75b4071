#pragma once

// The threads that reach the books: each keeps one connection to them, so a server holds as
// many connections as it has of these threads, however many tills it serves (PostgreSQL
// allows 100 in all by default, for every server of a chain). A request waits for one of
// them, on the thread that took up its connection.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BooksWorkers
{
public:
    // started runs first on each thread (how it is to be scheduled, say).
    explicit BooksWorkers(int count, const std::function<void()> &started = {})
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, started] {
                if (started)
                    started();
                work();
            });
    }
    ~BooksWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }
    BooksWorkers(const BooksWorkers &) = delete;
    BooksWorkers &operator=(const BooksWorkers &) = delete;

    // Runs job on one of the threads, in turn, and returns at once (job must not throw).
    void post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // Runs job on one of the threads and returns once it ran.
    void run(const std::function<void()> &job)
    {
        std::mutex doneMutex;
        std::condition_variable doneWake;
        bool done = false;
        std::exception_ptr thrown;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back([&] {
                try {
                    job();
                } catch (...) {
                    thrown = std::current_exception();
                }
                std::lock_guard<std::mutex> doneLock(doneMutex);
                done = true;
                doneWake.notify_one();
            });
        }
        m_wake.notify_one();
        std::unique_lock<std::mutex> doneLock(doneMutex);
        doneWake.wait(doneLock, [&] { return done; });
        if (thrown)
            std::rethrow_exception(thrown);
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_ending = false;
    std::vector<std::thread> m_threads;
};
