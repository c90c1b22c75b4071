// Idle tills on one back-office server, on loopback: each logged in as its own device and
// sending what an idle selling window sends, "getLastDownloadTime" and "checkUpdateData"
// every 5 s, spread over the interval; with --copies, what the till's catalogue copy asks as
// well, the store's head ("downloadCatalogue" since the mark it holds) every 2 s. Prints each
// poll's time at the till (p50/p90/p99/max), polls answered per second, and what the polling
// cost each server and the database (their processor time over it, from /proc), so that the
// cost of many idle tills can be read off.
//
//   poll_load [--tills 200] [--seconds 30] [--every 5000] [--copies]
//   poll_load --postgres CONNINFO [--servers 1] ...   the demo books moved into a new database
//                                                     there, served by that many servers, the
//                                                     tills dealt out among them
//
// Exits 0 when every poll was answered, 1 when one was not, 2 on a wrong command line.
#include "Cores.h"
#include "LoadTills.h"
#include "OfficeLink.h"
#include "ServerProcess.h"
#include "TestBooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A till's own link, as the program has it: its connections, its token.
struct Till
{
    std::unique_ptr<OfficeLink> link;
    QString sobId, userId, contactId;
    qint64 mark = 0;   // its catalogue copy's
};

QJsonObject post(Till &t, const wire::KnownRequest &request, const QJsonObject &params, int *status)
{
    const QString text = t.link->post(request, QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
    *status = text.isEmpty() ? 0 : 200;
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int tills = 200;
    int seconds = 30;
    int everyMs = 5000;
    int servers = 1;
    QString postgres;
    bool copies = false;
    QStringList args = app.arguments();
    if (args.removeAll(QStringLiteral("--copies")) > 0)
        copies = true;
    if (args.size() % 2 == 0) {
        std::fprintf(stderr, "usage: poll_load [--tills N] [--seconds S] [--every MS] [--copies] [--postgres CONNINFO [--servers N]]\n");
        return 2;
    }
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--tills"))
            tills = args.at(i + 1).toInt();
        else if (a == QLatin1String("--seconds"))
            seconds = args.at(i + 1).toInt();
        else if (a == QLatin1String("--every"))
            everyMs = args.at(i + 1).toInt();
        else if (a == QLatin1String("--postgres"))
            postgres = args.at(i + 1);
        else if (a == QLatin1String("--servers"))
            servers = args.at(i + 1).toInt();
        else {
            std::fprintf(stderr, "usage: poll_load [--tills N] [--seconds S] [--every MS] [--copies] [--postgres CONNINFO [--servers N]]\n");
            return 2;
        }
    }
    if (tills < 1 || tills > 1000 || seconds < 1 || seconds > 600 || everyMs < 100 || servers < 1 || servers > 8
        || (servers > 1 && postgres.isEmpty())) {
        std::fprintf(stderr, "poll_load: 1 to 1000 tills, 1 to 600 seconds, polls at least 100 ms apart, 1 to 8 servers"
                             " (more than one on PostgreSQL books)\n");
        return 2;
    }

    QTemporaryDir dir;
    QString books = dir.filePath(QStringLiteral("books.db"));
    const QString seed = QDir(app.applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
    if (!LoadTills::prepareBooks(seed, books)) {
        std::fprintf(stderr, "poll_load: the demo books could not be made\n");
        return 1;
    }
    if (!postgres.isEmpty()) {
        qputenv("BO_TEST_ENGINE", "postgresql");
        qputenv("BO_TEST_POSTGRES", postgres.toUtf8());
        QString why;
        books = ServerProcess::importedBooks(books, &why);
        if (books.isEmpty()) {
            std::fprintf(stderr, "poll_load: %s\n", qPrintable(why));
            return 1;
        }
    }
    std::vector<std::unique_ptr<ServerProcess>> started;
    for (int s = 0; s < servers; ++s) {
        started.push_back(std::make_unique<ServerProcess>(
            QStringList{"--listen", "127.0.0.1:0"} + ServerProcess::servingArguments(books, dir.filePath(QStringLiteral("data-%1").arg(s))),
            dir.filePath(QStringLiteral("server-%1.log").arg(s))));
        if (!started.back()->waitListening()) {
            std::fprintf(stderr, "poll_load: server %d did not start:\n%s\n", s + 1, qPrintable(started.back()->log()));
            return 1;
        }
    }

    // Each till its own device: the merchant's login names it, the cashier's gives the token.
    std::vector<Till> all(static_cast<size_t>(tills));
    for (int i = 0; i < tills; ++i) {
        Till &t = all[size_t(i)];
        OfficeLink::Settings settings;
        settings.url = started[size_t(i % servers)]->url();
        t.link = std::make_unique<OfficeLink>(settings);
        const QString key = QStringLiteral("poll-till-%1").arg(i);
        int status = 0;
        QJsonObject reply = post(t, wire::requestOf(StandIn::Login),
                                 {{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1},
                                  {"ContactId", ""}, {"BossLoginName", ""}, {"DeviceKey", key}},
                                 &status);
        const QString contactId = reply.value("Data").toObject().value("ContactId").toString();
        reply = post(t, wire::requestOf(StandIn::Login),
                     {{"UserName", "1001"}, {"Password", "583027"}, {"LoginType", 2}, {"ContactId", contactId},
                      {"BossLoginName", "store001"}, {"DeviceKey", key}},
                     &status);
        const QJsonObject data = reply.value("Data").toObject();
        if (data.value("Token").toString().isEmpty()) {
            std::fprintf(stderr, "poll_load: till %d could not log in (HTTP %d)\n", i, status);
            return 1;
        }
        t.sobId = data.value("SOBId").toString();
        t.userId = data.value("UserId").toString();
        t.contactId = contactId;
    }

    // The tills' polls spread evenly over the interval, as tills started at any time would be.
    // A copy's head since the mark the store has now: what a till whose copy is up to date asks.
    if (copies) {
        for (Till &t : all) {
            int status = 0;
            const QJsonObject head = post(t, wire::request::DownloadCatalogue,
                                          {{"ContactId", t.contactId}, {"Since", 0}}, &status);
            t.mark = qint64(head.value("Data").toObject().value("Mark").toDouble());
            if (t.mark <= 0) {
                std::fprintf(stderr, "poll_load: no catalogue mark for a till (HTTP %d)\n", status);
                return 1;
            }
        }
    }
    constexpr int CopyEveryMs = 2000;

    std::mutex mutex;
    std::vector<double> lastDownload, checkUpdate, catalogueHead;
    std::atomic<int> unanswered{0};
    const int workers = std::min(tills, 16);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);

    std::vector<std::thread> threads;
    // The copies' polls on threads of their own, each till's every 2 s, spread as the others.
    for (int w = 0; copies && w < workers; ++w) {
        threads.emplace_back([&, w] {
            std::vector<double> mine;
            for (int round = 0;; ++round) {
                for (int i = w; i < tills; i += workers) {
                    const auto due =
                        start + std::chrono::milliseconds(qint64(round) * CopyEveryMs + qint64(i) * CopyEveryMs / tills);
                    if (due >= end)
                        goto done;
                    std::this_thread::sleep_until(due);
                    Till &t = all[size_t(i)];
                    const auto asked = Clock::now();
                    int status = 0;
                    post(t, wire::request::DownloadCatalogue,
                         {{"ContactId", t.contactId}, {"Since", double(t.mark)}}, &status);
                    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
                    if (status != 200)
                        ++unanswered;
                }
            }
        done:
            std::lock_guard<std::mutex> lock(mutex);
            catalogueHead.insert(catalogueHead.end(), mine.begin(), mine.end());
        });
    }
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            std::vector<double> mine[2];
            for (int round = 0;; ++round) {
                for (int i = w; i < tills; i += workers) {
                    const auto due = start + std::chrono::milliseconds(qint64(round) * everyMs + qint64(i) * everyMs / tills);
                    if (due >= end)
                        goto done;
                    std::this_thread::sleep_until(due);
                    Till &t = all[size_t(i)];
                    for (int which = 0; which < 2; ++which) {
                        const auto asked = Clock::now();
                        int status = 0;
                        if (which == 0)
                            post(t, wire::request::GetLastDownloadTime, {}, &status);
                        else
                            post(t, wire::requestOf(StandIn::CheckUpdate),
                                 {{"SOBId", t.sobId}, {"LastDownloadTime", "2099-01-01 00:00:00"}, {"UserId", t.userId}},
                                 &status);
                        mine[which].push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
                        if (status != 200)
                            ++unanswered;
                    }
                }
            }
        done:
            std::lock_guard<std::mutex> lock(mutex);
            lastDownload.insert(lastDownload.end(), mine[0].begin(), mine[0].end());
            checkUpdate.insert(checkUpdate.end(), mine[1].begin(), mine[1].end());
        });
    }
    // The cores are watched from the second round on: the first is each login's first use,
    // which the office marks at once (a write a till), once a login.
    QList<qint64> serverPids;
    for (const auto &server : started)
        serverPids << server->processId();
    const qint64 postmaster = LoadTills::postmasterOf(books);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(qMin<qint64>(everyMs, seconds * 1000 / 2)));
    std::vector<std::unique_ptr<LoadTills::CoresWatch>> each;
    for (const qint64 pid : serverPids)
        each.push_back(std::make_unique<LoadTills::CoresWatch>(0, QList<qint64>{pid}));
    LoadTills::CoresWatch cores(postmaster, serverPids);
    for (std::thread &t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    cores.stop();
    for (const auto &watch : each)
        watch->stop();

    std::printf("%d tills polling every %d ms for %.1f s on %s books, %d server%s\n", tills, everyMs, elapsed,
                postgres.isEmpty() ? "SQLite" : "PostgreSQL", servers, servers > 1 ? "s" : "");
    const auto show = [](const char *name, const std::vector<double> &ms) {
        std::printf("  %-20s %6zu polls  p50 %.2f  p90 %.2f  p99 %.2f  max %.2f ms\n", name, ms.size(),
                    LoadTills::percentile(ms, 50), LoadTills::percentile(ms, 90), LoadTills::percentile(ms, 99),
                    LoadTills::percentile(ms, 100));
    };
    show(wire::request::GetLastDownloadTime.method, lastDownload);
    show(StandIn::CheckUpdate.method, checkUpdate);
    if (copies)
        show(wire::request::DownloadCatalogue.method, catalogueHead);
    std::printf("  %.1f requests/s; over the last %.1f s, cores busy: the machine %.2f, the database %s, each server",
                double(lastDownload.size() + checkUpdate.size() + catalogueHead.size()) / elapsed, cores.seconds(), cores.machine(),
                cores.database() < 0 ? "-" : qPrintable(QString::number(cores.database(), 'f', 4)));
    for (const auto &watch : each)
        std::printf(" %.1f%%", 100.0 * watch->serving());
    std::printf(" of a core; load %.1f\n", LoadTills::loadAverage());
    if (unanswered > 0)
        std::printf("  %d polls not answered with HTTP 200\n", unanswered.load());
    return unanswered > 0 ? 1 : 0;
}
