#include "ConnectionGate.h"

#include <algorithm>

ConnectionGate::ConnectionGate(const Limits &limits) : m_limits(limits)
{
}

ConnectionGate::Id ConnectionGate::longestWaiting(const std::string &peer) const
{
    Id found = 0;
    std::chrono::steady_clock::time_point since;
    const auto consider = [&](Id id) {
        const Entry &entry = m_entries.at(id);
        if (!entry.busy && (found == 0 || entry.waitingSince < since)) {
            found = id;
            since = entry.waitingSince;
        }
    };
    if (!peer.empty()) {
        const auto of = m_strangersOf.find(peer);
        if (of != m_strangersOf.end())
            for (const Id id : of->second)
                consider(id);
        return found;
    }
    for (const auto &[id, entry] : m_entries)
        if (!entry.till)
            consider(id);
    return found;
}

void ConnectionGate::makeStranger(Id id, bool stranger)
{
    const Entry &entry = m_entries.at(id);
    if (stranger) {
        m_strangersOf[entry.peer].insert(id);
        ++m_strangers;
        return;
    }
    const auto of = m_strangersOf.find(entry.peer);
    if (of != m_strangersOf.end() && of->second.erase(id)) {
        --m_strangers;
        if (of->second.empty())
            m_strangersOf.erase(of);
    }
}

ConnectionGate::Id ConnectionGate::enter(const std::string &peer, std::vector<Id> *cut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each connection cut here leaves at once, so that the next arrival counts it gone.
    const auto cutOne = [&](Id id) {
        if (id == 0)
            return false;
        makeStranger(id, false);
        forgetTill(id);
        m_entries.erase(id);
        cut->push_back(id);
        return true;
    };
    const auto of = m_strangersOf.find(peer);
    if (of != m_strangersOf.end() && int(of->second.size()) >= m_limits.perAddress && !cutOne(longestWaiting(peer)))
        return 0;
    if (m_strangers >= m_limits.strangers && !cutOne(longestWaiting(std::string())))
        return 0;
    if (int(m_entries.size()) >= m_limits.connections && !cutOne(longestWaiting(std::string())))
        return 0;
    const Id id = ++m_next;
    m_entries.emplace(id, Entry{peer, std::chrono::steady_clock::now(), false, false, std::string()});
    makeStranger(id, true);
    return id;
}

void ConnectionGate::leave(Id id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    makeStranger(id, false);
    forgetTill(id);
    m_entries.erase(it);
}

void ConnectionGate::forgetTill(Id id)
{
    Entry &entry = m_entries.at(id);
    if (entry.token.empty())
        return;
    const auto of = m_tillsOf.find(entry.token);
    if (of != m_tillsOf.end()) {
        of->second.erase(id);
        if (of->second.empty())
            m_tillsOf.erase(of);
    }
    entry.token.clear();
}

void ConnectionGate::answering(Id id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it != m_entries.end())
        it->second.busy = true;
}

bool ConnectionGate::keepForToken(Id id, const std::string &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    if (it->second.token == token)
        return true;
    forgetTill(id);
    std::set<Id> &of = m_tillsOf[token];
    if (int(of.size()) >= m_limits.perToken) {
        // That till holds its share already: this connection ends with its answer.
        return false;
    }
    of.insert(id);
    it->second.token = token;
    return true;
}

void ConnectionGate::answered(Id id, bool liveToken, bool refused)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->second.busy = false;
    it->second.waitingSince = now;
    if (liveToken && !it->second.till) {
        makeStranger(id, false);
        it->second.till = true;
    }
    if (liveToken) {
        // Kept small: an address no till was answered at for a day is a stranger's again.
        if (m_tillsAddresses.size() >= 4096 && !m_tillsAddresses.count(it->second.peer))
            for (auto old = m_tillsAddresses.begin(); old != m_tillsAddresses.end();)
                old = now - old->second > std::chrono::hours(24) ? m_tillsAddresses.erase(old) : std::next(old);
        if (m_tillsAddresses.size() < 4096 || m_tillsAddresses.count(it->second.peer))
            m_tillsAddresses[it->second.peer] = now;
    }
    if (!refused)
        return;
    // Addresses not refused for two minutes are forgotten, looked for now and then; beyond
    // the bound a new address is not counted (every address it would displace is counting).
    if (now - m_refusalsPruned > std::chrono::seconds(10)) {
        m_refusalsPruned = now;
        for (auto old = m_refusals.begin(); old != m_refusals.end();)
            old = now - old->second.since > std::chrono::minutes(2) ? m_refusals.erase(old) : std::next(old);
    }
    if (m_refusals.size() >= MostRefusedAddresses && !m_refusals.count(it->second.peer))
        return;
    Refusals &refusals = m_refusals[it->second.peer];
    if (now - refusals.since > std::chrono::minutes(1)) {
        refusals.since = now;
        refusals.count = 0;
    }
    ++refusals.count;
}

bool ConnectionGate::tillsAddress(const std::string &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_tillsAddresses.find(peer);
    return it != m_tillsAddresses.end() && std::chrono::steady_clock::now() - it->second < std::chrono::hours(24);
}

void ConnectionGate::loginAnswered(const std::string &peer, bool refused)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!refused) {
        m_loginsRefused.erase(peer);
        return;
    }
    if (now - m_loginsRefusedPruned > std::chrono::seconds(10)) {
        m_loginsRefusedPruned = now;
        for (auto old = m_loginsRefused.begin(); old != m_loginsRefused.end();)
            old = now - old->second > std::chrono::minutes(5) ? m_loginsRefused.erase(old) : std::next(old);
    }
    if (m_loginsRefused.size() < MostRefusedAddresses || m_loginsRefused.count(peer))
        m_loginsRefused[peer] = now;
}

bool ConnectionGate::loginsRefusedLately(const std::string &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_loginsRefused.find(peer);
    // Beyond the bound every address is taken to have been refused.
    if (it == m_loginsRefused.end())
        return m_loginsRefused.size() >= MostRefusedAddresses;
    return std::chrono::steady_clock::now() - it->second < std::chrono::minutes(5);
}

std::chrono::milliseconds ConnectionGate::waitFor(const std::string &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_refusals.find(peer);
    if (it == m_refusals.end() || it->second.count < m_limits.refusedBeforeWaiting
        || std::chrono::steady_clock::now() - it->second.since > std::chrono::minutes(1))
        return std::chrono::milliseconds(0);
    return m_limits.tokenWait;
}

bool ConnectionGate::handshakeAllowed(const std::string &peer)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto till = m_tillsAddresses.find(peer);
    if (till != m_tillsAddresses.end() && now - till->second < std::chrono::hours(24))
        return true;
    const double refill = m_limits.handshakesBurst / m_limits.handshakesPerSecond;
    if (m_handshakes.size() >= MostRefusedAddresses && !m_handshakes.count(peer)) {
        // A full bucket is no different from none: those go first.
        for (auto it = m_handshakes.begin(); it != m_handshakes.end();)
            it = std::chrono::duration<double>(now - it->second.at).count() > refill ? m_handshakes.erase(it)
                                                                                     : std::next(it);
        if (m_handshakes.size() >= MostRefusedAddresses)
            return false;
    }
    auto found = m_handshakes.find(peer);
    if (found == m_handshakes.end())
        found = m_handshakes.emplace(peer, Bucket{m_limits.handshakesBurst, now}).first;
    Bucket &bucket = found->second;
    bucket.tokens = std::min(m_limits.handshakesBurst,
                             bucket.tokens
                                 + std::chrono::duration<double>(now - bucket.at).count() * m_limits.handshakesPerSecond);
    bucket.at = now;
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

namespace {
// Whether what happened at peer now is said (at most once a minute a peer); in *since (when
// given) how many were not since the last said. The map is kept to the peers of the last minute.
template <class Map>
bool sayOnceAMinute(Map &said, const std::string &peer, std::chrono::steady_clock::time_point now, int *since)
{
    const auto it = said.find(peer);
    if (it != said.end() && now - it->second.at < std::chrono::minutes(1)) {
        ++it->second.since;
        return false;
    }
    if (since)
        *since = it == said.end() ? 0 : it->second.since;
    if (it == said.end() && said.size() >= 65536) {
        for (auto old = said.begin(); old != said.end();)
            old = now - old->second.at >= std::chrono::minutes(1) ? said.erase(old) : std::next(old);
        if (said.size() >= 65536)
            return false;
    }
    auto &entry = said[peer];
    entry.at = now;
    entry.since = 0;
    return true;
}
} // namespace

bool ConnectionGate::sayHandshakeFailed(const std::string &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return sayOnceAMinute(m_handshakesSaid, peer, std::chrono::steady_clock::now(), nullptr);
}

bool ConnectionGate::sayRepeated(const std::string &peer, const std::string &fault, int *since)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A few different faults an address a minute, each once.
    auto lines = m_refusalLines.find(peer);
    if (lines != m_refusalLines.end() && now - lines->second.at >= std::chrono::minutes(1)) {
        m_refusalLines.erase(lines);
        lines = m_refusalLines.end();
    }
    if (lines != m_refusalLines.end() && lines->second.since >= RefusalLinesAMinute) {
        sayOnceAMinute(m_refusalsSaid, peer + '|' + fault, now, nullptr);
        return false;
    }
    if (!sayOnceAMinute(m_refusalsSaid, peer + '|' + fault, now, since))
        return false;
    if (lines == m_refusalLines.end()) {
        if (m_refusalLines.size() >= 65536)
            for (auto old = m_refusalLines.begin(); old != m_refusalLines.end();)
                old = now - old->second.at >= std::chrono::minutes(1) ? m_refusalLines.erase(old) : std::next(old);
        if (m_refusalLines.size() >= 65536)
            return false;
        lines = m_refusalLines.emplace(peer, Said{now, 0}).first;
    }
    ++lines->second.since;
    return true;
}

int ConnectionGate::strangers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strangers;
}

int ConnectionGate::connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
}
