#include "BoSaveTimes.h"

#include <cmath>

namespace bo {

namespace {

constexpr double FirstMicros = 100.0;
constexpr double Step = 1.2;

} // namespace

const char *SaveTimes::phaseName(Phase phase)
{
    switch (phase) {
    case Admit: return "admit";
    case Turn: return "turn";
    case Read: return "read";
    case Decide: return "decide";
    case Write: return "write";
    case Again: return "again";
    case Answer: return "answer";
    case PhaseCount: break;
    }
    return "?";
}

int SaveTimes::bucketOf(qint64 micros)
{
    if (micros < FirstMicros)
        return 0;
    const int bucket = 1 + int(std::floor(std::log(double(micros) / FirstMicros) / std::log(Step)));
    return bucket < Buckets ? bucket : Buckets - 1;
}

qint64 SaveTimes::bucketFloor(int bucket)
{
    return bucket <= 0 ? 0 : qint64(std::ceil(FirstMicros * std::pow(Step, bucket - 1)));
}

void SaveTimes::add(const std::array<qint64, PhaseCount> &micros)
{
    qint64 whole = 0;
    for (const qint64 m : micros)
        whole += m;
    const int bucket = bucketOf(whole);
    m_count[bucket].fetch_add(1, std::memory_order_relaxed);
    for (int p = 0; p < PhaseCount; ++p)
        m_sum[bucket][p].fetch_add(micros[p], std::memory_order_relaxed);
}

SaveTimes::Summary SaveTimes::summary() const
{
    Summary s;
    std::array<qint64, Buckets> counts{};
    for (int b = 0; b < Buckets; ++b) {
        counts[b] = m_count[b].load(std::memory_order_relaxed);
        s.documents += counts[b];
    }
    if (s.documents == 0)
        return s;
    // A percentile's bucket: the first whose documents and those before reach it.
    const auto bucketAt = [&](double p) {
        const double reach = p / 100.0 * double(s.documents);
        qint64 seen = 0;
        for (int b = 0; b < Buckets; ++b) {
            seen += counts[b];
            if (double(seen) >= reach)
                return b;
        }
        return Buckets - 1;
    };
    const int p90 = bucketAt(90);
    s.wholeP50 = bucketFloor(bucketAt(50));
    s.wholeP90 = bucketFloor(p90);
    std::array<double, PhaseCount> all{}, tail{};
    for (int b = 0; b < Buckets; ++b) {
        if (b >= p90)
            s.tailDocuments += counts[b];
        for (int p = 0; p < PhaseCount; ++p) {
            const double sum = double(m_sum[b][p].load(std::memory_order_relaxed));
            all[p] += sum;
            if (b >= p90)
                tail[p] += sum;
        }
    }
    for (int p = 0; p < PhaseCount; ++p) {
        s.meanAll[p] = all[p] / double(s.documents);
        s.meanTail[p] = s.tailDocuments ? tail[p] / double(s.tailDocuments) : 0.0;
    }
    return s;
}

QString SaveTimes::report() const
{
    const Summary s = summary();
    QString all, tail;
    for (int p = 0; p < PhaseCount; ++p) {
        all += QStringLiteral(" %1 %2").arg(QLatin1String(phaseName(Phase(p)))).arg(s.meanAll[p] / 1000.0, 0, 'f', 2);
        tail += QStringLiteral(" %1 %2").arg(QLatin1String(phaseName(Phase(p)))).arg(s.meanTail[p] / 1000.0, 0, 'f', 2);
    }
    return QStringLiteral("documents %1, in the office p50 from %2 ms, p90 from %3 ms\n"
                          "mean ms:%4\n"
                          "mean ms of the %5 at and past the p90:%6\n")
        .arg(s.documents)
        .arg(double(s.wholeP50) / 1000.0, 0, 'f', 2)
        .arg(double(s.wholeP90) / 1000.0, 0, 'f', 2)
        .arg(all)
        .arg(s.tailDocuments)
        .arg(tail);
}

} // namespace bo
