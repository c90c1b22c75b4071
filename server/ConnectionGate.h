#pragma once

// What one address may hold of the server: no slow or idle client, nor many of them from one
// address, keeps the tills of other addresses waiting.
//
// The HTTP library gives every connection one of its threads for as long as the connection
// lasts, and its time-outs count from each byte, so a client that sends one byte now and then
// holds a thread for ever. The gate sees each connection as its thread takes it up:
// - an address holds at most perAddress connections at once; one more is closed unanswered;
// - a request must arrive whole within requestDeadline of the moment the connection began to
//   wait for it, else the connection is cut;
// - an address whose requests keep being refused for want of a live token waits before each
//   further one is looked at (tillsRefused in a minute, then tokenWait each).
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ConnectionGate
{
public:
    struct Limits
    {
        int perAddress = 128;
        std::chrono::milliseconds requestDeadline{10000};
        int refusedBeforeWaiting = 30;
        std::chrono::milliseconds tokenWait{500};
    };
    // A connection that did not get through the TLS handshake: its peer and why (said at most
    // once a second per peer).
    using HandshakeFailed = std::function<void(const std::string &peer, const std::string &cause)>;

    explicit ConnectionGate(const Limits &limits);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate &) = delete;
    ConnectionGate &operator=(const ConnectionGate &) = delete;

    void onHandshakeFailed(HandshakeFailed report) { m_handshakeFailed = std::move(report); }
    // Lets the gate tell a handshake that failed from a connection that ended after one.
    static void watchHandshakes(SSL_CTX *context);

    // On the thread that serves the connection, before its first byte is read: false when its
    // address holds its share already.
    bool enter(socket_t sock);
    // After the library closed it; secure: a TLS connection, whose failed handshake is said.
    void leave(bool secure);
    // The request this thread serves came whole (its answer takes what it takes)...
    void requestRead();
    // ...and was answered: the connection waits for its next one from now. refusedToken: the
    // answer was a 401.
    void requestAnswered(const std::string &peer, bool refusedToken);
    // How long a request from peer waits before it is looked at (zero unless the address keeps
    // sending requests without a live token).
    std::chrono::milliseconds waitFor(const std::string &peer);

private:
    struct Entry
    {
        int watch = -1;   // a duplicate of the socket: shut down to cut it, never a reused number
        std::string peer;
        std::chrono::steady_clock::time_point waitingSince;
        bool reading = true;
        int requests = 0;
        bool cut = false;
    };
    struct Refusals
    {
        std::chrono::steady_clock::time_point since;
        int count = 0;
    };
    void watch();

    const Limits m_limits;
    HandshakeFailed m_handshakeFailed;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::map<std::uint64_t, Entry> m_entries;
    std::map<std::string, int> m_perPeer;
    std::map<std::string, Refusals> m_refusals;
    std::map<std::string, std::chrono::steady_clock::time_point> m_lastHandshakeReport;
    std::uint64_t m_next = 0;
    std::thread m_watcher;
};

// The library's server (httplib::Server or httplib::SSLServer) with the gate before every
// connection it takes up.
template <class Base>
class GatedServer : public Base
{
public:
    template <class... Args>
    explicit GatedServer(ConnectionGate &gate, Args &&...args) : Base(std::forward<Args>(args)...), m_gate(gate)
    {
    }

private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionGate &m_gate;
};

extern template class GatedServer<httplib::Server>;
extern template class GatedServer<httplib::SSLServer>;
