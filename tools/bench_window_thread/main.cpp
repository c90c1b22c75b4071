// The selling window's thread at a till on a backoffice-server (loopback), logged in through
// the real login windows, left alone for a while as a counter between customers is: its
// timers run (the account-set check every 5 s, the office watch, the polls). With the ledger's
// acknowledged documents filled to a number of days at a number a day (14 × 300 by default)
// against one document, it reports the longest stretch the window's thread was busy.
//
// How it is watched: a 1 ms precise timer on the window's thread; the time between two of its
// firings, less the 1 ms asked, is a stretch the thread spent on something else (a timer's
// slot, a paint, a reply). The longest, the 99.9th percentile and the count over 5 ms and over
// 20 ms are printed for each run.
//
//   bench_window_thread [documents, default 4200] [seconds, default 60] [--old-read]
//                       [--restore [--old-send-back]]
//
// --old-read also does on the window's thread, with each account-set check, what the check
// read there before (a new ledger connection and every acknowledged document of the store),
// to show what that cost.
//
// --restore: no bill is sold through the office, so its books lack the last document the
// ledger holds, as books put back from a copy do; the till logs out and in again, watched from
// before that login, and its acknowledged documents go back to its ledger. --old-send-back
// does that send-back on the window's thread (as the login did it before), on a copy of the
// ledger so that the new way still finds its work, a second into the watch.
#include "AppProperty.h"
#include "AppStartup.h"
#include "Ledger/PendingBills.h"
#include "MainControl.h"
#include "OfficeLink.h"
#include "PrintFixture.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "WidgetDriver.h"
#include "Sale/SaleTimers.h"
#include "ScriptedDialogs.h"
#include "SellingCounter.h"
#include "ServerProcess.h"
#include "TestHome.h"
#include "UserLoginInfo.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Acknowledged documents of the store spread over the days kept (newest now), written in one
// transaction as the ledger keeps them. The office never saw them: the last one acknowledged is
// a bill the till then sells through the office, which its books hold (else the account-set
// check would find books that lack it and send everything back).
bool fill(const QString &path, const QString &contactId, int documents)
{
    {
        PendingBills ledger(path);   // the tables and indexes as the till makes them
        if (!ledger.isOpen())
            return false;
    }
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(path);
        ok = db.open() && db.transaction();
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO acknowledged(client_key, kind, number, document, follow_up, reply,"
                                     " acknowledged_at, contact_id) VALUES (?, 'sale', ?, ?, '{}', ?, ?, ?)"));
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 span = qint64(PendingBills::keepDays() - 1) * 86400;
        const QString document = QStringLiteral(
            "{\"ContactId\":\"%1\",\"FAReceAmt\":12.8,\"ProductList\":[{\"ProductId\":\"p1\",\"SaleCount\":1,"
            "\"SalePrice\":6.4},{\"ProductId\":\"p2\",\"SaleCount\":1,\"SalePrice\":6.4}],\"CashAmt\":12.8}")
                                     .arg(contactId);
        for (int i = 0; ok && i < documents; ++i) {
            const QDateTime at = now.addSecs(-span + span * i / qMax(1, documents));
            query.addBindValue(PendingBills::newClientKey());
            query.addBindValue(QStringLiteral("XS%1%2").arg(at.toString(QStringLiteral("yyyyMMdd"))).arg(i, 4, 10, QLatin1Char('0')));
            query.addBindValue(document);
            query.addBindValue(QStringLiteral("{\"SaleNo\":\"XS%1\",\"SaleId\":\"s%1\"}").arg(i));
            query.addBindValue(at.toString(Qt::ISODateWithMs));
            query.addBindValue(contactId);
            ok = query.exec();
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool oldRead = args.contains(QStringLiteral("--old-read"));
    const bool restore = args.contains(QStringLiteral("--restore"));
    const bool oldSendBack = restore && args.contains(QStringLiteral("--old-send-back"));
    QStringList numbers = args;
    numbers.removeAll(QStringLiteral("--old-read"));
    numbers.removeAll(QStringLiteral("--restore"));
    numbers.removeAll(QStringLiteral("--old-send-back"));
    const int documents = numbers.value(0, QStringLiteral("4200")).toInt();
    const int seconds = numbers.value(1, QStringLiteral("60")).toInt();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type >= QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    TestHome home;
    ScriptedDialogs dialogs;
    QString why;
    const QString books = ServerProcess::demoBooks(home.filePath(QStringLiteral("server")), QStringLiteral("books"), &why);
    if (books.isEmpty()) {
        std::fprintf(stderr, "no books: %s\n", qPrintable(why));
        return 1;
    }
    ServerProcess server(ServerProcess::servingArguments(books, home.filePath(QStringLiteral("server-data")))
                             << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0"),
                         home.filePath(QStringLiteral("server.log")));
    if (!server.waitListening()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    {
        QSettings ini(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("BackOffice/Url"), server.url());
    }
    std::unique_ptr<OfficeLink> link = installOfficeLink(AppProperty::HomeDir);
    SellingCounter counter;
    Sale *sale = counter.logIn(home, QStringLiteral("store001"));
    if (!sale) {
        std::fprintf(stderr, "the selling window did not open\n");
        return 1;
    }
    const QString path = PendingBills::defaultPath();
    const QString store = AppProperty::userLoginInfo->ContactId;
    if (restore) {
        // Out before the ledger is filled: the window's own check would send them back.
        counter.logOut();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!fill(path, store, documents - 1)) {
        std::fprintf(stderr, "the ledger could not be filled\n");
        return 1;
    }
    std::shared_ptr<PrintFixture::FakeSpooler> spooler = PrintFixture::installReceiptSpooler();
    if (restore) {
        // The office never saw the last of them: a login finds its books lacking it.
        if (!fill(path, store, 1)) {
            std::fprintf(stderr, "the ledger could not be filled\n");
            return 1;
        }
    } else {
        // The one bill sold now, booked by the office: a water, cash as proposed.
        SellingCounter::scan(QStringLiteral("6902345678903"));
        if (!WidgetDriver::click(sale, "checkoutButton") || !sale->findChild<Checkout *>()) {
            std::fprintf(stderr, "the bill could not be settled\n");
            return 1;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (!WidgetDriver::waitFor([sale] { return !sale->findChild<Checkout *>(); }, 30000)
            || !WidgetDriver::waitFor([&] { return PendingBills(path).acknowledged(store).size() == documents; }, 30000)) {
            std::fprintf(stderr, "the bill was not booked\n");
            return 1;
        }
    }

    // The old check's read, on the window's thread with each check.
    QTimer oldCheck;
    if (oldRead) {
        QObject::connect(&oldCheck, &QTimer::timeout, [path, store] { PendingBills(path).acknowledged(store); });
        oldCheck.start(SaleTimers::interval(SaleTimers::SobStateCheck));
    }

    std::vector<double> gaps;
    gaps.reserve(size_t(seconds) * 1000);
    QElapsedTimer clock;
    QElapsedTimer since;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        gaps.push_back(std::max(0.0, double(since.nsecsElapsed()) / 1e6 - 1.0));
        since.start();
        if (clock.elapsed() >= qint64(seconds) * 1000)
            app.quit();
    });
    clock.start();
    since.start();
    tick.start(1);
    // As the login did it before: every acknowledged document back to a copy of the ledger,
    // on the window's thread.
    const QString copy = path + QStringLiteral(".bench-copy");
    if (oldSendBack) {
        QFile::remove(copy);
        QFile::copy(path, copy);
        QTimer::singleShot(1000, [copy, store] { PendingBills(copy).sendBack(store); });
    }
    int sentBack = 0;
    if (restore) {
        // The documents go back to the ledger before the first round sends any of them.
        sale = counter.logIn(home, QStringLiteral("store001"));
        // Asked as the window's own check asks, one row: the watch must not time its own probe.
        if (!sale || !WidgetDriver::waitFor([&] { return PendingBills(path).lastKeyReport(store).isEmpty(); }, 60000)) {
            std::fprintf(stderr, "the documents did not go back\n");
            return 1;
        }
        sentBack = documents;
    }
    app.exec();
    QFile::remove(copy);

    std::sort(gaps.begin(), gaps.end());
    const auto over = [&gaps](double ms) { return long(gaps.end() - std::upper_bound(gaps.begin(), gaps.end(), ms)); };
    const double longest = gaps.empty() ? 0 : gaps.back();
    const double p999 = gaps.empty() ? 0 : gaps[size_t(double(gaps.size() - 1) * 0.999)];
    const char *variant = oldRead ? " (with the old read)"
                          : oldSendBack ? " (a login after a restore, the send-back on the window's thread)"
                          : restore     ? " (a login after a restore)"
                                        : "";
    std::printf("documents %d, %d s%s: longest busy stretch %.2f ms, p99.9 %.2f ms, over 5 ms %ld, over 20 ms %ld"
                " (%zu ticks, %d sent back)\n",
                documents, seconds, variant, longest, p999, over(5), over(20), gaps.size(), sentBack);
    counter.logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainControl::setChannel({});
    link.reset();
    return 0;
}
