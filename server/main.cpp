// backoffice-server: the back office served to every till of a store or a chain.
//
//   backoffice-server --listen HOST:PORT --books FILE [--cert FILE --key FILE] [--seed FILE]
//                     [--log FILE] [--books-connections N]
//
// and the operator's commands that run and end (the store's tills, moving a till's books, a
// backup, a password, the check of the books: see ServerOps.h and --help).
//
// Every decision about what a request means (who may ask, what it books, its reply) is the
// office's, through EmbeddedBackOffice::serve; this file only carries requests in and
// replies out, and keeps the log.
#include "BoBooksLock.h"
#include "BoDatabase.h"
#include "BoImport.h"
#include "BoSchema.h"
#include "BooksWorkers.h"
#include "ConnectionGate.h"
#include "EmbeddedBackOffice.h"
#include "TlsChecks.h"
#include "ServerOps.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <httplib.h>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr size_t MaxBody = 1024 * 1024;
constexpr const char *JsonType = "application/json; charset=utf-8";
// Connections waiting to be taken up: a chain's tills coming back at once after an outage
// are not turned away by the kernel.
constexpr int ListenBacklog = 1024;
// Connections to the books a server holds at most, unless told: a dozen servers share
// PostgreSQL's default of 100.
constexpr int DefaultBooksConnections = 8;

struct Options
{
    QString host;
    int port = -1;
    QString books;
    QString postgres;   // libpq's connection text: never printed (it may hold a password)
    QString data;       // what the office makes on disk beside PostgreSQL books
    QString import;     // a till's SQLite books to move into new books (SQLite or PostgreSQL), then end
    QString backup;     // where a copy of the SQLite books goes, then end
    QString account;    // whose password to set, then end
    QString seed;
    QString cert;
    QString key;
    QString log;
    // The operator's commands on a store's tills (see ServerOps.h).
    QString tills;      // list the tills of this store (its merchant account or id)
    QString retire;     // retire this device
    QString give;       // give this device ...
    QString to;         // ... to the till now logged in as this device
    bool keyed = false; // ... also when it has a key of its own (its machine was replaced)
    QString handOver;   // hand a retired till's open periods over from the books
    QString collect;    // book what a till's folder kept
    bool check = false; // check the books
    int booksConnections = DefaultBooksConnections;
};

// A line of the log is one line whatever it quotes: a control character a request carried (a
// "%0A" in its path) is written as its escape, so nothing sent can start a line of its own.
QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            line += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            line += QLatin1String("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Separator_Line
                 || c.category() == QChar::Separator_Paragraph)
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

// One line per request, and the office's own warnings, to stderr or the --log file.
class RequestLog
{
public:
    bool open(const QString &path)
    {
        if (path.isEmpty())
            return true;
        m_file = std::fopen(QFile::encodeName(path).constData(), "a");
        return m_file != nullptr;
    }
    ~RequestLog()
    {
        if (m_file)
            std::fclose(m_file);
    }
    void line(const QString &text)
    {
        const QByteArray bytes =
            (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + oneLine(text)).toUtf8();
        std::lock_guard<std::mutex> lock(m_mutex);
        std::FILE *out = m_file ? m_file : stderr;
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
        std::fputc('\n', out);
        std::fflush(out);
    }

private:
    std::FILE *m_file = nullptr;
    std::mutex m_mutex;
};

RequestLog *theLog = nullptr;

// The office says what went wrong in its own warnings; its debug chatter is no request's.
void logMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || !theLog)
        return;
    theLog->line(QStringLiteral("office: ") + text);
}

// A command that runs and ends says the office's warnings as the server's log says them, one a
// line, apart from its own lines.
void commandMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "office: %s\n", qPrintable(oneLine(text)));
    std::fflush(stderr);
}

QString failureEnvelope(const QString &message)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("IsSuccess"), QStringLiteral("false")},
                                                       {QStringLiteral("Message"), message}})
                                 .toJson(QJsonDocument::Compact));
}

void reply(httplib::Response &res, int status, const QString &body)
{
    res.status = status;
    res.set_content(body.toStdString(), JsonType);
}

// How an office answer went, in the log's one word: "ok", "failed", or, for the tills' checks
// every few seconds that find nothing new, "unchanged": the update check that answers "0", the
// catalogue check whose counts of changed rows are empty. What the server answers itself (the
// health check, a request refused before the office saw it) went as its status says.
QString outcomeOf(const QString &what, const std::string &body)
{
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    const QJsonValue flag = reply.value(QStringLiteral("IsSuccess"));
    if ((flag.isString() && flag.toString() == QLatin1String("true")) || (flag.isBool() && flag.toBool())) {
        const QJsonValue counts = reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("Counts"));
        if (what.endsWith(QLatin1String("/downloadCatalogue")) && counts.isObject() && counts.toObject().isEmpty())
            return QStringLiteral("unchanged");
        return QStringLiteral("ok");
    }
    if (what.endsWith(QLatin1String("/checkUpdateData"))
        && reply.value(QStringLiteral("Message")).toString() == QLatin1String("0"))
        return QStringLiteral("unchanged");
    return QStringLiteral("failed");
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void usage()
{
    serverops::printUsage(stderr);
}

// The operator's command the line names, as its option says it (empty: serve the tills).
QString commandOf(const Options &options)
{
    const std::pair<bool, const char *> commands[] = {
        {!options.tills.isEmpty(), "--tills"},       {!options.retire.isEmpty(), "--retire"},
        {!options.give.isEmpty(), "--give"},         {!options.handOver.isEmpty(), "--hand-over"},
        {!options.collect.isEmpty(), "--collect"},   {options.check, "--check"},
        {!options.import.isEmpty(), "--import"},     {!options.backup.isEmpty(), "--backup"},
        {!options.account.isEmpty(), "--set-password"}};
    QStringList named;
    for (const auto &command : commands)
        if (command.first)
            named << QLatin1String(command.second);
    return named.join(QLatin1Char(' '));
}

// What this process is doing with the books, for whoever their lock refuses meanwhile.
QString purposeOf(const Options &options)
{
    if (!options.tills.isEmpty())
        return QStringLiteral("--tills ") + options.tills;
    if (!options.retire.isEmpty())
        return QStringLiteral("--retire ") + options.retire;
    if (!options.give.isEmpty())
        return QStringLiteral("--give %1 --to %2").arg(options.give, options.to);
    if (!options.handOver.isEmpty())
        return QStringLiteral("--hand-over ") + options.handOver;
    if (!options.collect.isEmpty())
        return QStringLiteral("--collect ") + options.collect;
    if (!options.import.isEmpty())
        return QStringLiteral("--import ") + options.import;
    if (!options.account.isEmpty())
        return QStringLiteral("--set-password ") + options.account;
    return QStringLiteral("serving %1:%2").arg(options.host).arg(options.port);
}

// False (having said why) when the command line is not one the server can start with.
bool parseOptions(const QStringList &args, Options &options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &name = args.at(i);
        if (name == QLatin1String("--check")) {
            options.check = true;
            continue;
        }
        if (name == QLatin1String("--keyed")) {
            options.keyed = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "backoffice-server: %s needs a value\n", qPrintable(name));
            return false;
        }
        const QString value = args.at(++i);
        if (name == QLatin1String("--listen")) {
            const int colon = value.lastIndexOf(QLatin1Char(':'));
            bool ok = false;
            options.port = colon > 0 ? value.mid(colon + 1).toInt(&ok) : -1;
            QString host = colon > 0 ? value.left(colon) : QString();
            if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
                host = host.mid(1, host.size() - 2);
            options.host = host;
            if (!ok || host.isEmpty() || options.port < 0 || options.port > 65535) {
                std::fprintf(stderr, "backoffice-server: --listen wants HOST:PORT, not %s\n", qPrintable(value));
                return false;
            }
        } else if (name == QLatin1String("--books")) {
            options.books = value;
        } else if (name == QLatin1String("--postgres")) {
            options.postgres = value;
        } else if (name == QLatin1String("--import")) {
            options.import = value;
        } else if (name == QLatin1String("--backup")) {
            options.backup = value;
        } else if (name == QLatin1String("--set-password")) {
            options.account = value;
        } else if (name == QLatin1String("--data")) {
            options.data = value;
        } else if (name == QLatin1String("--seed")) {
            options.seed = value;
        } else if (name == QLatin1String("--cert")) {
            options.cert = value;
        } else if (name == QLatin1String("--key")) {
            options.key = value;
        } else if (name == QLatin1String("--log")) {
            options.log = value;
        } else if (name == QLatin1String("--tills")) {
            options.tills = value;
        } else if (name == QLatin1String("--retire")) {
            options.retire = value;
        } else if (name == QLatin1String("--give")) {
            options.give = value;
        } else if (name == QLatin1String("--to")) {
            options.to = value;
        } else if (name == QLatin1String("--hand-over")) {
            options.handOver = value;
        } else if (name == QLatin1String("--collect")) {
            options.collect = value;
        } else if (name == QLatin1String("--books-connections")) {
            bool ok = false;
            options.booksConnections = value.toInt(&ok);
            if (!ok || options.booksConnections < 1 || options.booksConnections > 1000) {
                std::fprintf(stderr, "backoffice-server: --books-connections wants a number from 1 to 1000, not %s\n",
                             qPrintable(value));
                return false;
            }
        } else {
            std::fprintf(stderr, "backoffice-server: unknown option %s\n", qPrintable(name));
            return false;
        }
    }
    // The commands that run and end: each with the books it works on, and nothing else.
    const QString command = commandOf(options);
    if (command.contains(QLatin1Char(' '))) {
        std::fprintf(stderr, "backoffice-server: one command at a time, not %s\n", qPrintable(command));
        return false;
    }
    if (options.give.isEmpty() != options.to.isEmpty()) {
        std::fprintf(stderr, "backoffice-server: --give DEVICE goes with --to DEVICE\n");
        return false;
    }
    if (options.keyed && options.give.isEmpty()) {
        std::fprintf(stderr, "backoffice-server: --keyed goes with --give DEVICE --to DEVICE\n");
        return false;
    }
    if (!command.isEmpty()) {
        if (options.port >= 0 || options.books.isEmpty() == options.postgres.isEmpty()) {
            std::fprintf(stderr, "backoffice-server: %s goes with one of --books FILE or --postgres CONNINFO,"
                                 " without --listen\n",
                         qPrintable(command));
            return false;
        }
        if (!options.backup.isEmpty() && options.books.isEmpty()) {
            std::fprintf(stderr, "backoffice-server: --backup copies SQLite books; PostgreSQL books are backed up"
                                 " with pg_dump (see README)\n");
            return false;
        }
        return true;
    }
    if (options.port < 0 || options.books.isEmpty() == options.postgres.isEmpty()) {
        std::fprintf(stderr, "backoffice-server: --listen and one of --books or --postgres are required\n");
        return false;
    }
    if (!options.data.isEmpty() && options.postgres.isEmpty()) {
        std::fprintf(stderr, "backoffice-server: --data goes with --postgres (SQLite books keep it beside their file)\n");
        return false;
    }
    if (options.cert.isEmpty() != options.key.isEmpty()) {
        std::fprintf(stderr, "backoffice-server: --cert and --key go together\n");
        return false;
    }
    // Tokens and passwords cross the wire: off this machine they travel encrypted or not at all.
    if (!isLoopback(options.host) && options.cert.isEmpty()) {
        std::fprintf(stderr,
                     "backoffice-server: %s is not a loopback address: HTTPS only, give --cert FILE --key FILE\n",
                     qPrintable(options.host));
        return false;
    }
    return true;
}

// What the request handler leaves for the log line its response ends with (the same
// thread writes the response right after the handler).
struct Served
{
    const httplib::Request *request = nullptr;
    bool handled = false;
    QString what;
    QString till;
    qint64 msecs = 0;
};
thread_local Served lastServed;

// The till's address as its connection names it (never a header it sends, which it could
// make up): wrong passwords slow that address.
QString peerOf(const httplib::Request &req)
{
    return QString::fromStdString(req.remote_addr);
}

void installRoutes(httplib::Server &server, EmbeddedBackOffice &office, RequestLog &log, ConnectionGate &gate,
                   BooksWorkers &books)
{
    server.Post(R"(/([^/]+)/([^/]+))", [&office, &gate, &books](const httplib::Request &req, httplib::Response &res) {
        gate.requestRead();
        const auto started = std::chrono::steady_clock::now();
        // An address that keeps sending requests no login stands behind waits before each,
        // holding no connection to the books while it does.
        const std::chrono::milliseconds wait = gate.waitFor(req.remote_addr);
        if (wait.count() > 0)
            std::this_thread::sleep_for(wait);
        const QString service = QString::fromStdString(req.matches[1].str());
        const QString method = QString::fromStdString(req.matches[2].str());
        EmbeddedBackOffice::Served served;
        books.run([&] {
            served = office.serve(service, method, QByteArray::fromStdString(req.body),
                                  QString::fromStdString(req.get_header_value("X-Route")),
                                  QString::fromStdString(req.get_header_value(EmbeddedBackOffice::TokenHeaderName)),
                                  peerOf(req));
        });
        reply(res, served.status, served.body);
        lastServed.request = &req;
        lastServed.handled = true;
        lastServed.what = service + QLatin1Char('/') + method;
        lastServed.till = served.till;
        lastServed.msecs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    });
    // Whatever else comes: a clear refusal, never a page of the library's.
    const auto unknown = [&gate](const httplib::Request &req, httplib::Response &res) {
        gate.requestRead();
        reply(res, 400,
              failureEnvelope(QStringLiteral("未知请求：%1 %2")
                                  .arg(QString::fromStdString(req.method), QString::fromStdString(req.path))));
    };
    server.Post(".*", unknown);
    server.Get(".*", unknown);
    server.Put(".*", unknown);
    server.Patch(".*", unknown);
    server.Delete(".*", unknown);
    server.Options(".*", unknown);

    // Also called for the handlers' own 4xx and 5xx answers: those already say why.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        QString message;
        switch (res.status) {
        case 413:
            message = QStringLiteral("请求内容过大（上限 1 MiB）");
            break;
        case 503:
            message = QStringLiteral("后台暂时无法应答，请稍后再试");
            break;
        default:
            message = QStringLiteral("无法处理的请求（HTTP %1）").arg(res.status);
            break;
        }
        res.set_content(failureEnvelope(message).toStdString(), JsonType);
        return httplib::Server::HandlerResponse::Handled;
    }));

    // Never a body, a header's value or a token: what was asked, by whom, and how it went.
    server.set_logger([&log, &gate](const httplib::Request &req, const httplib::Response &res) {
        Served served;
        std::swap(served, lastServed);
        if (served.request != &req)
            served = Served();
        const QString what = served.handled ? served.what
                                            : QString::fromStdString(req.method + ' ' + req.path).left(200);
        const QString till = !served.till.isEmpty() ? served.till : QString::fromStdString(req.remote_addr);
        log.line(QStringLiteral("till=%1 %2 %3 %4 %5")
                     .arg(till, what)
                     .arg(res.status)
                     .arg(served.handled ? outcomeOf(what, res.body)
                                         : res.status == 200 ? QStringLiteral("ok") : QStringLiteral("failed"))
                     .arg(served.handled ? QStringLiteral("%1ms").arg(served.msecs) : QStringLiteral("-")));
        gate.requestAnswered(req.remote_addr, res.status == 401);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread starts, so every thread inherits it: the signals are taken by one
    // thread that waits for them, never delivered in the middle of a request.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGUSR1);   // the server's own wake-up of that thread at the end
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A till that goes away mid-reply is no reason to end.
    signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(BACKOFFICE_VERSION));
    Options options;
    if (serverops::asksForHelp(QCoreApplication::arguments())) {
        serverops::printUsage(stdout);
        return 0;
    }
    if (!parseOptions(QCoreApplication::arguments(), options)) {
        usage();
        return 2;
    }
    // Whoever the books' lock refuses while this process holds them is told what it is doing.
    bo::BooksLock::setPurpose(purposeOf(options));
    if (!commandOf(options).isEmpty())
        qInstallMessageHandler(commandMessage);
    if (options.seed.isEmpty())
        options.seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
    const QString books = options.postgres.isEmpty() ? options.books : bo::postgresBooks(options.postgres);
    if (!options.import.isEmpty())
        return options.postgres.isEmpty() ? serverops::copyTill(options.import, options.books)
                                          : serverops::importIntoPostgres(options.import, books);
    if (!options.backup.isEmpty())
        return serverops::backup(options.books, options.backup);
    if (!options.account.isEmpty())
        return serverops::setPassword(books, options.account);
    if (!options.tills.isEmpty())
        return serverops::listTills(books, options.tills);
    if (!options.retire.isEmpty())
        return serverops::retire(books, options.retire);
    if (!options.give.isEmpty())
        return serverops::give(books, options.give, options.to, options.keyed);
    if (!options.handOver.isEmpty())
        return serverops::handOver(books, options.handOver);
    if (!options.collect.isEmpty())
        return serverops::collect(books, options.collect);
    if (options.check)
        return serverops::check(books);
    RequestLog log;
    if (!log.open(options.log)) {
        std::fprintf(stderr, "backoffice-server: cannot write the log %s\n", qPrintable(options.log));
        return 1;
    }
    theLog = &log;
    qInstallMessageHandler(logMessage);

    // Why the books cannot be served, in the system's words, before the office touches them:
    // the folder, the file's rights, another server holding them.
    if (options.postgres.isEmpty()) {
        const QString refused = serverops::booksFileRefusal(options.books);
        if (!refused.isEmpty()) {
            std::fprintf(stderr, "backoffice-server: the books %s cannot be served: %s\n", qPrintable(options.books),
                         qPrintable(refused));
            return 1;
        }
    }

    // A chain's books of an earlier release take minutes to bring up to date: the operator
    // sees the upgrade move in the log before the server listens.
    bo::setUpgradeProgress([&log](const QString &text) { log.line(QStringLiteral("upgrading books: ") + text); });
    std::unique_ptr<EmbeddedBackOffice> office;
    if (options.postgres.isEmpty()) {
        office = std::make_unique<EmbeddedBackOffice>(EmbeddedBackOffice::BooksFile{options.books}, options.seed);
    } else {
        const QString data = options.data.isEmpty() ? QDir::current().filePath(QStringLiteral("backoffice-data"))
                                                    : options.data;
        office = std::make_unique<EmbeddedBackOffice>(EmbeddedBackOffice::Postgres{options.postgres, data});
    }
    bo::setUpgradeProgress({});
    if (!office->unreachableReason().isEmpty()) {
        std::fprintf(stderr, "backoffice-server: the books %s cannot be served: %s\n",
                     qPrintable(options.postgres.isEmpty() ? options.books : QStringLiteral("in PostgreSQL")),
                     qPrintable(office->unopenedCause()));
        return 1;
    }
    // Only the serving start makes books, and it says so in its log: a mistyped path is seen
    // at once. (Its first line on stdout stays the one that says where it listens.)
    if (office->madeBooks())
        log.line(QStringLiteral("made new books %1 with the demo stores (see README: set their passwords before a till"
                                " of another machine logs in)")
                     .arg(options.postgres.isEmpty() ? options.books : QStringLiteral("in the PostgreSQL database")));

    // Beyond this machine, the demo's published passwords would let anyone on the network in.
    if (!isLoopback(options.host)) {
        const QString refusal = serverops::demoPasswordRefusal(books);
        if (!refusal.isEmpty()) {
            std::fprintf(stderr, "backoffice-server: not serving %s: %s\n", qPrintable(options.host),
                         qPrintable(refusal));
            return 1;
        }
    }

    ConnectionGate gate{ConnectionGate::Limits()};
    gate.onHandshakeFailed([&log](const std::string &peer, const std::string &cause) {
        log.line(QStringLiteral("TLS handshake with %1 failed: %2")
                     .arg(QString::fromStdString(peer), QString::fromStdString(cause)));
    });
    std::unique_ptr<httplib::Server> server;
    if (!options.cert.isEmpty()) {
        const QString refused = tls::refusal(options.cert, options.key);
        if (!refused.isEmpty()) {
            std::fprintf(stderr, "backoffice-server: %s\n", qPrintable(refused));
            return 1;
        }
        auto secure = std::make_unique<GatedServer<httplib::SSLServer>>(
            gate, QFile::encodeName(options.cert).constData(), QFile::encodeName(options.key).constData());
        if (!secure->is_valid()) {
            std::fprintf(stderr, "backoffice-server: the certificate %s or its key %s cannot be used\n",
                         qPrintable(options.cert), qPrintable(options.key));
            return 1;
        }
        if (!tls::harden(secure->ssl_context())) {
            std::fprintf(stderr, "backoffice-server: the TLS library offers no forward-secret suite\n");
            return 1;
        }
        ConnectionGate::watchHandshakes(secure->ssl_context());
        server = std::move(secure);
    } else {
        server = std::make_unique<GatedServer<httplib::Server>>(gate);
    }
    auto workers = std::make_unique<BooksWorkers>(options.booksConnections);

    // Writes take the office's one writer in turn, so more threads than cores mostly
    // wait; they are there so that a till's idle keep-alive connection or a slow client
    // (each holds a thread until its time-out) leaves enough for the others.
    // Each address holds at most its share of them (ConnectionGate), so another address's
    // tills find threads free; a thread waiting on a till holds no connection to the books.
    const size_t threads = std::max<size_t>(256, 8 * std::max(1u, std::thread::hardware_concurrency()));
    server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // The listening socket's own options (the library's defaults are replaced by these), and
    // the socket itself, whose backlog is raised once it listens.
    socket_t listening = -1;
    server->set_socket_options([&listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        listening = sock;
    });
    server->set_read_timeout(10, 0);
    server->set_write_timeout(10, 0);
    server->set_keep_alive_timeout(3);
    server->set_keep_alive_max_count(100);
    server->set_payload_max_length(MaxBody);
    // A reply goes out in more than one write: without this, each after the first waits for
    // the till's delayed acknowledgement (some 40 ms a request on loopback).
    server->set_tcp_nodelay(true);
    // The health check is a request read like any other: the connection's deadline ends with it.
    serverops::installHealth(*server, *office, !options.postgres.isEmpty(), [&gate] { gate.requestRead(); });
    installRoutes(*server, *office, log, gate, *workers);

    // "localhost" may resolve to ::1 alone; the tills that name it mean 127.0.0.1 as well.
    const std::string bindHost =
        options.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ? "127.0.0.1"
                                                                                   : options.host.toStdString();
    int port = options.port;
    if (port == 0)
        port = server->bind_to_any_port(bindHost);
    else if (!server->bind_to_port(bindHost, port))
        port = -1;
    if (port <= 0) {
        std::fprintf(stderr, "backoffice-server: cannot listen on %s:%d\n", qPrintable(options.host), options.port);
        return 1;
    }
    // The library listens with a backlog of 5; listening again on the same socket sets another.
    if (listening >= 0)
        ::listen(listening, ListenBacklog);

    std::atomic<bool> listenEnded{false};
    std::atomic<int> stopSignal{0};
    std::thread signalWaiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        if (received == SIGUSR1)
            return;
        stopSignal = received;
        // A signal right at the start may come before the server runs: wait for it to.
        while (!server->is_running() && !listenEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Stops taking connections; the requests already taken are answered before
        // listen_after_bind returns.
        server->stop();
    });

    const QString bound = options.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + options.host + QLatin1Char(']')
                                                                   : options.host;
    std::printf("listening on %s:%d\n", qPrintable(bound), port);
    std::fflush(stdout);

    const bool listened = server->listen_after_bind();
    listenEnded = true;
    if (!stopSignal)
        pthread_kill(signalWaiter.native_handle(), SIGUSR1);
    signalWaiter.join();
    server.reset();
    workers.reset();
    // Closes the books: every connection of the office's goes with it.
    office.reset();
    if (stopSignal) {
        log.line(QStringLiteral("stopped by signal %1; books closed").arg(stopSignal.load()));
        return 0;
    }
    log.line(QStringLiteral("the server stopped listening"));
    return listened ? 0 : 1;
}
