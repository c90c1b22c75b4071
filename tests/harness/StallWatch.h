#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Watches the window thread of a till that runs as a process of its own, the way a monitor
// outside the program does (a window manager's ping, a desktop asking whether a window
// hangs): every few milliseconds it sends a byte down a socket that the till's window thread
// answers from its event loop, and times each answer. A window thread that sleeps on
// something (a request to its office, a lock) answers nothing until it wakes, so the longest
// wait for an answer is the longest stall of the window.
//
// The test's side listens at a socket of its own (socketPath) and names it to the till in the
// environment (EnvironmentName); the till calls answer() once its application object stands.
// Stalls are counted while the watch is armed; a till that ends (killed, as a power cut ends
// it) ends its watch, its last unanswered wait not counted.
class StallWatch
{
public:
    static constexpr const char *EnvironmentName = "TILL_PING_SOCKET";
    // How often the window thread is asked.
    static constexpr int PingEveryMsecs = 20;

    explicit StallWatch(const QString &socketPath);
    ~StallWatch();
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    QString socketPath() const { return m_path; }
    // Whether the till answered a first ping within msecs.
    bool waitAnswering(int msecs);
    void arm(bool armed);
    // The longest the window thread went unanswering while armed, in ms, and how many pings
    // it answered then.
    qint64 longestMsecs() const;
    int answered() const;
    // Each stall longer than msecs while armed: "HH:mm:ss.zzz 812 ms".
    QStringList stallsOver(qint64 msecs) const;

    // The till's side: answers the pings from the event loop of the thread that calls it (its
    // window thread), when the environment names a watch.
    static void answer();

private:
    void run();

    QString m_path;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_connected{false};
    std::atomic<qint64> m_longest{0};
    std::atomic<int> m_answered{0};
    mutable std::mutex m_mutex;
    std::vector<std::pair<qint64, qint64>> m_stalls;   // wall-clock ms when it began, length
    std::thread m_thread;
};
