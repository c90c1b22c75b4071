#include "ConnectionGate.h"

#include <algorithm>

ConnectionGate::ConnectionGate(const Limits &limits)
    : m_limits(limits),
      m_handshakes(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(limits.handshakesBurst / limits.handshakesPerSecond)),
                   MostAddresses)
{
}

ConnectionGate::Id ConnectionGate::longestWaiting(const std::string &peer) const
{
    if (peer.empty()) {
        if (!m_waitingSilent.empty())
            return m_waitingSilent.begin()->second;
        return m_waitingSpoke.empty() ? 0 : m_waitingSpoke.begin()->second;
    }
    const auto of = m_waitingOf.find(peer);
    return of == m_waitingOf.end() || of->second.empty() ? 0 : of->second.begin()->second;
}

void ConnectionGate::waits(Id id, const Entry &entry)
{
    (entry.spoke ? m_waitingSpoke : m_waitingSilent).emplace(entry.waitingSince, id);
    m_waitingOf[entry.peer].emplace(entry.waitingSince, id);
}

void ConnectionGate::waitsNoMore(Id id, const Entry &entry)
{
    if (!(entry.spoke ? m_waitingSpoke : m_waitingSilent).erase({entry.waitingSince, id}))
        return;
    const auto of = m_waitingOf.find(entry.peer);
    if (of == m_waitingOf.end())
        return;
    of->second.erase({entry.waitingSince, id});
    if (of->second.empty())
        m_waitingOf.erase(of);
}

void ConnectionGate::makeStranger(Id id, bool stranger)
{
    const Entry &entry = m_entries.at(id);
    if (stranger) {
        m_strangersOf[entry.peer].insert(id);
        ++m_strangers;
        if (!entry.busy)
            waits(id, entry);
        return;
    }
    const auto of = m_strangersOf.find(entry.peer);
    if (of != m_strangersOf.end() && of->second.erase(id)) {
        --m_strangers;
        waitsNoMore(id, entry);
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
        m_idleTills.erase({m_entries.at(id).waitingSince, id});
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
    if (int(m_entries.size()) >= m_limits.connections && !cutOne(longestWaiting(std::string()))
        && !cutOne(m_idleTills.empty() ? 0 : m_idleTills.begin()->second))
        return 0;
    const Id id = ++m_next;
    const auto now = std::chrono::steady_clock::now();
    // A till's address speaks at once: its connection is not taken for a flood's silent one
    // in the moment before its first bytes are read.
    const bool speaksAtOnce = m_tillsAddresses.fresh(peer, now) != nullptr;
    m_entries.emplace(id, Entry{peer, now, false, false, speaksAtOnce, std::string()});
    makeStranger(id, true);
    return id;
}

void ConnectionGate::leave(Id id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    m_idleTills.erase({it->second.waitingSince, id});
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

void ConnectionGate::spoke(Id id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || it->second.spoke)
        return;
    Entry &entry = it->second;
    // Moved from the silent to the speaking, in its place of waiting.
    if (m_waitingSilent.erase({entry.waitingSince, id}))
        m_waitingSpoke.emplace(entry.waitingSince, id);
    entry.spoke = true;
}

void ConnectionGate::answering(Id id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    waitsNoMore(id, it->second);
    m_idleTills.erase({it->second.waitingSince, id});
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
    if (liveToken && !it->second.till) {
        makeStranger(id, false);
        it->second.till = true;
    }
    waitsNoMore(id, it->second);
    m_idleTills.erase({it->second.waitingSince, id});
    it->second.busy = false;
    // Waits for its next request, which it has not begun.
    it->second.spoke = false;
    it->second.waitingSince = now;
    if (!it->second.till)
        waits(id, it->second);
    else
        m_idleTills.emplace(now, id);
    if (liveToken)
        m_tillsAddresses.mark(it->second.peer, now);
    if (!refused)
        return;
    ExpiringMap<Refusals>::Entry *entry = m_refusals.mark(it->second.peer, now);
    if (!entry)
        return;
    Refusals &refusals = entry->value;
    if (now - refusals.since > std::chrono::minutes(1)) {
        refusals.since = now;
        refusals.count = 0;
    }
    ++refusals.count;
}

bool ConnectionGate::tillsAddress(const std::string &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tillsAddresses.fresh(peer, std::chrono::steady_clock::now());
}

void ConnectionGate::loginAnswered(const std::string &peer, bool refused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (refused)
        m_loginsRefused.mark(peer, std::chrono::steady_clock::now());
    else
        m_loginsRefused.erase(peer);
}

bool ConnectionGate::loginsRefusedLately(const std::string &peer)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Beyond the bound every address is taken to have been refused.
    return m_loginsRefused.fresh(peer, now) || m_loginsRefused.full(now);
}

std::chrono::milliseconds ConnectionGate::waitFor(const std::string &peer)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    const Refusals *refusals = m_refusals.fresh(peer, now);
    if (!refusals || refusals->count < m_limits.refusedBeforeWaiting || now - refusals->since > std::chrono::minutes(1))
        return std::chrono::milliseconds(0);
    return m_limits.tokenWait;
}

bool ConnectionGate::handshakeAllowed(const std::string &peer)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tillsAddresses.fresh(peer, now))
        return true;
    // A bucket gone is a full one.
    const ExpiringMap<Bucket>::Entry *before = m_handshakes.entry(peer);
    const bool refilled = !before || now - before->at >= m_handshakes.keep();
    const auto last = before ? before->at : now;
    ExpiringMap<Bucket>::Entry *entry = m_handshakes.mark(peer, now);
    if (!entry)
        return false;
    Bucket &bucket = entry->value;
    bucket.tokens = refilled ? m_limits.handshakesBurst
                             : std::min(m_limits.handshakesBurst,
                                        bucket.tokens
                                            + std::chrono::duration<double>(now - last).count() * m_limits.handshakesPerSecond);
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

bool ConnectionGate::sayOnceAMinute(ExpiringMap<Said> &said, const std::string &key,
                                    std::chrono::steady_clock::time_point now, int *since)
{
    if (Said *kept = said.fresh(key, now)) {
        ++kept->since;
        return false;
    }
    const ExpiringMap<Said>::Entry *before = said.entry(key);
    const int notSaid = before ? before->value.since : 0;
    ExpiringMap<Said>::Entry *entry = said.mark(key, now);
    if (!entry)
        return false;
    if (since)
        *since = notSaid;
    entry->value.since = 0;
    return true;
}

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
    Said *lines = m_refusalLines.fresh(peer, now);
    if (lines && lines->since >= RefusalLinesAMinute) {
        sayOnceAMinute(m_refusalsSaid, peer + '|' + fault, now, nullptr);
        return false;
    }
    if (!sayOnceAMinute(m_refusalsSaid, peer + '|' + fault, now, since))
        return false;
    if (!lines) {
        ExpiringMap<Said>::Entry *entry = m_refusalLines.mark(peer, now);
        if (!entry)
            return false;
        lines = &entry->value;
    }
    ++lines->since;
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
