#pragma once

// The health answer's look at the books: one thread of its own with one connection to the
// books, however many monitors ask, and a look no older than fresh shared by every question
// that comes while it is fresh or under way.
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class EmbeddedBackOffice;

class HealthCheck
{
public:
    HealthCheck(EmbeddedBackOffice &office, std::chrono::milliseconds fresh);
    ~HealthCheck();
    HealthCheck(const HealthCheck &) = delete;
    HealthCheck &operator=(const HealthCheck &) = delete;

    // done(fault) once the books were looked at: empty when they answered, else why not.
    // Called at once with a fresh look, else on the check's thread. A caller that will not
    // wait that long answers without it.
    using Done = std::function<void(const QString &fault)>;
    void ask(Done done);

private:
    void run();

    EmbeddedBackOffice &m_office;
    const std::chrono::milliseconds m_fresh;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::vector<Done> m_asking;
    bool m_looked = false;
    std::chrono::steady_clock::time_point m_lookedAt;
    QString m_fault;
    std::thread m_thread;
};
