// A day of many tills on back-office servers, on loopback: for each run, servers on fresh demo
// books in a folder of their own, the tills posting a day's mix for a bounded time and count
// (see LoadTills.h), then the servers stopped and the books checked: the books' audit finds
// nothing, every document a till settled is booked exactly once in its till's store and none
// it was refused, and each store's numbers run unbroken. Prints bills booked per second, a
// bill's save (p50/p90/p99), refusals, resends, the servers' memory and what the machine's
// cores did meanwhile (the servers', the database's, the tills' own), then a table of all runs.
//
// The tills are dealt out among a chain's stores (--stores: the demo store, its branch and
// copies of the demo store made for the run) and among the servers (--servers). On
// PostgreSQL each run's books are a new database of the cluster named (the demo books moved
// into it by the server's own --import), served by one server or several at once over the
// same database: the same checks hold for them as for one office. Lists of tills, stores and
// servers are run in turn, each combination once a round.
//
//   load_run [--tills 1,8,32] [--seconds 20] [--documents 2000] [--seed 1] [--stores 1]
//   load_run --postgres CONNINFO [--servers 1,2,4] [--stores 8,1] [--also-sqlite] [--rounds 1] ...
//            [--books-connections 8,16]   each server's connections to the books, in turn
//   load_run --server http://127.0.0.1:PORT --books FILE [--tills N] ...   a server given
//   load_run --server https://HOST:PORT --pin SHA256 --books FILE ...      one with its certificate pinned
//
// --also-sqlite runs SQLite books with one server beside each PostgreSQL turn (the same tills
// and stores), for the comparison in one run. Run as the office's tests run on PostgreSQL
// (BO_TEST_ENGINE, tests/run-on-postgres.sh), it takes their cluster (BO_TEST_POSTGRES). Exits
// 0 when every run was clean, 1 when a check found a fault, 2 on a wrong command line, 77 when
// PostgreSQL was asked for and cannot be had.
#include "BoDatabase.h"
#include "Cores.h"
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
#include <QUuid>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using LoadTills::CoresWatch;
using LoadTills::loadAverage;
using LoadTills::postmasterOf;

namespace {

struct Options
{
    QList<int> tills{1, 8, 32};
    QList<int> servers{1};     // of our own, over the same books (PostgreSQL's only past one)
    QList<int> stores{1};
    int seconds = 20;
    int documents = 2000;
    int rounds = 1;
    QList<int> booksConnections;   // each server's, in turn (empty: the server's own number)
    quint32 seed = 1;
    QString server;   // given: no server of our own
    QString books;
    QString pin;      // an https:// server's certificate, its SHA-256
    bool postgres = false;
    bool alsoSqlite = false;
};

// One run's shape and what came of it, for the table at the end.
struct Outcome
{
    bool postgres = false;
    int stores = 1, servers = 1, tills = 1;
    int booksConnections = 0;   // 0: the server's own number
    double billsPerSecond = 0, p50 = 0, p90 = 0, p99 = 0;
    double machine = -1, database = -1, serving = -1, tilling = -1, load = -1;
    bool clean = false;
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

bool numbers(const QString &value, QList<int> *out)
{
    out->clear();
    for (const QString &n : value.split(QLatin1Char(','))) {
        bool ok = false;
        *out << n.toInt(&ok);
        if (!ok || out->last() < 1)
            return false;
    }
    return true;
}

bool parse(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &name = args.at(i);
        if (name == QLatin1String("--also-sqlite")) {
            o.alsoSqlite = true;
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        const QString value = args.at(++i);
        bool ok = true;
        if (name == QLatin1String("--tills")) {
            ok = numbers(value, &o.tills);
        } else if (name == QLatin1String("--servers")) {
            ok = numbers(value, &o.servers);
        } else if (name == QLatin1String("--stores")) {
            ok = numbers(value, &o.stores);
        } else if (name == QLatin1String("--seconds")) {
            o.seconds = value.toInt(&ok);
        } else if (name == QLatin1String("--documents")) {
            o.documents = value.toInt(&ok);
        } else if (name == QLatin1String("--books-connections")) {
            ok = numbers(value, &o.booksConnections);
        } else if (name == QLatin1String("--rounds")) {
            o.rounds = value.toInt(&ok);
        } else if (name == QLatin1String("--seed")) {
            o.seed = value.toUInt(&ok);
        } else if (name == QLatin1String("--server")) {
            o.server = value;
        } else if (name == QLatin1String("--books")) {
            o.books = value;
        } else if (name == QLatin1String("--pin")) {
            o.pin = value;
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
    int mostServers = 1;
    for (const int n : qAsConst(o.servers))
        mostServers = qMax(mostServers, n);
    // Several processes share books only where the engine books for all of them; a server
    // given serves the stores its books hold.
    return o.server.isEmpty() == o.books.isEmpty() && o.seconds > 0 && o.documents > 0 && o.rounds > 0
        && (mostServers == 1 || (o.postgres && o.server.isEmpty())) && !(o.postgres && !o.server.isEmpty())
        && !(o.alsoSqlite && !o.postgres);
}

void printFaults(const char *what, const QStringList &faults)
{
    std::printf("  %s: %lld\n", what, static_cast<long long>(faults.size()));
    for (int i = 0; i < faults.size() && i < 20; ++i)
        std::printf("    %s\n", qPrintable(faults.at(i)));
}

// One run: `tills` tills over `stores` stores through `serverCount` servers, on PostgreSQL or
// SQLite books.
Outcome runOnce(const Options &o, bool postgres, int stores, int serverCount, int tills, int booksConnections)
{
    Outcome outcome;
    outcome.booksConnections = booksConnections;
    outcome.postgres = postgres;
    outcome.stores = stores;
    outcome.servers = serverCount;
    outcome.tills = tills;
    QTemporaryDir dir;
    QString books = o.books;
    QStringList urls;
    if (!o.server.isEmpty())
        urls << o.server;
    std::vector<std::unique_ptr<ServerProcess>> servers;
    if (urls.isEmpty()) {
        const QString file = dir.filePath(QStringLiteral("books.db"));
        const QString seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
        if (!LoadTills::prepareBooks(seed, file, stores)) {
            std::printf("the demo books could not be made from %s\n", qPrintable(seed));
            return outcome;
        }
        books = file;
        if (postgres) {
            QString why;
            books = ServerProcess::importedBooks(file, &why);
            if (books.isEmpty()) {
                std::printf("%s\n", qPrintable(why));
                return outcome;
            }
        }
    }
    const BooksAudit::Openings openings = BooksAudit::openingsNow(books);
    for (int i = 1; o.server.isEmpty() && i <= serverCount; ++i) {
        QStringList arguments{"--listen", "127.0.0.1:0"};
        arguments << ServerProcess::servingArguments(books, dir.filePath(QStringLiteral("data-%1").arg(i)));
        arguments << "--log" << dir.filePath(QStringLiteral("server-%1.log").arg(i));
        if (booksConnections > 0)
            arguments << "--books-connections" << QString::number(booksConnections);
        // Where the server's documents spent their time, written at its end.
        qputenv("BO_SAVE_TIMES_FILE", dir.filePath(QStringLiteral("times-%1.txt").arg(i)).toUtf8());
        servers.push_back(std::make_unique<ServerProcess>(arguments, dir.filePath(QStringLiteral("server-%1.err").arg(i))));
        if (!servers.back()->waitListening()) {
            std::printf("the server did not start:\n%s\n", qPrintable(servers.back()->log()));
            return outcome;
        }
        urls << servers.back()->url();
    }
    qunsetenv("BO_SAVE_TIMES_FILE");
    std::vector<std::unique_ptr<MemoryWatch>> memory;
    QList<qint64> serverPids;
    for (const auto &server : servers) {
        memory.push_back(std::make_unique<MemoryWatch>(server->processId()));
        serverPids << server->processId();
    }

    LoadTills::Plan plan;
    plan.urls = urls;
    plan.certSha256 = o.pin;
    plan.stores = LoadTills::chainStores(stores);
    plan.tills = tills;
    plan.msecs = qint64(o.seconds) * 1000;
    plan.documentsPerTill = o.documents;
    plan.seed = o.seed;
    LoadTills::Run run(plan);
    const bool started = run.start();
    CoresWatch cores(postmasterOf(books), serverPids);
    const bool finished = started && run.finish(o.seconds * 1000 + 300000);
    cores.stop();
    outcome.load = loadAverage();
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
    const QStringList numbered = LoadTills::numberedUnbroken(books);
    const QStringList audit = BooksAudit::audit(books, dir.filePath(QStringLiteral("no-ledger.db")), openings);

    const double seconds = double(f.postingMsecs) / 1000.0;
    const QString where = (postgres ? QStringLiteral("PostgreSQL books") : QStringLiteral("SQLite books"))
        + (servers.size() > 1 ? QStringLiteral(", %1 servers").arg(servers.size()) : QString())
        + (stores > 1 ? QStringLiteral(", %1 stores").arg(stores) : QString());
    std::printf("%d till%s (%s), %.1f s of posting:\n", tills, tills == 1 ? "" : "s", qPrintable(where), seconds);
    outcome.billsPerSecond = seconds > 0 ? double(f.billsBooked) / seconds : 0.0;
    outcome.p50 = LoadTills::percentile(f.billSaveMs, 50);
    outcome.p90 = LoadTills::percentile(f.billSaveMs, 90);
    outcome.p99 = LoadTills::percentile(f.billSaveMs, 99);
    std::printf("  booked: %lld bills (%.1f a second), %lld returns, %lld top-ups\n",
                static_cast<long long>(f.billsBooked), outcome.billsPerSecond,
                static_cast<long long>(f.returnsBooked), static_cast<long long>(f.topUpsBooked));
    if (stores > 1) {
        QStringList each;
        for (auto it = f.billsAt.constBegin(); it != f.billsAt.constEnd(); ++it)
            each << QString::number(it.value());
        std::printf("  bills by store: %s\n", qPrintable(each.join(QStringLiteral(", "))));
    }
    std::printf("  a bill's save: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms (%zu saves)\n", outcome.p50, outcome.p90,
                outcome.p99, f.billSaveMs.size());
    std::printf("  refusals: %lld, resends of kept documents: %lld, posts without an answer: %lld\n",
                static_cast<long long>(f.refusals), static_cast<long long>(f.resends),
                static_cast<long long>(f.noAnswers));
    for (auto it = f.refusedFor.constBegin(); it != f.refusedFor.constEnd(); ++it)
        std::printf("    refused %d: %s\n", it.value(), qPrintable(it.key()));
    for (size_t i = 0; i < servers.size(); ++i) {
        QFile times(dir.filePath(QStringLiteral("times-%1.txt").arg(i + 1)));
        if (times.open(QIODevice::ReadOnly))
            for (const QByteArray &line : times.readAll().trimmed().split('\n'))
                std::printf("  server%s's documents: %s\n",
                            servers.size() > 1 ? qPrintable(QStringLiteral(" %1").arg(i + 1)) : "", line.constData());
    }
    for (size_t i = 0; i < servers.size(); ++i)
        std::printf("  server%s memory: %.1f MiB at the start, peak %.1f MiB sampled, VmHWM %.1f MiB\n",
                    servers.size() > 1 ? qPrintable(QStringLiteral(" %1").arg(i + 1)) : "",
                    double(memory[i]->startKb()) / 1024.0, double(memory[i]->sampledPeakKb()) / 1024.0,
                    double(hwmKb[i]) / 1024.0);
    if (started) {
        outcome.machine = cores.machine();
        outcome.database = cores.database();
        outcome.serving = cores.serving();
        outcome.tilling = cores.tilling();
        std::printf("  cores busy over %.1f s: the machine %.1f of %u, the database %s, the server%s %.1f, the tills"
                    " %.1f; load average %.1f\n",
                    cores.seconds(), outcome.machine, std::thread::hardware_concurrency(),
                    outcome.database < 0 ? "-" : qPrintable(QString::number(outcome.database, 'f', 2)),
                    servers.size() > 1 ? "s" : "", outcome.serving, outcome.tilling, outcome.load);
    }
    if (!started)
        std::printf("  the tills did not start\n");
    if (!finished)
        std::printf("  the tills did not finish in time\n");
    if (!stopped)
        std::printf("  the server did not stop cleanly (exit %d)\n", exitCode);
    printFaults("faults the tills saw", f.faults);
    printFaults("documents not booked exactly once in their store", once);
    printFaults("stores' numbers broken", numbered);
    printFaults("audit findings", audit);
    std::fflush(stdout);
    outcome.clean = started && finished && stopped && f.faults.isEmpty() && once.isEmpty() && numbered.isEmpty()
        && audit.isEmpty() && f.stillKept == 0;
    return outcome;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(QCoreApplication::arguments(), options)) {
        std::fprintf(stderr, "usage: load_run [--tills 1,8,32] [--seconds 20] [--documents 2000] [--seed 1] [--stores 1]\n"
                             "                [--rounds 1] [--books-connections 8,16] [--postgres CONNINFO [--servers 1,2,4] [--also-sqlite]\n"
                             "                 | --server http(s)://HOST:PORT [--pin SHA256] --books FILE]\n");
        return 2;
    }
    if (options.postgres) {
        const QString missing = TestBooks::postgresMissing();
        if (!missing.isEmpty()) {
            std::printf("SKIP: %s\n", qPrintable(missing));
            return 77;
        }
    }
    QList<Outcome> outcomes;
    for (int round = 0; round < options.rounds; ++round)
        for (const int stores : qAsConst(options.stores))
            for (const int tills : qAsConst(options.tills)) {
                const QList<int> connections = options.booksConnections.isEmpty() ? QList<int>{0} : options.booksConnections;
                for (const int books : connections) {
                    if (options.alsoSqlite)
                        outcomes << runOnce(options, false, stores, 1, tills, books);
                    for (const int servers : qAsConst(options.servers))
                        outcomes << runOnce(options, options.postgres, stores, servers, tills, books);
                }
            }
    bool clean = true;
    // The database's and the servers' processor time a bill (with what a counter asks around
    // it): what more servers should not change.
    std::printf("\n| books | stores | servers | books connections | tills | bills a second | save p50 | save p90 | save p99 |"
                " cores busy: machine | database | servers | tills | load | a bill: database | servers | clean |\n");
    for (const Outcome &r : qAsConst(outcomes)) {
        clean = clean && r.clean;
        const auto figure = [](double v, int decimals = 1) {
            return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', decimals);
        };
        const auto aBill = [&r](double cores) {
            return cores < 0 || r.billsPerSecond <= 0 ? QStringLiteral("-")
                                                      : QStringLiteral("%1 ms").arg(1000.0 * cores / r.billsPerSecond, 0, 'f', 2);
        };
        std::printf("| %s | %d | %d | %s | %d | %.1f | %.1f ms | %.1f ms | %.1f ms | %s | %s | %s | %s | %s | %s | %s | %s |\n",
                    r.postgres ? "PostgreSQL" : "SQLite", r.stores, r.servers,
                    r.booksConnections > 0 ? qPrintable(QString::number(r.booksConnections)) : "-", r.tills, r.billsPerSecond, r.p50, r.p90,
                    r.p99, qPrintable(figure(r.machine)), qPrintable(figure(r.database, 2)), qPrintable(figure(r.serving, 2)),
                    qPrintable(figure(r.tilling)), qPrintable(figure(r.load)), qPrintable(aBill(r.database)),
                    qPrintable(aBill(r.serving)), r.clean ? "yes" : "NO");
    }
    std::printf("%s\n", clean ? "clean" : "NOT CLEAN");
    return clean ? 0 : 1;
}
