#pragma once

// Who may hold what of the server's connections: the tills' connections are kept whatever
// strangers send, and a stranger's are bounded before they are spent.
//
// A connection is a stranger's until a request on it was answered for a live token; from then
// on it is a till's. Strangers hold at most perAddress connections of one address and
// strangers in all; a new connection beyond either takes the place of the stranger
// connection that has waited longest for its request (of the same address first), so a till
// that connects now is read whatever strangers hold open. Beyond the strangers' bound, one
// that has sent nothing goes before one that began its request (a TLS handshake under way):
// a flood that opens connections and sends nothing would otherwise cut a till's connection
// a few hundred of its own after it came, while its handshake was still under way. One from
// an address the store's tills are answered at counts as begun from the start (it sends at
// once), never as more. A connection that is being answered
// is never cut for another. Tills' connections count towards the server's whole bound, and
// one token (a till) keeps at most perToken of them: a connection beyond is closed once
// answered (a till's connection is never cut under a request it is sending). At the whole
// bound with no stranger to cut, the till's connection idle longest makes room (its till opens
// another when it next asks): the tills' kept connections never take a new till's room.
//
// An address whose requests keep being refused for want of a live token waits before each
// further one is looked at (refusedBeforeWaiting in a minute, then tokenWait each); a request
// refused as malformed counts as one refused for want of a token.
#include "ExpiringMap.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ConnectionGate
{
public:
    struct Limits
    {
        int perAddress = 128;     // strangers' connections of one address
        int strangers = 1024;     // strangers' connections of every address
        int connections = 4096;   // every connection, the tills' too
        int perToken = 8;         // one till's (one token's)
        // TLS handshakes an address begins: a burst, then so many a second (an address the
        // store's tills are known at is not held to it).
        double handshakesBurst = 32;
        double handshakesPerSecond = 16;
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
    // The client began its request (the first bytes of a TLS handshake came): a stranger's
    // connection that has sent nothing is cut before it.
    void spoke(Id id);
    // Its request came whole and is being answered (never cut meanwhile)...
    void answering(Id id);
    // Whether the connection, answered for token (a live one), is kept for the till's next
    // request: false once that till holds perToken others.
    bool keepForToken(Id id, const std::string &token);
    // ...and was answered: for a live token (the connection is a till's from now), or refused
    // (the address is counted towards waiting).
    void answered(Id id, bool liveToken, bool refused);
    // Whether a till was answered for a live token from peer in the last day: its logins go
    // before strangers'.
    bool tillsAddress(const std::string &peer);
    // A login from peer was answered: refused (a wrong password, an unknown account) or not.
    void loginAnswered(const std::string &peer, bool refused);
    // Whether a login from peer was refused in the last five minutes: its next password checks
    // run on what the cores leave.
    bool loginsRefusedLately(const std::string &peer);
    // How long a request from peer waits before it is looked at (zero unless the address keeps
    // sending requests without a live token).
    std::chrono::milliseconds waitFor(const std::string &peer);
    // Whether peer may begin a TLS handshake now (and it is counted).
    bool handshakeAllowed(const std::string &peer);
    // A failed TLS handshake of peer is worth a line of the log (at most one a minute a peer).
    bool sayHandshakeFailed(const std::string &peer);
    // A stranger's refusal (or a check) from peer is worth a line of the log: each fault (its
    // status and what was asked) once a minute, and a few faults a minute an address. In
    // *since, how many of that fault were not said since it last was.
    bool sayRepeated(const std::string &peer, const std::string &fault, int *since);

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
        bool spoke = false;   // began its request
        std::string token;   // a till's
    };
    struct Refusals
    {
        std::chrono::steady_clock::time_point since;
        int count = 0;
    };
    // Whether what happened at key now is said (at most once a minute a key); in *since (when
    // given) how many were not since the last said.
    struct Said
    {
        int since = 0;
    };
    static bool sayOnceAMinute(ExpiringMap<Said> &said, const std::string &key,
                               std::chrono::steady_clock::time_point now, int *since);
    // The stranger connection of peer (any peer when empty) that waited longest, not busy: 0
    // when there is none (found in an index of those waiting, never by a look at each under
    // the lock every request's answer takes too).
    Id longestWaiting(const std::string &peer) const;
    void makeStranger(Id id, bool stranger);
    // entry no longer counts as its token's connection.
    void forgetTill(Id id);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::map<Id, Entry> m_entries;
    std::map<std::string, std::set<Id>> m_strangersOf;
    int m_strangers = 0;
    // The strangers' connections not being answered, the longest waiting first: those that
    // sent nothing, and those that began their request.
    using Waiting = std::set<std::pair<std::chrono::steady_clock::time_point, Id>>;
    Waiting m_waitingSilent;
    Waiting m_waitingSpoke;
    // The tills' connections not being answered, idle longest first.
    Waiting m_idleTills;
    std::map<std::string, Waiting> m_waitingOf;   // by address
    // entry (a stranger's, not being answered) waits, or no longer does.
    void waits(Id id, const Entry &entry);
    void waitsNoMore(Id id, const Entry &entry);
    // What is remembered of addresses, each for a while and of a bounded number of them; a
    // new address beyond the bound is not counted (every address it would displace counts).
    static constexpr size_t MostAddresses = 65536;
    // The refusals of the minute (forgotten two minutes after the last).
    ExpiringMap<Refusals> m_refusals{std::chrono::minutes(2), MostAddresses};
    // Addresses a till was answered at.
    ExpiringMap<bool> m_tillsAddresses{std::chrono::hours(24), 4096};
    // Addresses a login was refused at.
    ExpiringMap<bool> m_loginsRefused{std::chrono::minutes(5), MostAddresses};
    ExpiringMap<Said> m_handshakesSaid{std::chrono::minutes(1), MostAddresses};
    ExpiringMap<Said> m_refusalsSaid{std::chrono::minutes(1), MostAddresses};
    static constexpr int RefusalLinesAMinute = 10;
    ExpiringMap<Said> m_refusalLines{std::chrono::minutes(1), MostAddresses};   // since: the lines said this minute
    // Handshakes an address may begin now: gone (full again) once it began none for the time a
    // bucket takes to fill.
    struct Bucket
    {
        double tokens = 0;
    };
    ExpiringMap<Bucket> m_handshakes;
    std::map<std::string, std::set<Id>> m_tillsOf;
    Id m_next = 0;
};
