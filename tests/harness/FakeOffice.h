#pragma once

#include "Wire.h"

#include <QString>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// An office of a test's own making (cpp-httplib on loopback), to see how the till's link reads
// every kind of answer: each request is answered by `answer`, and what arrived is kept; its
// health (GET /health, as the link's probe asks it) answers 200 for as long as it listens. A
// test that includes it links cpp-httplib.
class FakeOffice
{
public:
    static constexpr const char *JsonType = "application/json; charset=utf-8";
    using Answer = std::function<void(const httplib::Request &, httplib::Response &)>;

    FakeOffice()
    {
        m_server.Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
            Answer answer;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back(req);
                answer = m_answer;
            }
            if (answer)
                answer(req, res);
        });
        // The office's health, as the link's probe asks it: up for as long as it listens.
        m_server.Get(wire::HealthPath, [this](const httplib::Request &, httplib::Response &res) {
            if (!m_healthy) {
                res.status = 503;
                res.set_content(R"({"status":"down"})", FakeOffice::JsonType);
                return;
            }
            res.set_content(R"({"status":"ok"})", FakeOffice::JsonType);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~FakeOffice()
    {
        while (!m_server.is_running())
            std::this_thread::yield();
        m_server.stop();
        m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    void answer(Answer answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = std::move(answer);
    }
    void answer(int status, const std::string &body)
    {
        answer([status, body](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content(body, FakeOffice::JsonType);
        });
    }
    // Whether the health answers 200 (else 503, as an office whose books are down).
    void setHealthy(bool healthy) { m_healthy = healthy; }
    std::vector<httplib::Request> seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    Answer m_answer;
    std::vector<httplib::Request> m_seen;
    std::atomic<bool> m_healthy{true};
};

