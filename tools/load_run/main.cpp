// A day of many tills on one back-office server, on loopback: for each number of tills, a
// server on fresh demo books in a folder of its own, the tills posting a day's mix for a
// bounded time and count (see LoadTills.h), then the server stopped and its books checked:
// the books' audit finds nothing, and every document a till settled is booked exactly once,
// none it was refused. Prints bills booked per second, a bill's save (p50/p90/p99),
// refusals, resends and the server's memory.
//
// On PostgreSQL each run's books are a new database of the cluster named (the demo books
// moved into it by the server's own --import), served by one server or by several at once
// over the same database, the tills dealt out among them: the same checks hold for them as
// for one office.
//
//   load_run [--tills 1,8,32] [--seconds 20] [--documents 2000] [--seed 1]
//   load_run --postgres CONNINFO [--servers 2] ...   books on the cluster CONNINFO names
//   load_run --server http://127.0.0.1:PORT --books FILE [--tills N] ...   a server given
//
// Run as the office's tests run on PostgreSQL (BO_TEST_ENGINE, tests/run-on-postgres.sh), it
// takes their cluster (BO_TEST_POSTGRES). Exits 0 when every run was clean, 1 when a check
// found a fault, 2 on a wrong command line, 77 when PostgreSQL was asked for and cannot be
// had.
#include "BoDatabase.h"
#include "BooksAudit.h"
#include "LoadTills.h"
#include "ServerProcess.h"
#include "TestBooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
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
    int servers = 1;      // of our own, over the same books (PostgreSQL's only)
    bool postgres = false;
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
        } else if (name == QLatin1String("--servers")) {
            o.servers = value.toInt(&ok);
        } else if (name == QLatin1String("--postgres")) {
            // Named as the office's tests name their cluster, so that its databases are
            // made and dropped the one way (TestBooks).
            qputenv("BO_TEST_POSTGRES", value.toUtf8());
            qputenv("BO_TEST_ENGINE", "postgresql");
        } else {
            return false;
        }
        if (!ok)
            return false;
    }
    o.postgres = TestBooks::onPostgres();
    // Several processes share books only where the engine books for all of them.
    return o.server.isEmpty() == o.books.isEmpty() && o.seconds > 0 && o.documents > 0 && o.servers >= 1
        && (o.servers == 1 || (o.postgres && o.server.isEmpty())) && !(o.postgres && !o.server.isEmpty());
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
    QStringList urls;
    if (!o.server.isEmpty())
        urls << o.server;
    std::vector<std::unique_ptr<ServerProcess>> servers;
    if (urls.isEmpty()) {
        const QString file = dir.filePath(QStringLiteral("books.db"));
        const QString seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
        if (!LoadTills::prepareBooks(seed, file)) {
            std::printf("the demo books could not be made from %s\n", qPrintable(seed));
            return false;
        }
        books = file;
        if (o.postgres) {
            QString why;
            books = ServerProcess::importedBooks(file, &why);
            if (books.isEmpty()) {
                std::printf("%s\n", qPrintable(why));
                return false;
            }
        }
    }
    const BooksAudit::Openings openings = BooksAudit::openingsNow(books);
    for (int i = 1; o.server.isEmpty() && i <= o.servers; ++i) {
        QStringList arguments{"--listen", "127.0.0.1:0"};
        arguments << ServerProcess::servingArguments(books, dir.filePath(QStringLiteral("data-%1").arg(i)));
        arguments << "--log" << dir.filePath(QStringLiteral("server-%1.log").arg(i));
        servers.push_back(std::make_unique<ServerProcess>(arguments, dir.filePath(QStringLiteral("server-%1.err").arg(i))));
        if (!servers.back()->waitListening()) {
            std::printf("the server did not start:\n%s\n", qPrintable(servers.back()->log()));
            return false;
        }
        urls << servers.back()->url();
    }
    std::vector<std::unique_ptr<MemoryWatch>> memory;
    for (const auto &server : servers)
        memory.push_back(std::make_unique<MemoryWatch>(server->processId()));

    LoadTills::Plan plan;
    plan.urls = urls;
    plan.tills = tills;
    plan.msecs = qint64(o.seconds) * 1000;
    plan.documentsPerTill = o.documents;
    plan.seed = o.seed;
    LoadTills::Run run(plan);
    const bool started = run.start();
    const bool finished = started && run.finish(o.seconds * 1000 + 300000);
    const LoadTills::Figures f = run.figures();
    std::vector<qint64> hwmKb;
    for (size_t i = 0; i < servers.size(); ++i) {
        memory[i]->stop();
        hwmKb.push_back(statusKb(servers[i]->processId(), "VmHWM"));
    }
    int exitCode = 0;
    bool stopped = true;
    for (const auto &server : servers) {
        int code = -1;
        if (!server->terminate(&code) || code != 0) {
            stopped = false;
            exitCode = code;
        }
    }

    const QStringList once = LoadTills::bookedOnce(books, run.documents());
    const QStringList audit = BooksAudit::audit(books, dir.filePath(QStringLiteral("no-ledger.db")), openings);

    const double seconds = double(f.postingMsecs) / 1000.0;
    const QString where = (o.postgres ? QStringLiteral("PostgreSQL books") : QStringLiteral("SQLite books"))
        + (servers.size() > 1 ? QStringLiteral(", %1 servers").arg(servers.size()) : QString());
    std::printf("%d till%s (%s), %.1f s of posting:\n", tills, tills == 1 ? "" : "s", qPrintable(where), seconds);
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
    for (size_t i = 0; i < servers.size(); ++i)
        std::printf("  server%s memory: %.1f MiB at the start, peak %.1f MiB sampled, VmHWM %.1f MiB\n",
                    servers.size() > 1 ? qPrintable(QStringLiteral(" %1").arg(i + 1)) : "",
                    double(memory[i]->startKb()) / 1024.0, double(memory[i]->sampledPeakKb()) / 1024.0,
                    double(hwmKb[i]) / 1024.0);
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
                             "                [--postgres CONNINFO [--servers N] | --server http://127.0.0.1:PORT --books FILE]\n");
        return 2;
    }
    if (options.postgres) {
        const QString missing = TestBooks::postgresMissing();
        if (!missing.isEmpty()) {
            std::printf("SKIP: %s\n", qPrintable(missing));
            return 77;
        }
    }
    bool clean = true;
    for (const int tills : qAsConst(options.tills))
        clean = runOnce(options, tills) && clean;
    std::printf("%s\n", clean ? "clean" : "NOT CLEAN");
    return clean ? 0 : 1;
}
