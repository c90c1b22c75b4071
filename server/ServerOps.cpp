#include "ServerOps.h"

#include "BoAccounts.h"
#include "BoBackup.h"
#include "BoDatabase.h"
#include "BoImport.h"
#include "BoSchema.h"
#include "EmbeddedBackOffice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>


#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

#ifndef BACKOFFICE_VERSION
#define BACKOFFICE_VERSION "unknown"
#endif

namespace serverops {

void printUsage(std::FILE *out)
{
    std::fprintf(out,
                 "usage: backoffice-server --listen HOST:PORT (--books FILE | --postgres CONNINFO [--data DIR])\n"
                 "                         [--cert FILE --key FILE] [--seed FILE] [--log FILE]\n"
                 "                         [--books-connections N]\n"
                 "           serve the tills (HTTPS with --cert/--key; off loopback, HTTPS only)\n"
                 "       backoffice-server --books FILE --import TILL-BOOKS\n"
                 "       backoffice-server --postgres CONNINFO --import TILL-BOOKS\n"
                 "           move a till's books (its backoffice.db, the till running or not) into new books\n"
                 "       backoffice-server --books FILE --backup COPY\n"
                 "           a consistent copy of SQLite books, also while a server serves them\n"
                 "       backoffice-server (--books FILE | --postgres CONNINFO) --set-password ACCOUNT\n"
                 "           a new password (read from the terminal or stdin) for ACCOUNT: a store's merchant\n"
                 "           account (store001) or one of its employees (store001/1000)\n"
                 "       backoffice-server (--books FILE | --postgres CONNINFO)\n"
                 "                         (--tills STORE | --retire DEVICE | --give DEVICE --to DEVICE)\n"
                 "           list a store's tills, retire one, or give an older release's device to a till\n"
                 "       backoffice-server --help\n");
}

bool asksForHelp(const QStringList &args)
{
    for (int i = 1; i < args.size(); ++i)
        if (args.at(i) == QLatin1String("--help") || args.at(i) == QLatin1String("-h"))
            return true;
    return false;
}

int backup(const QString &books, const QString &copy)
{
    const bo::CopyOutcome outcome = bo::copySqliteBooks(books, copy);
    if (!outcome.done) {
        std::fprintf(stderr, "backoffice-server: no backup made: %s\n", qPrintable(outcome.message));
        return 1;
    }
    std::printf("backed up %s into %s (%lld bytes)\n", qPrintable(books), qPrintable(copy),
                static_cast<long long>(outcome.bytes));
    return 0;
}

namespace {

// Where the books went is said, so the next command (the passwords, the server) names them;
// PostgreSQL's connection text is never printed (it may hold a password).
int reportMove(const bo::ImportOutcome &outcome, const QString &tillBooks, const QString &into)
{
    for (const QString &line : outcome.moved)
        std::printf("%s\n", qPrintable(line));
    if (!outcome.done) {
        std::fprintf(stderr, "backoffice-server: the books %s were not moved: %s\n", qPrintable(tillBooks),
                     qPrintable(outcome.message));
        return 1;
    }
    std::printf("moved the books %s into %s\n", qPrintable(tillBooks), qPrintable(into));
    return 0;
}

// A password typed at a terminal is not shown; one piped in is read as its first line.
QString readPassword(const char *prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

// Books of an earlier release are brought up to date on the way: a long upgrade says its steps.
struct SayUpgrade
{
    SayUpgrade()
    {
        bo::setUpgradeProgress([](const QString &text) {
            std::printf("upgrading books: %s\n", qPrintable(text));
            std::fflush(stdout);
        });
    }
    ~SayUpgrade() { bo::setUpgradeProgress({}); }
};

int copyTill(const QString &tillBooks, const QString &newBooks)
{
    std::printf("copying %s\n", qPrintable(tillBooks));
    std::fflush(stdout);
    SayUpgrade upgrade;
    return reportMove(bo::copyTillBooks(tillBooks, newBooks), tillBooks, newBooks);
}

int importIntoPostgres(const QString &tillBooks, const QString &postgresBooks)
{
    SayUpgrade upgrade;
    const bo::ImportOutcome outcome = bo::importBooks(tillBooks, postgresBooks, [](const QString &step) {
        std::printf("%s\n", qPrintable(step));
        std::fflush(stdout);
    });
    return reportMove(outcome, tillBooks, QStringLiteral("the PostgreSQL books"));
}

int setPassword(const QString &books, const QString &seed, const QString &account)
{
    const QString first = readPassword("new password: ");
    if (isatty(STDIN_FILENO) && readPassword("again: ") != first) {
        std::fprintf(stderr, "backoffice-server: the two passwords differ; nothing set\n");
        return 1;
    }
    QString why;
    QTemporaryDir scratch;   // what a PostgreSQL office would keep on disk: nothing of use here
    {
        // The office's own open first: books of an earlier release are brought up to date, and
        // books it would not serve are not written either.
        std::unique_ptr<EmbeddedBackOffice> office =
            bo::engineOf(books) == bo::Engine::PostgreSQL
                ? std::make_unique<EmbeddedBackOffice>(EmbeddedBackOffice::Postgres{
                      books.mid(int(qstrlen(bo::PostgresPrefix))), scratch.path()})
                : std::make_unique<EmbeddedBackOffice>(EmbeddedBackOffice::BooksFile{books}, seed);
        why = office->unreachableReason();
    }
    if (why.isEmpty()) {
        bo::Connection db(QStringLiteral("set-password-") + QUuid::createUuid().toString(), books);
        why = db.isOpen() ? bo::setAccountPassword(db, account, first)
                          : QStringLiteral("the books do not open: %1").arg(db.lastOpenError());
    }
    if (!why.isEmpty()) {
        std::fprintf(stderr, "backoffice-server: no password set: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("the password of %s is set\n", qPrintable(account));
    return 0;
}

QString demoPasswordRefusal(const QString &books)
{
    QList<bo::DemoAccount> accounts;
    {
        bo::Connection db(QStringLiteral("demo-passwords-") + QUuid::createUuid().toString(), books);
        if (!db.isOpen())
            return QString();   // the office's own open says why
        try {
            accounts = bo::accountsOnDemoPasswords(db);
        } catch (const bo::DbFault &fault) {
            return QStringLiteral("the accounts cannot be read: %1").arg(fault.what);
        }
    }
    if (accounts.isEmpty())
        return QString();
    QStringList lines;
    lines << QStringLiteral("these accounts still open with the demo's published password, and anyone on the"
                            " network could log in with it:");
    for (const bo::DemoAccount &a : accounts)
        lines << QStringLiteral("  %1 (%2, %3)")
                     .arg(a.name(), a.storeName,
                          a.merchant ? QStringLiteral("merchant account") : QStringLiteral("employee"));
    lines << QStringLiteral("set a password of its own for each, the server stopped, with")
          << QStringLiteral("  backoffice-server %1 --set-password ACCOUNT")
                 .arg(bo::engineOf(books) == bo::Engine::PostgreSQL ? QStringLiteral("--postgres CONNINFO")
                                                                    : QStringLiteral("--books ") + books)
          << QStringLiteral("(or serve on a loopback address only, for a trial)");
    return lines.join(QLatin1Char('\n'));
}

} // namespace serverops
