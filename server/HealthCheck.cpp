#include "HealthCheck.h"

#include "EmbeddedBackOffice.h"

HealthCheck::HealthCheck(EmbeddedBackOffice &office, std::chrono::milliseconds fresh)
    : m_office(office), m_fresh(fresh), m_thread([this] { run(); })
{
}

HealthCheck::~HealthCheck()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HealthCheck::ask(Done done)
{
    QString fault;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_looked || std::chrono::steady_clock::now() - m_lookedAt > m_fresh || !m_asking.empty()) {
            m_asking.push_back(std::move(done));
            m_wake.notify_one();
            return;
        }
        fault = m_fault;
    }
    done(fault);
}

void HealthCheck::run()
{
    for (;;) {
        std::vector<Done> asking;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_ending || !m_asking.empty(); });
            if (m_ending)
                return;
        }
        // The only thread that asks, so the only connection the answer takes.
        const QString fault = m_office.booksAnswer();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_looked = true;
            m_lookedAt = std::chrono::steady_clock::now();
            m_fault = fault;
            asking.swap(m_asking);
        }
        for (const Done &done : asking)
            done(fault);
    }
}
