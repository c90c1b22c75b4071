#pragma once

#include "LinkDelay.h"

#include <QThread>

// A link_delay relay (tools/link_delay) on a thread of its own, in front of a server on this
// machine: a test or a benchmark that waits on its own thread for a till's answers still has
// the relay passing (or holding) the bytes. A program that uses it links LinkDelay.
class RelayOnThread
{
public:
    // In front of a server at 127.0.0.1:port, a round trip of rttMsecs.
    RelayOnThread(int port, int rttMsecs) : RelayOnThread(settingsFor(port, rttMsecs)) {}
    explicit RelayOnThread(const LinkDelay::Settings &settings) : m_relay(new LinkDelay(settings))
    {
        m_relay->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_relay, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(m_relay, [this] { m_port = m_relay->listen(); }, Qt::BlockingQueuedConnection);
    }
    ~RelayOnThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    RelayOnThread(const RelayOnThread &) = delete;
    RelayOnThread &operator=(const RelayOnThread &) = delete;

    // The port the tills reach the server through (0: it could not listen).
    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Its setters are safe from the test's thread.
    LinkDelay *operator->() const { return m_relay; }

private:
    static LinkDelay::Settings settingsFor(int port, int rttMsecs)
    {
        LinkDelay::Settings settings;
        settings.targetPort = quint16(port);
        settings.rttMsecs = rttMsecs;
        return settings;
    }
    QThread m_thread;
    LinkDelay *m_relay;
    quint16 m_port = 0;
};
