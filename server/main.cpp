// backoffice-server: the back office served to every till of a store or a chain.
//
//   backoffice-server --listen HOST:PORT --books FILE [--cert FILE --key FILE] [--seed FILE]
//                     [--log FILE] [--books-connections N]
//
// and the operator's commands that run and end (the store's tills, moving a till's books, a
// backup, a password, the check of the books: the table Commands below, ServerOps.h, --help).
//
// Every decision about what a request means (who may ask, what it books, its reply) is the
// office's, through EmbeddedBackOffice::serve; the front (HttpFront.h) carries requests in
// and replies out, and this file starts it with the books and the log.
#include "BoBooksLock.h"
#include "BoServedMark.h"
#include "BoDatabase.h"
#include "BoImport.h"
#include "BoSchema.h"
#include "EmbeddedBackOffice.h"
#include "HttpFront.h"
#include "RequestLog.h"
#include "ServerOps.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

namespace {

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
    bool refused = false;  // list the kept documents the office refused ...
    QString refusedStore;  // ... of this store (empty: of every store) ...
    QString day;           // ... settled or landed this day (empty: any)
    int booksConnections = DefaultBooksConnections;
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

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The operator's commands that run and end, each said once: its option, where the parser keeps
// what it takes, its lines of the usage, what the books' lock tells whoever it refuses while
// the command holds them, and what runs it. The parser, the usage, the check that one runs at
// a time and the dispatch read this table, in its order.
struct Command
{
    const char *option;
    // The command's value; a command that needs none sets flag (and takes the value when one
    // follows, as --refused takes its store).
    QString Options::*value;
    bool Options::*flag;
    // Its lines of the usage (commands that share theirs leave them to the first of them).
    const char *usage;
    // What it is doing with the books: the option and its value, unless said here.
    QString (*purpose)(const Options &);
    int (*run)(const Options &, const QString &books);
};

const Command Commands[] = {
    {"--import", &Options::import, nullptr,
     "       backoffice-server --books FILE --import TILL-BOOKS\n"
     "       backoffice-server --postgres CONNINFO --import TILL-BOOKS\n"
     "           move a till's books (its backoffice.db, the till running or not) into new books\n",
     nullptr,
     [](const Options &o, const QString &books) {
         return o.postgres.isEmpty() ? serverops::copyTill(o.import, o.books)
                                     : serverops::importIntoPostgres(o.import, books);
     }},
    {"--backup", &Options::backup, nullptr,
     "       backoffice-server --books FILE --backup COPY\n"
     "           a consistent copy of SQLite books, also while a server serves them\n",
     nullptr, [](const Options &o, const QString &) { return serverops::backup(o.books, o.backup); }},
    {"--set-password", &Options::account, nullptr,
     "       backoffice-server (--books FILE | --postgres CONNINFO) --set-password ACCOUNT\n"
     "           a new password (read from the terminal or stdin) for ACCOUNT: a store's merchant\n"
     "           account (store001) or one of its employees (store001/1000)\n",
     nullptr, [](const Options &o, const QString &books) { return serverops::setPassword(books, o.account); }},
    {"--tills", &Options::tills, nullptr,
     "       backoffice-server (--books FILE | --postgres CONNINFO)\n"
     "                         (--tills STORE | --retire DEVICE | --give DEVICE --to DEVICE [--keyed]\n"
     "                          | --hand-over DEVICE | --collect TILL_FOLDER)\n"
     "           list a store's tills (their last request, their open periods' figures), retire one,\n"
     "           give a device to the till that replaces it (--keyed: one that had a key of its own),\n"
     "           hand a retired till's open periods over from the books, or book once what a\n"
     "           till's folder kept (a till that cannot send it any more)\n",
     nullptr, [](const Options &o, const QString &books) { return serverops::listTills(books, o.tills); }},
    {"--retire", &Options::retire, nullptr, nullptr, nullptr,
     [](const Options &o, const QString &books) { return serverops::retire(books, o.retire); }},
    {"--give", &Options::give, nullptr, nullptr,
     [](const Options &o) { return QStringLiteral("--give %1 --to %2").arg(o.give, o.to); },
     [](const Options &o, const QString &books) { return serverops::give(books, o.give, o.to, o.keyed); }},
    {"--hand-over", &Options::handOver, nullptr, nullptr, nullptr,
     [](const Options &o, const QString &books) { return serverops::handOver(books, o.handOver); }},
    {"--collect", &Options::collect, nullptr, nullptr, nullptr,
     [](const Options &o, const QString &books) { return serverops::collect(books, o.collect); }},
    {"--refused", &Options::refusedStore, &Options::refused,
     "       backoffice-server (--books FILE | --postgres CONNINFO) --refused [STORE] [--day yyyy-MM-dd]\n"
     "           the documents tills kept while the office was away that it refused when they landed\n"
     "           (their receipts were printed, their money is not in the books): what each was, why,\n"
     "           when it landed; of one store or every store, of a day (settled or landed that day)\n",
     nullptr,
     [](const Options &o, const QString &books) { return serverops::listRefused(books, o.refusedStore, o.day); }},
    {"--check", nullptr, &Options::check,
     "       backoffice-server (--books FILE | --postgres CONNINFO) --check\n"
     "           check the books: the engine's own check, then the books audit; exit 0 when clean\n",
     nullptr, [](const Options &, const QString &books) { return serverops::check(books); }},
};

// The options that are no command, each kept as it is given.
const std::pair<const char *, QString Options::*> Settings[] = {
    {"--books", &Options::books}, {"--postgres", &Options::postgres}, {"--data", &Options::data},
    {"--seed", &Options::seed},   {"--cert", &Options::cert},         {"--key", &Options::key},
    {"--log", &Options::log},     {"--to", &Options::to}};

bool given(const Command &command, const Options &options)
{
    return command.flag ? options.*(command.flag) : !(options.*(command.value)).isEmpty();
}

void usage(std::FILE *out)
{
    std::fprintf(out,
                 "usage: backoffice-server --listen HOST:PORT (--books FILE | --postgres CONNINFO [--data DIR])\n"
                 "                         [--cert FILE --key FILE] [--seed FILE] [--log FILE]\n"
                 "                         [--books-connections N]\n"
                 "           serve the tills (HTTPS with --cert/--key; off loopback, HTTPS only)\n");
    for (const Command &command : Commands)
        if (command.usage)
            std::fputs(command.usage, out);
    std::fputs("       backoffice-server --help\n", out);
}

// The operator's commands the line names, as their options say them (empty: serve the tills).
QString commandOf(const Options &options)
{
    QStringList named;
    for (const Command &command : Commands)
        if (given(command, options))
            named << QLatin1String(command.option);
    return named.join(QLatin1Char(' '));
}

// What this process is doing with the books, for whoever their lock refuses meanwhile.
QString purposeOf(const Options &options)
{
    for (const Command &command : Commands) {
        if (!given(command, options))
            continue;
        if (command.purpose)
            return command.purpose(options);
        const QString value = command.value ? options.*(command.value) : QString();
        return (QLatin1String(command.option) + QLatin1Char(' ') + value).trimmed();
    }
    return QStringLiteral("serving %1:%2").arg(options.host).arg(options.port);
}

// False (having said why) when the command line is not one the server can start with.
bool parseOptions(const QStringList &args, Options &options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &name = args.at(i);
        const auto command = std::find_if(std::begin(Commands), std::end(Commands),
                                          [&name](const Command &c) { return name == QLatin1String(c.option); });
        if (command != std::end(Commands) && command->flag) {
            options.*(command->flag) = true;
            // Its value is optional.
            if (command->value && i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
                options.*(command->value) = args.at(++i);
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
        const auto setting = std::find_if(std::begin(Settings), std::end(Settings),
                                          [&name](const auto &s) { return name == QLatin1String(s.first); });
        if (command != std::end(Commands)) {
            options.*(command->value) = value;
        } else if (setting != std::end(Settings)) {
            options.*(setting->second) = value;
        } else if (name == QLatin1String("--listen")) {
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
        } else if (name == QLatin1String("--day")) {
            if (!QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid()) {
                std::fprintf(stderr, "backoffice-server: --day wants a date as yyyy-MM-dd, not %s\n", qPrintable(value));
                return false;
            }
            options.day = value;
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
    if (!options.day.isEmpty() && !options.refused) {
        std::fprintf(stderr, "backoffice-server: --day goes with --refused\n");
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


} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // A thread's freed memory stays in its arena up to 8 MiB instead of going back to the
    // system at the free that crosses the default 128 KiB. On SQLite books every commit makes
    // the other books connections drop their page caches, and each give-back (an madvise)
    // makes every core flush its view of the address space: a tenth of the server's time under
    // a load run, most of it while the writer holds the books. What stays kept is what a
    // thread already used, so the server's peak is unchanged; what a flood of connections
    // left is given back by the front a few seconds after (malloc_trim). Fixing the threshold
    // turns off glibc's own moving of it, so the size from which a block is mapped on its own
    // is fixed too, at 1 MiB: every answer smaller than that is served from the arenas.
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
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
        usage(stdout);
        return 0;
    }
    if (!parseOptions(QCoreApplication::arguments(), options)) {
        usage(stderr);
        return 2;
    }
    // Whoever the books' lock refuses while this process holds them is told what it is doing.
    bo::BooksLock::setPurpose(purposeOf(options));
    if (!commandOf(options).isEmpty())
        qInstallMessageHandler(commandMessage);
    if (options.seed.isEmpty())
        options.seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
    const QString books = options.postgres.isEmpty() ? options.books : bo::postgresBooks(options.postgres);
    for (const Command &command : Commands)
        if (given(command, options))
            return command.run(options, books);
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
    const QString data = options.data.isEmpty() ? QDir::current().filePath(QStringLiteral("backoffice-data")) : options.data;
    if (options.postgres.isEmpty())
        office = std::make_unique<EmbeddedBackOffice>(EmbeddedBackOffice::BooksFile{options.books}, options.seed);
    else
        office = std::make_unique<EmbeddedBackOffice>(EmbeddedBackOffice::Postgres{options.postgres, data});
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

    // Books put back from a copy: numbered past whatever this office handed out since, at once.
    const QString restored =
        office->keepServedMark(options.postgres.isEmpty() ? bo::servedMarkOf(options.books) : bo::servedMarkIn(data));
    if (!restored.isEmpty())
        log.line(restored);

    // Beyond this machine, the demo's published passwords would let anyone on the network in.
    if (!isLoopback(options.host)) {
        const QString refusal = serverops::demoPasswordRefusal(books);
        if (!refusal.isEmpty()) {
            std::fprintf(stderr, "backoffice-server: not serving %s: %s\n", qPrintable(options.host),
                         qPrintable(refusal));
            return 1;
        }
    }

    front::Settings serving;
    serving.host = options.host;
    serving.port = options.port;
    serving.cert = options.cert;
    serving.key = options.key;
    serving.booksConnections = options.booksConnections;
    serving.postgres = !options.postgres.isEmpty();
    int stopSignal = 0;
    const int served = front::serve(serving, *office, log, stopSignals, &stopSignal);
    // Closes the books: every connection of the office's goes with it.
    office.reset();
    if (stopSignal) {
        log.line(QStringLiteral("stopped by signal %1; books closed").arg(stopSignal));
        return 0;
    }
    return served;
}
