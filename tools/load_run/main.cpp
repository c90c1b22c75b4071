// A day of many tills on one back-office server, on loopback: for each number of tills, a
// server on fresh demo books in a folder of its own, the tills posting a day's mix for a
// bounded time and count (see LoadTills.h), then the server stopped and its books checked:
// the books' audit finds nothing, and every document a till settled is booked exactly once,
// none it was refused. Prints bills booked per second, a bill's save (p50/p90/p99),
// refusals, resends and the server's memory.
//
//   load_run [--tills 1,8,32] [--seconds 20] [--documents 2000] [--seed 1]
//   load_run --server http://127.0.0.1:PORT --books FILE [--tills N] ...   a server given
//
// Exits 0 when every run was clean, 1 when a check found a fault, 2 on a wrong command line.
#include "BooksAudit.h"
#include "LoadTills.h"
#include "ServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

struct Options
{
    QList<int> tills{1, 8, 32};
    int seconds = 20;
    int documents = 2000;
    quint32 seed = 1;
    QString server;   // given: no server of our own
    QString books;
};

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The server's resident memory over the run, sampled.
class MemoryWatch
{
public:
    explicit MemoryWatch(qint64 pid) : m_pid(pid)
    {
        if (pid <= 0)
            return;
        m_startKb = statusKb(pid, "VmRSS");
        m_thread = std::thread([this] {
            while (!m_stop) {
                const qint64 kb = statusKb(m_pid, "VmRSS");
                if (kb > m_peakKb)
                    m_peakKb = kb;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~MemoryWatch() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 startKb() const { return m_startKb; }
    qint64 sampledPeakKb() const { return m_peakKb; }

private:
    qint64 m_pid;
    qint64 m_startKb = -1;
    std::atomic<qint64> m_peakKb{-1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

bool parse(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &name = args.at(i);
        if (i + 1 >= args.size())
            return false;
        const QString value = args.at(++i);
        bool ok = true;
        if (name == QLatin1String("--tills")) {
            o.tills.clear();
            for (const QString &n : value.split(QLatin1Char(','))) {
                o.tills << n.toInt(&ok);
                if (!ok || o.tills.last() < 1)
                    return false;
            }
        } else if (name == QLatin1String("--seconds")) {
            o.seconds = value.toInt(&ok);
        } else if (name == QLatin1String("--documents")) {
            o.documents = value.toInt(&ok);
        } else if (name == QLatin1String("--seed")) {
            o.seed = value.toUInt(&ok);
        } else if (name == QLatin1String("--server")) {
            o.server = value;
        } else if (name == QLatin1String("--books")) {
            o.books = value;
        } else {
            return false;
        }
        if (!ok)
            return false;
    }
    return o.server.isEmpty() == o.books.isEmpty() && o.seconds > 0 && o.documents > 0;
}

void printFaults(const char *what, const QStringList &faults)
{
    std::printf("  %s: %lld\n", what, static_cast<long long>(faults.size()));
    for (int i = 0; i < faults.size() && i < 20; ++i)
        std::printf("    %s\n", qPrintable(faults.at(i)));
}

// One run at `tills` tills; true when clean.
bool runOnce(const Options &o, int tills)
{
    QTemporaryDir dir;
    QString books = o.books;
    QString url = o.server;
    std::unique_ptr<ServerProcess> server;
    if (url.isEmpty()) {
        books = dir.filePath(QStringLiteral("books.db"));
        const QString seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
        if (!LoadTills::prepareBooks(seed, books)) {
            std::printf("the demo books could not be made from %s\n", qPrintable(seed));
            return false;
        }
    }
    const BooksAudit::Openings openings = BooksAudit::openingsNow(books);
    if (url.isEmpty()) {
        server = std::make_unique<ServerProcess>(
            QStringList{"--listen", "127.0.0.1:0", "--books", books, "--log", dir.filePath(QStringLiteral("server.log"))},
            dir.filePath(QStringLiteral("server.err")));
        if (!server->waitListening()) {
            std::printf("the server did not start:\n%s\n", qPrintable(server->log()));
            return false;
        }
        url = server->url();
    }
    MemoryWatch memory(server ? server->processId() : 0);

    LoadTills::Plan plan;
    plan.url = url;
    plan.tills = tills;
    plan.msecs = qint64(o.seconds) * 1000;
    plan.documentsPerTill = o.documents;
    plan.seed = o.seed;
    LoadTills::Run run(plan);
    const bool started = run.start();
    const bool finished = started && run.finish(o.seconds * 1000 + 300000);
    const LoadTills::Figures f = run.figures();
    memory.stop();
    const qint64 hwmKb = server ? statusKb(server->processId(), "VmHWM") : -1;
    int exitCode = -1;
    const bool stopped = !server || (server->terminate(&exitCode) && exitCode == 0);

    const QStringList once = LoadTills::bookedOnce(books, run.documents());
    const QStringList audit = BooksAudit::audit(books, dir.filePath(QStringLiteral("no-ledger.db")), openings);

    const double seconds = double(f.postingMsecs) / 1000.0;
    std::printf("%d till%s, %.1f s of posting:\n", tills, tills == 1 ? "" : "s", seconds);
    std::printf("  booked: %lld bills (%.1f a second), %lld returns, %lld top-ups\n",
                static_cast<long long>(f.billsBooked), seconds > 0 ? double(f.billsBooked) / seconds : 0.0,
                static_cast<long long>(f.returnsBooked), static_cast<long long>(f.topUpsBooked));
    std::printf("  a bill's save: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms (%zu saves)\n",
                LoadTills::percentile(f.billSaveMs, 50), LoadTills::percentile(f.billSaveMs, 90),
                LoadTills::percentile(f.billSaveMs, 99), f.billSaveMs.size());
    std::printf("  refusals: %lld, resends of kept documents: %lld, posts without an answer: %lld\n",
                static_cast<long long>(f.refusals), static_cast<long long>(f.resends),
                static_cast<long long>(f.noAnswers));
    for (auto it = f.refusedFor.constBegin(); it != f.refusedFor.constEnd(); ++it)
        std::printf("    refused %d: %s\n", it.value(), qPrintable(it.key()));
    if (server)
        std::printf("  server memory: %.1f MiB at the start, peak %.1f MiB sampled, VmHWM %.1f MiB\n",
                    double(memory.startKb()) / 1024.0, double(memory.sampledPeakKb()) / 1024.0,
                    double(hwmKb) / 1024.0);
    if (!started)
        std::printf("  the tills did not start\n");
    if (!finished)
        std::printf("  the tills did not finish in time\n");
    if (!stopped)
        std::printf("  the server did not stop cleanly (exit %d)\n", exitCode);
    printFaults("faults the tills saw", f.faults);
    printFaults("documents not booked exactly once", once);
    printFaults("audit findings", audit);
    std::fflush(stdout);
    return started && finished && stopped && f.faults.isEmpty() && once.isEmpty() && audit.isEmpty()
        && f.stillKept == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(QCoreApplication::arguments(), options)) {
        std::fprintf(stderr, "usage: load_run [--tills 1,8,32] [--seconds 20] [--documents 2000] [--seed 1]\n"
                             "                [--server http://127.0.0.1:PORT --books FILE]\n");
        return 2;
    }
    bool clean = true;
    for (const int tills : qAsConst(options.tills))
        clean = runOnce(options, tills) && clean;
    std::printf("%s\n", clean ? "clean" : "NOT CLEAN");
    return clean ? 0 : 1;
}
