// How many round trips to PostgreSQL the office makes for each document a counter books (a
// guest's bill, a member's bill of three lines from her stored value, a return of a piece, a
// member's top-up) and for a plain look-up beside them, counted by PostgreSQL itself: its
// books' database logs every statement it is sent (log_statement = all, set on that database
// alone), and the lines its log grew by while the office answered one request are that
// request's round trips. The office is asked through serve(), with a till's token, as a server
// answers a till; each request the given number of times (its statements already prepared on
// the connection after the first), the count of each time printed.
//
//   bench_round_trips --postgres CONNINFO [--log FILE] [--times 5] [--rtt MS]
//
// PostgreSQL logs each statement of a pipeline on its own (a BEGIN, its locks and a read sent
// together are three lines, one round trip). --rtt MS puts a relay with that round-trip time
// between the office and the cluster (link_delay's) and times each request too: its time over
// the round trip, rounded, is its round trips (the office's own work on loopback being a small
// part of one).
//
// CONNINFO names a cluster of this machine the program may make a database in (scripts/pg.sh's);
// FILE is its log (default: server.log in its data folder, where scripts/pg.sh has it written).
// Nothing else may use the cluster meanwhile. The program reads nothing of the office's own
// code: it counts the same way for any release of it.
#include "BoDatabase.h"
#include "EmbeddedBackOffice.h"
#include "LinkDelay.h"
#include "WireDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <cstdio>
#include <functional>

namespace {

QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The statements PostgreSQL logged since `from` (bytes into its log).
int loggedSince(const QString &log, qint64 from)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return -1;
    int statements = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.contains("LOG:  statement: ") || line.contains("LOG:  execute "))
            ++statements;
    return statements;
}

qint64 sizeOf(const QString &log)
{
    return QFileInfo(log).size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString cluster, log;
    int times = 5;
    int rtt = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--postgres"))
            cluster = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--log"))
            log = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--times"))
            times = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--rtt"))
            rtt = qMax(0, args.at(i + 1).toInt());
    }
    if (cluster.isEmpty()) {
        std::fprintf(stderr, "usage: bench_round_trips --postgres CONNINFO [--log FILE] [--times 5] [--rtt MS]\n");
        return 2;
    }
    const QString database = QStringLiteral("round_trips_%1").arg(QCoreApplication::applicationPid());
    QString books = cluster;
    books.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QStringLiteral("dbname=") + database);
    {
        bo::Connection admin(QStringLiteral("admin"), bo::postgresBooks(cluster));
        if (!admin.isOpen()) {
            std::fprintf(stderr, "the cluster does not open: %s\n", qPrintable(admin.lastOpenError()));
            return 1;
        }
        admin.run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'").arg(database));
        admin.run(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(database));
        if (log.isEmpty())
            log = QDir(admin.scalar(QStringLiteral("SELECT current_setting('data_directory')")).toString())
                      .filePath(QStringLiteral("server.log"));
    }
    if (!QFileInfo(log).isReadable()) {
        std::fprintf(stderr, "the cluster's log %s cannot be read (--log FILE)\n", qPrintable(log));
        return 1;
    }
    // The office through the relay, when there is one; the look-ups beside it straight.
    QThread relayThread;
    QString officeBooks = books;
    if (rtt > 0) {
        const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("port=(\\d+)")).match(books);
        LinkDelay::Settings settings;
        settings.targetPort = quint16(port.hasMatch() ? port.captured(1).toUInt() : 5432);
        settings.rttMsecs = rtt;
        LinkDelay *relay = new LinkDelay(settings);
        relay->moveToThread(&relayThread);
        QObject::connect(&relayThread, &QThread::finished, relay, &QObject::deleteLater);
        relayThread.start();
        quint16 relayPort = 0;
        QMetaObject::invokeMethod(relay, [relay, &relayPort] { relayPort = relay->listen(); }, Qt::BlockingQueuedConnection);
        officeBooks.replace(QRegularExpression(QStringLiteral("(host=\\S+ )?port=\\d+")),
                            QStringLiteral("host=127.0.0.1 port=%1").arg(relayPort));
    }
    QList<int> timed;   // each request's round trips by its time, through the relay
    int status = 0;
    {
        QTemporaryDir dir;
        EmbeddedBackOffice office(EmbeddedBackOffice::Postgres{officeBooks, dir.path()});
        if (!office.unreachableReason().isEmpty()) {
            std::fprintf(stderr, "the office did not open: %s\n", qPrintable(office.unreachableReason()));
            return 1;
        }
        QString token;
        const auto ask = [&](const wire::KnownRequest &request, const QJsonObject &params, int *trips = nullptr) {
            const qint64 before = sizeOf(log);
            QElapsedTimer clock;
            clock.start();
            const EmbeddedBackOffice::Served served =
                office.serve(QLatin1String(request.service), QLatin1String(request.method),
                             QJsonDocument(params).toJson(QJsonDocument::Compact), QLatin1String(request.route), token,
                             QStringLiteral("127.0.0.1"));
            if (trips && rtt > 0)
                timed << qRound(double(clock.nsecsElapsed()) / 1e6 / rtt);
            // The log is written by the server's processes as they take each statement; a
            // moment for the last line to land.
            QThread::msleep(50);
            if (trips)
                *trips = loggedSince(log, before);
            return parsed(served.body);
        };
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ask(wire::requestOf(StandIn::Login),
            {{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1}, {"ContactId", ""},
             {"BossLoginName", ""}, {"DeviceKey", key}});
        QJsonObject login = ask(wire::requestOf(StandIn::Login),
                                {{"UserName", "1001"}, {"Password", "583027"}, {"LoginType", 2},
                                 {"ContactId", "8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01"}, {"BossLoginName", "store001"},
                                 {"DeviceKey", key}})
                              .value("Data")
                              .toObject();
        token = login.value("Token").toString();
        const QJsonObject counter{{"ContactId", login.value("ContactId")}, {"SOBId", login.value("SOBId")},
                                  {"UserId", login.value("UserId")}, {"DeviceId", login.value("DeviceId")}};
        ask(wire::request::StartUserShiftInfo, counter);
        if (token.isEmpty()) {
            std::fprintf(stderr, "the till could not log in\n");
            return 1;
        }
        bo::Connection peek(QStringLiteral("peek"), bo::postgresBooks(books));
        const QString store = counter.value("ContactId").toString();
        const auto line = [&](const char *code, int count) {
            const bo::Row unit = peek.selectOne(
                QStringLiteral("SELECT u.product_id, u.unit_id, u.sale_price_cents / 100.0 AS sale_price, p.product_name FROM product_unit u"
                               " JOIN product p ON p.contact_id = u.contact_id AND p.product_id = u.product_id"
                               " WHERE u.contact_id = ? AND u.bar_code = ?"),
                {store, QLatin1String(code)});
            const double price = unit.value("sale_price").toDouble();
            return QJsonObject{{"ProductId", unit.value("product_id").toString()},
                               {"UnitId", unit.value("unit_id").toString()},
                               {"ProductName", unit.value("product_name").toString()},
                               {"BarCode", QLatin1String(code)}, {"SalePrice", price}, {"DiscountPrice", price},
                               {"SaleCount", count}, {"SaleAmt", price * count}, {"AfterAmt", price * count},
                               {"DiscountRate", 100.0}, {"PointRule", 0.0}, {"FavType", "0"}};
        };
        const QString member = peek.scalar(QStringLiteral("SELECT client_id FROM client WHERE contact_id = ?"
                                                          " AND client_code = '8800001'"),
                                           {store})
                                   .toString();
        peek.begin();
        peek.exec(QStringLiteral("UPDATE client SET pre_amt_cents = 10000000, rece_amt_cents = 0 WHERE client_id = ?"), {member});
        peek.exec(QStringLiteral("UPDATE product SET cur_store_count = 1000000 WHERE contact_id = ?"), {store});
        peek.commit();
        const auto bill = [&](const QString &clientId, const QJsonArray &lines) {
            double due = 0;
            for (const QJsonValue &l : lines)
                due += l.toObject().value("SaleAmt").toDouble();
            QJsonObject b = counter;
            const QJsonObject figures{{"SaleAmt", due}, {"FAReceAmt", due}, {"ReceAmt", due},
                                      {"CashAmt", clientId.isEmpty() ? due : 0.0}, {"BankAmt", 0.0},
                                      {"PreAmt", clientId.isEmpty() ? 0.0 : due}, {"AlipayAmt", 0.0},
                                      {"WeChatAmt", 0.0}, {"GivechangeAmt", 0.0}, {"FractionAmt", 0.0},
                                      {"DiscountRate", 100.0}, {"TotalPoints", 0.0}, {"ClientId", clientId},
                                      {"payType", clientId.isEmpty() ? "1" : "3"},
                                      {"ClientBillKey", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                      {"ProductList", lines}};
            for (auto it = figures.begin(); it != figures.end(); ++it)
                b.insert(it.key(), it.value());
            return b;
        };
        struct Kind
        {
            const char *what;
            std::function<int()> once;
        };
        const QList<Kind> kinds{
            {"a look-up (getClientInfo)",
             [&] {
                 int trips = 0;
                 ask(wire::requestOf(StandIn::ClientPoint), {{"ClientId", member}}, &trips);
                 return trips;
             }},
            {"a guest's bill, 1 line, cash",
             [&] {
                 int trips = 0;
                 const QJsonObject r = ask(wire::requestOf(wire::SaleDocument),
                                           bill(QString(), QJsonArray{line("6901234567892", 1)}), &trips);
                 return r.value("IsSuccess") == QJsonValue("true") ? trips : -1;
             }},
            {"a member's bill, 3 lines, stored value",
             [&] {
                 int trips = 0;
                 const QJsonObject r = ask(wire::requestOf(wire::SaleDocument),
                                           bill(member, QJsonArray{line("6901234567892", 1), line("6902345678903", 2),
                                                                   line("6903456789014", 1)}),
                                           &trips);
                 return r.value("IsSuccess") == QJsonValue("true") ? trips : -1;
             }},
            {"a return of a piece of a guest's bill",
             [&] {
                 const QJsonObject sold = line("6902345678903", 2);
                 const QJsonObject r = ask(wire::requestOf(wire::SaleDocument), bill(QString(), QJsonArray{sold}));
                 const QString saleId = r.value("Data").toObject().value("SaleId").toString();
                 const QString lineId =
                     peek.scalar(QStringLiteral("SELECT line_id FROM sale_line WHERE sale_id = ?"), {saleId}).toString();
                 const double piece = sold.value("SalePrice").toDouble();
                 QJsonObject back = counter;
                 const QJsonObject figures{
                     {"SaleId", saleId}, {"ClientId", ""}, {"payType", "1"}, {"CashAmt", piece}, {"BankAmt", 0.0},
                     {"PreAmt", 0.0}, {"ReceAmt", piece}, {"FAReceAmt", piece}, {"ReturnAmt", piece},
                     {"FractionAmt", 0.0}, {"DiscountRate", 100.0},
                     {"ClientBillKey", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {"ProductList",
                      QJsonArray{QJsonObject{{"Id", lineId}, {"ProductId", sold.value("ProductId")},
                                             {"UnitId", sold.value("UnitId")}, {"ReturnCount", 1},
                                             {"ReturnPrice", piece}, {"DiscountPrice", piece}, {"ReturnAmt", piece},
                                             {"AfterAmt", piece}}}}};
                 for (auto it = figures.begin(); it != figures.end(); ++it)
                     back.insert(it.key(), it.value());
                 int trips = 0;
                 const QJsonObject returned = ask(wire::requestOf(wire::ReturnDocument), back, &trips);
                 return returned.value("IsSuccess") == QJsonValue("true") ? trips : -1;
             }},
            {"a member's top-up",
             [&] {
                 int trips = 0;
                 QJsonObject t = counter;
                 t.remove("UserId");
                 const QJsonObject figures{{"CreateUserId", counter.value("UserId")}, {"ClientId", member},
                                           {"AmtCurReceive", 100.0}, {"FavAmt", 10.0}, {"TopUpType", 1},
                                           {"ClientReceiveKey", QUuid::createUuid().toString(QUuid::WithoutBraces)}};
                 for (auto it = figures.begin(); it != figures.end(); ++it)
                     t.insert(it.key(), it.value());
                 const QJsonObject r = ask(wire::requestOf(wire::TopUpDocument), t, &trips);
                 return r.value("IsSuccess") == QJsonValue("true") ? trips : -1;
             }},
        };
        std::printf("statements PostgreSQL logged per request (each time; the first prepares its statements)%s:\n",
                    rtt > 0 ? ", and round trips by the time through the relay" : "");
        for (const Kind &kind : kinds) {
            QStringList counts, trips;
            timed.clear();
            for (int i = 0; i < times; ++i) {
                const int logged = kind.once();
                if (logged < 0)
                    status = 1;
                counts << (logged < 0 ? QStringLiteral("refused") : QString::number(logged));
            }
            for (const int n : qAsConst(timed))
                trips << QString::number(n);
            std::printf("  %-42s %s", kind.what, qPrintable(counts.join(QStringLiteral(" "))));
            if (rtt > 0)
                std::printf("   round trips: %s", qPrintable(trips.join(QStringLiteral(" "))));
            std::printf("\n");
        }
        peek.release();
    }
    relayThread.quit();
    relayThread.wait();
    bo::Connection admin(QStringLiteral("admin-end"), bo::postgresBooks(cluster));
    admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    return status;
}
