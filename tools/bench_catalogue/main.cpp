// A till's catalogue copy downloaded from a back-office server on loopback, with the
// link_delay relay putting a round trip between them: the first download, whole, of a store
// of 10,000 products (the demo store's books with as many more products, one to three units
// each), then the download of one price changed at the office. Time, bytes of reply text and
// the till process's resident memory before and after.
//
//   bench_catalogue [products, default 10000] [round trips in ms, default 0,50]
#include "BoDatabase.h"
#include "LinkDelay.h"
#include "LoadTills.h"
#include "OfficeLink.h"
#include "ServerProcess.h"
#include "StringUtil.h"
#include "TillCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <cstdio>

namespace {

const QString Store = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01");

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

bool addProducts(const QString &books, int products)
{
    bo::Connection db(QStringLiteral("bench-catalogue"), books);
    QRandomGenerator random(81);
    try {
        db.begin();
        for (int i = 0; i < products; ++i) {
            const QString productId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            db.exec(QStringLiteral("INSERT INTO product(contact_id, product_id, class_id, product_name, product_state,"
                                   " is_allow_discount, can_point, is_weighed, is_no_code, cur_store_count)"
                                   " VALUES (?, ?, NULL, ?, 1, 1, 1, 0, 0, 100)"),
                    {Store, productId, QStringLiteral("商品%1").arg(i)});
            const int units = 1 + random.bounded(3);
            for (int u = 0; u < units; ++u)
                db.exec(QStringLiteral("INSERT INTO product_unit(contact_id, unit_id, product_id, unit_name, bar_code,"
                                       " sale_price_cents, client_price_cents, unit_ratio, is_main, sort_no)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {Store, QUuid::createUuid().toString(QUuid::WithoutBraces), productId,
                         u == 0 ? QStringLiteral("个") : QStringLiteral("箱"),
                         QStringLiteral("88%1%2").arg(i, 8, 10, QLatin1Char('0')).arg(u),
                         100 + random.bounded(9900),
                         random.bounded(5) == 0 ? QVariant(990) : QVariant(), u == 0 ? 1 : 6 * u, u == 0 ? 1 : 0, u});
        }
        db.commit();
    } catch (const bo::DbFault &fault) {
        std::fprintf(stderr, "%s\n", qPrintable(fault.what));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int products = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const QStringList trips = QString::fromLocal8Bit(argc > 2 ? argv[2] : "0,50").split(QLatin1Char(','));

    QTemporaryDir dir;
    const QString seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
    const QString books = dir.filePath(QStringLiteral("books.db"));
    if (!LoadTills::prepareBooks(seed, books) || !addProducts(books, products)) {
        std::fprintf(stderr, "the books could not be made\n");
        return 1;
    }
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", books, "--log", dir.filePath("server.log")},
                         dir.filePath(QStringLiteral("server.err")));
    if (!server.waitListening()) {
        std::fprintf(stderr, "the server did not start:\n%s\n", qPrintable(server.log()));
        return 1;
    }
    for (const QString &trip : trips) {
        const int rtt = trip.toInt();
        QThread relayThread;
        LinkDelay::Settings settings;
        settings.targetPort = quint16(server.port());
        settings.rttMsecs = rtt;
        LinkDelay *relay = new LinkDelay(settings);
        relay->moveToThread(&relayThread);
        QObject::connect(&relayThread, &QThread::finished, relay, &QObject::deleteLater);
        relayThread.start();
        quint16 port = 0;
        QMetaObject::invokeMethod(relay, [relay, &port] { port = relay->listen(); }, Qt::BlockingQueuedConnection);
        {
            OfficeLink link(OfficeLink::Settings{QStringLiteral("http://127.0.0.1:%1").arg(port), QString(), 30000, false});
            link.post(wire::requestOf(StandIn::Login),
                      StringUtil::QJsonToQString({{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1},
                                                  {"ContactId", ""}, {"BossLoginName", ""},
                                                  {"DeviceKey", QStringLiteral("bench-catalogue-%1").arg(rtt)}}));
            const TillCatalogue::Post post = [&link](const QString &s, const QString &m, const QString &p, const QString &r) {
                return link.post(s, m, p, r);
            };
            TillCatalogue copy;
            copy.setFile(dir.filePath(QStringLiteral("copy-%1.db").arg(rtt)));
            const long before = residentKb();
            QElapsedTimer timer;
            timer.start();
            const TillCatalogue::Outcome whole = copy.download(post, Store);
            const double wholeMs = double(timer.nsecsElapsed()) / 1e6;
            const long after = residentKb();
            {
                bo::Connection office(QStringLiteral("bench-office"), books);
                office.begin();
                office.exec(QStringLiteral("UPDATE product_unit SET sale_price_cents = sale_price_cents + 100 WHERE contact_id = ?"
                                           " AND bar_code = '88000000420'"),
                            {Store});
                office.commit();
            }
            timer.restart();
            const TillCatalogue::Outcome one = copy.download(post, Store);
            const double oneMs = double(timer.nsecsElapsed()) / 1e6;
            std::printf("rtt %3d ms: first download %s: %.0f ms, %lld rows, %lld bytes, till memory %ld -> %ld kB\n", rtt,
                        whole.done ? "done" : "FAILED", wholeMs, qint64(whole.rows), qint64(whole.bytes), before, after);
            std::printf("            one changed price %s: %.1f ms, %lld rows, %lld bytes\n",
                        one.done ? "done" : "FAILED", oneMs, qint64(one.rows), qint64(one.bytes));
            std::fflush(stdout);
        }
        relayThread.quit();
        relayThread.wait();
    }
    int code = -1;
    server.terminate(&code);
    return 0;
}
