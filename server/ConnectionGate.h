#pragma once

// Who may hold what of the server's connections: the tills' connections are kept whatever
// strangers send, and a stranger's are bounded before they are spent.
//
// A connection is a stranger's until a request on it was answered for a live token; from then
// on it is a till's. Strangers hold at most perAddress connections of one address and
// strangers in all; a new connection beyond either takes the place of the stranger
// connection that has waited longest for its request (of the same address first), so a till
// that connects now is read whatever strangers hold open. A connection that is being answered
// is never cut for another. Tills' connections count only towards the server's whole bound.
//
// An address whose requests keep being refused for want of a live token waits before each
// further one is looked at (refusedBeforeWaiting in a minute, then tokenWait each).
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ConnectionGate
{
public:
    struct Limits
    {
        int perAddress = 128;     // strangers' connections of one address
        int strangers = 1024;     // strangers' connections of every address
        int connections = 4096;   // every connection, the tills' too
        int refusedBeforeWaiting = 30;
        std::chrono::milliseconds tokenWait{500};
    };
    using Id = std::uint64_t;

    explicit ConnectionGate(const Limits &limits);
    ConnectionGate(const ConnectionGate &) = delete;
    ConnectionGate &operator=(const ConnectionGate &) = delete;

    const Limits &limits() const { return m_limits; }

    // A new connection from peer: its id (0: refused, the server holds its whole bound of
    // tills' connections), and in *cut the connections to close to make room for it.
    Id enter(const std::string &peer, std::vector<Id> *cut);
    void leave(Id id);
    // Its request came whole and is being answered (never cut meanwhile)...
    void answering(Id id);
    // ...and was answered: for a live token (the connection is a till's from now), or refused
    // one (the address is counted towards waiting).
    void answered(Id id, bool liveToken, bool refusedToken);
    // Whether a till was answered for a live token from peer lately: its logins go before
    // strangers'.
    bool tillsAddress(const std::string &peer);
    // A login from peer was answered: refused (a wrong password, an unknown account) or not.
    void loginAnswered(const std::string &peer, bool refused);
    // Whether a login from peer was refused in the last five minutes: its next password checks
    // run on what the cores leave.
    bool loginsRefusedLately(const std::string &peer);
    // How long a request from peer waits before it is looked at (zero unless the address keeps
    // sending requests without a live token).
    std::chrono::milliseconds waitFor(const std::string &peer);
    // A failed TLS handshake of peer is worth a line of the log (at most one a second a peer).
    bool sayHandshakeFailed(const std::string &peer);

    // Connections held now: strangers' and every one.
    int strangers() const;
    int connections() const;

private:
    struct Entry
    {
        std::string peer;
        std::chrono::steady_clock::time_point waitingSince;
        bool till = false;
        bool busy = false;
    };
    struct Refusals
    {
        std::chrono::steady_clock::time_point since;
        int count = 0;
    };
    // The stranger connection of peer (any peer when empty) that waited longest, not busy: 0
    // when there is none.
    Id longestWaiting(const std::string &peer) const;
    void makeStranger(Id id, bool stranger);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::map<Id, Entry> m_entries;
    std::map<std::string, std::set<Id>> m_strangersOf;
    int m_strangers = 0;
    static constexpr size_t MostRefusedAddresses = 65536;
    std::map<std::string, Refusals> m_refusals;
    std::chrono::steady_clock::time_point m_refusalsPruned;
    std::map<std::string, std::chrono::steady_clock::time_point> m_tillsAddresses;
    std::map<std::string, std::chrono::steady_clock::time_point> m_loginsRefused;
    std::chrono::steady_clock::time_point m_loginsRefusedPruned;
    std::map<std::string, std::chrono::steady_clock::time_point> m_lastHandshakeReport;
    Id m_next = 0;
};
