#pragma once

// Where a counter's document spends its time inside the office, kept as a bounded set of
// counters (no line a document): the documents are counted by their whole time in the office
// in buckets a fifth apart, and each bucket sums each phase's time of its documents. So the
// slow tail (the saves at and past a percentile) shows which phase made it slow, not only the
// average. Cheap enough to keep always: a handful of atomic additions a document.
#include <QString>

#include <array>
#include <atomic>
#include <chrono>

namespace bo {

class SaveTimes
{
public:
    enum Phase
    {
        Admit,      // the token's check and the request's body read
        Turn,       // waiting for the store's turn in this office (SQLite: the one writer's)
        Read,       // the database's round trips of the reads (with the BEGIN and its locks)
        Decide,     // the office's own work between them
        Write,      // the write's round trip: the store's lock, the check, the write, the COMMIT
        Again,      // a document decided again, the lock held from its start: its first try
        Answer,     // what follows the commit: the notices kept, the reply's text
        PhaseCount
    };
    static const char *phaseName(Phase phase);

    static constexpr int Buckets = 64;
    // The bucket of a document whose whole time was `micros`: 0 up to 100 µs, then each a
    // fifth longer than the one before (the last takes all past some 8 s).
    static int bucketOf(qint64 micros);
    // The least time of a bucket's documents, µs.
    static qint64 bucketFloor(int bucket);

    // One document's phases (µs); its whole time is their sum.
    void add(const std::array<qint64, PhaseCount> &micros);

    struct Summary
    {
        qint64 documents = 0;
        qint64 wholeP50 = 0, wholeP90 = 0;   // bucket floors, µs
        // Each phase's mean over every document, and over those at and past the p90's bucket.
        std::array<double, PhaseCount> meanAll{};
        std::array<double, PhaseCount> meanTail{};
        qint64 tailDocuments = 0;
    };
    Summary summary() const;
    // The summary as lines of text, for a load run to read.
    QString report() const;

private:
    std::array<std::atomic<qint64>, Buckets> m_count{};
    std::array<std::array<std::atomic<qint64>, PhaseCount>, Buckets> m_sum{};
};

// A phase's clock: the µs since it was last read.
class PhaseClock
{
public:
    PhaseClock() : m_at(std::chrono::steady_clock::now()) {}
    qint64 lap()
    {
        const auto now = std::chrono::steady_clock::now();
        const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(now - m_at).count();
        m_at = now;
        return micros;
    }

private:
    std::chrono::steady_clock::time_point m_at;
};

} // namespace bo
