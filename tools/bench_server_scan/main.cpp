// A scan's requests through a back-office server on loopback, against the same requests to
// the embedded office in the program's own process. A plain scan in the single-store edition
// with label-scale codes on asks, through the request broker: the barcode look-up twice (the
// whole code, then the code as a label would carry it) and the points query of the row each
// answered; each reply is read as a JSON object, as the selling window reads it. One sample
// is one scan of those four requests, on the demo store's books (the same copy of the seed
// for both), the till logged in on the server with its token. The two offices take
// turns, round after round, so that a machine growing busier weighs on both alike.
//
// Then the same scans through the till's catalogue copy (the program's channel for a till on a
// server), with a round-trip time put between the till and the server by the link_delay relay
// at each of the given round trips, against the embedded office again.
//
//   bench_server_scan [--postgres CONNINFO] [scans per round, default 500] [rounds, default 6]
//                     [round trips in ms, default 0,20,50,100; "" for none]
//
// With --postgres the server serves the same demo books moved into a new database of that
// cluster (as load_run does), the embedded office its SQLite copy as before.
#include "CatalogueChannel.h"
#include "EmbeddedBackOffice.h"
#include "LinkDelay.h"
#include "LoadTills.h"
#include "MainControl.h"
#include "OfficeLink.h"
#include "ServerProcess.h"
#include "StringUtil.h"
#include "TestBooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <iterator>
#include <vector>

namespace {

const char *const Codes[] = {"6901234567892", "6902345678903", "6903456789014", "6904567890125",
                             "6905678901236", "6907890123458", "6911000000010", "6912000000017"};

// One scan through the broker as it stands; false when an answer was not what the demo
// store answers.
bool scanOnce(MainControl &broker, const QString &contactId, const char *code)
{
    const QString lookUp = StringUtil::QJsonToQString(
        {{"BarCode", code}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", contactId}});
    bool right = true;
    for (int twice = 0; twice < 2; ++twice) {
        const QJsonObject reply = StringUtil::QStringToQJson(broker.Post(wire::request::QueryProductByBarCode, lookUp));
        const QJsonObject row = reply.value(QStringLiteral("Data")).toArray().first().toObject();
        right = right && ServerReply::isSuccess(reply) && !row.isEmpty();
        const QJsonObject points = StringUtil::QStringToQJson(broker.Post(
            wire::request::QueryProductCanPointMain,
            StringUtil::QJsonToQString({{"ProductId", row.value(QStringLiteral("ProductId"))},
                                        {"UnitId", row.value(QStringLiteral("UnitId"))},
                                        {"ContactId", contactId}})));
        right = right && ServerReply::isSuccess(points);
    }
    return right;
}

struct Times
{
    std::vector<double> ms;
    int wrong = 0;
};

void round(MainControl &broker, const QString &contactId, int scans, Times &times)
{
    QElapsedTimer timer;
    for (int i = 0; i < scans; ++i) {
        const char *code = Codes[i % int(std::size(Codes))];
        timer.start();
        const bool right = scanOnce(broker, contactId, code);
        times.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!right)
            ++times.wrong;
    }
}

double mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const int postgres = args.indexOf(QStringLiteral("--postgres"));
    if (postgres > 0 && postgres + 1 < args.size()) {
        // Named as the office's tests name their cluster, so that its databases are made and
        // dropped the one way (TestBooks).
        qputenv("BO_TEST_POSTGRES", args.at(postgres + 1).toUtf8());
        qputenv("BO_TEST_ENGINE", "postgresql");
        args.erase(args.begin() + postgres, args.begin() + postgres + 2);
    }
    const int scans = args.size() > 1 ? args.at(1).toInt() : 500;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 6;

    QTemporaryDir dir;
    const QString seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
    const QString embeddedBooks = dir.filePath(QStringLiteral("embedded.db"));
    const QString servedBooks = dir.filePath(QStringLiteral("served.db"));
    if (!LoadTills::prepareBooks(seed, embeddedBooks) || !LoadTills::prepareBooks(seed, servedBooks)) {
        std::fprintf(stderr, "the demo books could not be made from %s\n", qPrintable(seed));
        return 1;
    }

    QString servedAt = servedBooks;
    if (TestBooks::onPostgres()) {
        QString why;
        servedAt = ServerProcess::importedBooks(servedBooks, &why);
        if (servedAt.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
    }

    EmbeddedBackOffice embedded(EmbeddedBackOffice::BooksFile{embeddedBooks}, seed);
    ServerProcess server(QStringList{"--listen", "127.0.0.1:0", "--log", dir.filePath("server.log")}
                             + ServerProcess::servingArguments(servedAt, dir.filePath(QStringLiteral("data"))),
                         dir.filePath(QStringLiteral("server.err")));
    if (!server.waitListening()) {
        std::fprintf(stderr, "the server did not start:\n%s\n", qPrintable(server.log()));
        return 1;
    }
    OfficeLink link(OfficeLink::Settings{server.url(), QString(), 10000, false});
    const QJsonObject login = StringUtil::QStringToQJson(link.post(
        wire::requestOf(StandIn::Login),
        StringUtil::QJsonToQString({{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1},
                                    {"ContactId", ""}, {"BossLoginName", ""}, {"DeviceKey", "bench-scan-till"}})));
    const QString contactId = login.value(QStringLiteral("Data")).toObject().value(QStringLiteral("ContactId")).toString();
    if (contactId.isEmpty()) {
        std::fprintf(stderr, "the login on the server failed\n");
        return 1;
    }

    const auto useEmbedded = [&] {
        MainControl::setChannel([&embedded](const QString &s, const QString &m, const QString &p, const QString &r) {
            return embedded.post(s, m, p, r);
        });
    };
    const auto useServer = [&] {
        MainControl::setChannel([&link](const QString &s, const QString &m, const QString &p, const QString &r) {
            return link.post(s, m, p, r);
        });
    };
    MainControl broker;
    Times local, served, warm;
    // Warm-up: statements prepared, pages cached, the link's connection open.
    useEmbedded();
    round(broker, contactId, 100, warm);
    useServer();
    round(broker, contactId, 100, warm);
    for (int r = 0; r < rounds; ++r) {
        // Each office first in every other round.
        for (int turn = 0; turn < 2; ++turn) {
            const bool serverTurn = (turn == 1) != (r % 2 == 1);
            if (serverTurn) {
                useServer();
                round(broker, contactId, scans, served);
            } else {
                useEmbedded();
                round(broker, contactId, scans, local);
            }
        }
    }
    MainControl::setChannel({});

    const auto line = [](const char *what, const Times &t) {
        std::printf("%-22s %6zu scans  median %.3f ms  p90 %.3f ms  p99 %.3f ms  mean %.3f ms  wrong %d\n", what,
                    t.ms.size(), LoadTills::percentile(t.ms, 50), LoadTills::percentile(t.ms, 90),
                    LoadTills::percentile(t.ms, 99), mean(t.ms), t.wrong);
    };
    line("embedded, in process", local);
    line("server, loopback", served);
    const double ratio = LoadTills::percentile(served.ms, 50) / LoadTills::percentile(local.ms, 50);
    std::printf("server / embedded: median %.2fx, p90 %.2fx, mean %.2fx\n", ratio,
                LoadTills::percentile(served.ms, 90) / LoadTills::percentile(local.ms, 90),
                mean(served.ms) / mean(local.ms));

    // Through the catalogue copy, at each round trip.
    int wrong = local.wrong + served.wrong + warm.wrong;
    const QStringList trips = (args.size() > 3 ? args.at(3) : QStringLiteral("0,20,50,100"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &trip : trips) {
        const int rtt = trip.toInt();
        QThread relayThread;
        LinkDelay::Settings relaySettings;
        relaySettings.targetPort = quint16(server.port());
        relaySettings.rttMsecs = rtt;
        LinkDelay *relay = new LinkDelay(relaySettings);
        relay->moveToThread(&relayThread);
        QObject::connect(&relayThread, &QThread::finished, relay, &QObject::deleteLater);
        relayThread.start();
        quint16 relayPort = 0;
        QMetaObject::invokeMethod(relay, [relay, &relayPort] { relayPort = relay->listen(); }, Qt::BlockingQueuedConnection);
        OfficeLink far(OfficeLink::Settings{QStringLiteral("http://127.0.0.1:%1").arg(relayPort), QString(), 10000, false});
        const QJsonObject farLogin = StringUtil::QStringToQJson(far.post(
            wire::requestOf(StandIn::Login),
            StringUtil::QJsonToQString({{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1},
                                        {"ContactId", ""}, {"BossLoginName", ""},
                                        {"DeviceKey", QStringLiteral("bench-scan-till-%1").arg(rtt)}})));
        std::shared_ptr<TillCatalogue> copy = std::make_shared<TillCatalogue>();
        copy->setFile(dir.filePath(QStringLiteral("copy-%1.db").arg(rtt)));
        const TillCatalogue::Post office = [&far](const QString &s, const QString &m, const QString &p, const QString &r) {
            return far.post(s, m, p, r);
        };
        QElapsedTimer downloading;
        downloading.start();
        const TillCatalogue::Outcome outcome = copy->download(office, contactId);
        const double downloadMs = double(downloading.nsecsElapsed()) / 1e6;
        if (farLogin.value(QStringLiteral("Data")).toObject().isEmpty() || !outcome.done) {
            std::fprintf(stderr, "the till behind a %d ms link could not log in or download its copy\n", rtt);
            relayThread.quit();
            relayThread.wait();
            return 1;
        }
        const MainControl::Channel channel = catalogueChannel(copy, office);
        const auto useCopy = [&] { MainControl::setChannel(channel); };
        Times near, copied, warmAgain;
        useEmbedded();
        round(broker, contactId, 100, warmAgain);
        useCopy();
        round(broker, contactId, 100, warmAgain);
        for (int r = 0; r < rounds; ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 1) != (r % 2 == 1)) {
                    useCopy();
                    round(broker, contactId, scans, copied);
                } else {
                    useEmbedded();
                    round(broker, contactId, scans, near);
                }
            }
        }
        MainControl::setChannel({});
        std::printf("rtt %3d ms: copy downloaded in %.1f ms (%lld rows, %lld bytes)\n", rtt, downloadMs,
                    qint64(outcome.rows), qint64(outcome.bytes));
        line("  embedded, in process", near);
        line("  server + copy", copied);
        std::printf("  copy / embedded: median %.2fx, p90 %.2fx, mean %.2fx\n",
                    LoadTills::percentile(copied.ms, 50) / LoadTills::percentile(near.ms, 50),
                    LoadTills::percentile(copied.ms, 90) / LoadTills::percentile(near.ms, 90),
                    mean(copied.ms) / mean(near.ms));
        std::fflush(stdout);
        wrong += near.wrong + copied.wrong + warmAgain.wrong;
        relayThread.quit();
        relayThread.wait();
    }
    int code = -1;
    server.terminate(&code);
    return wrong == 0 ? 0 : 1;
}
