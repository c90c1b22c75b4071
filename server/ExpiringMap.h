#pragma once

// What the front remembers of a key (an address, a token, a device) for a while: each entry
// carries the moment it was last marked, is taken as gone once that is `keep` ago, and the map
// never holds more than `most` entries whatever arrives. When a new key finds it full, the
// entries gone are dropped first; if it is still full, the new key is either not kept (what
// is kept is worth more than a newcomer: a count that holds a flood back) or takes the place
// of the entry marked longest ago (a newcomer is worth more: a till's token). Not locked: the
// owner's lock covers it.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

template <class Value>
class ExpiringMap
{
public:
    using Clock = std::chrono::steady_clock;
    enum class WhenFull { KeepOld, DropOldest };
    struct Entry
    {
        Value value{};
        Clock::time_point at;
    };

    ExpiringMap(Clock::duration keep, std::size_t most, WhenFull whenFull = WhenFull::KeepOld)
        : m_keep(keep), m_most(most), m_whenFull(whenFull)
    {
    }

    Clock::duration keep() const { return m_keep; }

    // key's entry however long ago it was marked (nullptr: none).
    Entry *entry(const std::string &key)
    {
        const auto it = m_entries.find(key);
        return it == m_entries.end() ? nullptr : &it->second;
    }
    // key's value if it was marked within keep of now (nullptr: none, or gone).
    Value *fresh(const std::string &key, Clock::time_point now)
    {
        Entry *found = entry(key);
        return found && now - found->at < m_keep ? &found->value : nullptr;
    }
    // key's entry marked now, made (with a default value) if it is new or was gone: nullptr,
    // keeping nothing, when it is new and the map is full of others kept.
    Entry *mark(const std::string &key, Clock::time_point now)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            if (full(now)) {
                if (m_whenFull == WhenFull::KeepOld)
                    return nullptr;
                m_entries.erase(std::min_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
                    return a.second.at < b.second.at;
                }));
            }
            it = m_entries.emplace(key, Entry{}).first;
        } else if (now - it->second.at >= m_keep) {
            it->second.value = Value{};
        }
        it->second.at = now;
        return &it->second;
    }
    void erase(const std::string &key) { m_entries.erase(key); }
    // Whether it holds its most entries, once those gone are dropped.
    bool full(Clock::time_point now)
    {
        if (m_entries.size() < m_most)
            return false;
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = now - it->second.at >= m_keep ? m_entries.erase(it) : std::next(it);
        return m_entries.size() >= m_most;
    }
    std::size_t size() const { return m_entries.size(); }

private:
    const Clock::duration m_keep;
    const std::size_t m_most;
    const WhenFull m_whenFull;
    std::unordered_map<std::string, Entry> m_entries;
};
