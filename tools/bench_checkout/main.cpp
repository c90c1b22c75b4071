// The confirming key of a settlement to the first byte of its receipt at the printer: the
// real Sale, offscreen, after the real logins on the embedded back office (store001), with a
// regular file standing in for a USB receipt printer ([Printer] UsbPrinters in cashier.ini).
// One sample: three scans, Space (the settlement dialog), the cash typed, then Return timed
// until the receipt file grows. Two bills: a plain one (7.50) and one that earns a coupon
// (77.50: a sale of 50.00 or more), each with the back office answering at once and with
// every answer 50 ms late. Each bill waits for the job before it to end (its drawer kick).
// With --trace, one more bill of each kind logs, after the figures,
// when each log line of the settlement came, counted from the key.
//
// With --server RTTS (ms, e.g. 0,20,50,100), the same bills once more on a till of a
// back-office server on loopback (the program's own channel for it, from [BackOffice] Url:
// the catalogue from the till's copy, everything else through the link), a link_delay relay
// putting each round trip between the till and the server; the till logs in again through
// each relay. With --trace too, one bill of each kind per round trip lists the requests the
// server served from the key to the receipt's first byte, in order, from the server's log.
//
//   bench_checkout [samples per case, default 21] [--trace] [--server 0,20,50,100]
#include "AppProperty.h"
#include "AppStartup.h"
#include "EmbeddedOffice.h"
#include "RelayOnThread.h"
#include "MainControl.h"
#include "OfficeLink.h"
#include "OfficeSeam.h"
#include "Print/EscPos.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "ScriptedDialogs.h"
#include "SellingCounter.h"
#include "ServerProcess.h"
#include "TestHome.h"
#include "WidgetDriver.h"
#include "WireRequests.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QStringList PlainBill = {QStringLiteral("6901234567892"), QStringLiteral("6903456789014"),
                               QStringLiteral("6902345678903")};   // 3.00 + 2.50 + 2.00
const QStringList CouponBill = {QStringLiteral("6901234567892"), QStringLiteral("6903456789014"),
                                QStringLiteral("6911000000027")};   // 3.00 + 2.50 + 72.00

// Time stamps of the log lines while a traced bill settles, from the key.
QElapsedTimer traceClock;
bool tracing = false;
QMutex traceMutex;
QStringList traceLines;

void traceHandler(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (!tracing)
        return;
    const double at = double(traceClock.nsecsElapsed()) / 1e6;
    QMutexLocker lock(&traceMutex);
    traceLines << QStringLiteral("%1 ms  %2").arg(at, 8, 'f', 2).arg(text.left(110).simplified());
}

void fillStock(const QString &dbPath)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-stock"));
        db.setDatabaseName(dbPath);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("UPDATE product SET cur_store_count = 1000000"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-stock"));
}

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

// One bill from the first scan to its printed receipt; ms from Return in the cash field to
// the first byte at the printer, or -1.
double settle(Sale *sale, const QStringList &codes, const QString &printer, bool trace)
{
    for (const QString &code : codes)
        SellingCounter::scan(code);
    QCoreApplication::processEvents();
    auto *field = sale->findChild<QLineEdit *>(QStringLiteral("scanBarcode"));
    QTest::keyClick(field, Qt::Key_Space);
    Checkout *dialog = nullptr;
    if (!WidgetDriver::waitFor([&] { return (dialog = sale->findChild<Checkout *>()) != nullptr; }, 5000))
        return -1;
    const QPointer<Checkout> open(dialog);
    QWidget *cash = QApplication::focusWidget();
    if (!cash || cash->objectName() != QLatin1String("txPayType1"))
        return -1;
    QTest::keyClicks(cash, QStringLiteral("100"));
    QCoreApplication::processEvents();

    const qint64 before = sizeOf(printer);
    QElapsedTimer timer;
    if (trace) {
        traceLines.clear();
        traceClock.start();
        tracing = true;
    }
    timer.start();
    QTest::keyClick(cash, Qt::Key_Return);
    while (sizeOf(printer) == before && timer.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // The sale's job up to its drawer kick, and the coupon receipts that follow it (a coupon
    // receipt's barcode picture is given two seconds at the printer) up to their cut, the
    // dialog gone and the cart empty, before the next bill.
    const bool earnsCoupons = codes == CouponBill;
    const auto jobDone = [&] {
        QFile file(printer);
        if (!file.open(QIODevice::ReadOnly) || file.size() <= before)
            return false;
        file.seek(before);
        const QByteArray printed = file.readAll();
        const int kick = printed.lastIndexOf(EscPos::drawerKick());
        if (kick < 0)
            return false;
        if (!earnsCoupons)
            return printed.endsWith(EscPos::drawerKick());
        return printed.mid(kick).contains(EscPos::cut()) && printed.endsWith(EscPos::cut());
    };
    WidgetDriver::waitFor(jobDone, 10000);
    WidgetDriver::waitFor([&] { return open.isNull(); }, 5000);
    const qint64 seen = sizeOf(printer);
    tracing = false;
    if (!open.isNull() || seen == before)
        return -1;
    return ms;
}

// The server's log lines from offset on: one line per request it served.
QStringList serverLines(const ServerProcess &server, int offset)
{
    return server.log().mid(offset).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct Stats
{
    double median, p90, max;
};

Stats statsOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int samples = 21;
    bool trace = false;
    QList<int> trips;
    for (int i = 1; i < argc; ++i) {
        if (QLatin1String(argv[i]) == QLatin1String("--trace")) {
            trace = true;
        } else if (QLatin1String(argv[i]) == QLatin1String("--server") && i + 1 < argc) {
            for (const QString &trip : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts))
                trips << qBound(0, trip.toInt(), 1000);
        } else {
            samples = qMax(3, QString::fromLocal8Bit(argv[i]).toInt());
        }
    }
    QTextStream out(stdout);

    TestHome home;
    const QString printer = home.filePath(QStringLiteral("receipts.bin"));
    QFile(printer).open(QIODevice::WriteOnly);
    {
        QSettings ini(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Printer/UsbPrinters"), printer);
        ini.setValue(QStringLiteral("Printer/SerialPorts"), QString());
        ini.setValue(QStringLiteral("Printer/ParallelPorts"), QString());
    }
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    fillStock(office.office().databasePath());
    SellingCounter counter;
    Sale *sale = counter.logIn(home, QStringLiteral("store001"));
    if (!sale) {
        out << "login failed\n";
        return 1;
    }
    qInstallMessageHandler(traceHandler);

    int failures = 0;
    // The embedded office's median answering at once, per bill: the goal through a server is
    // that plus one round trip plus 20 ms.
    QMap<QString, double> embedded;
    out << "samples per case: " << samples << "\n";
    out << "bill | back office | first receipt byte after Return: median | p90 | max\n";
    for (int delay : {0, 50}) {
        TestSeam<EmbeddedBackOffice>::setAnswerDelay(office.office(), delay);
        for (const auto &bill : {qMakePair(QStringLiteral("plain bill 7.50"), PlainBill),
                                 qMakePair(QStringLiteral("coupon bill 77.50"), CouponBill)}) {
            std::vector<double> ms;
            settle(sale, bill.second, printer, false);   // warm
            for (int s = 0; s < samples; ++s) {
                const double m = settle(sale, bill.second, printer, false);
                if (m < 0)
                    ++failures;
                else
                    ms.push_back(m);
            }
            if (ms.empty()) {
                out << bill.first << " | no receipt\n";
                continue;
            }
            const Stats st = statsOf(ms);
            if (delay == 0)
                embedded.insert(bill.first, st.median);
            out << bill.first << " | " << (delay ? QStringLiteral("answers 50 ms late") : QStringLiteral("at once"))
                << " | " << QString::number(st.median, 'f', 1) << " ms | " << QString::number(st.p90, 'f', 1)
                << " ms | " << QString::number(st.max, 'f', 1) << " ms\n";
            out.flush();
        }
    }
    if (trace) {
        TestSeam<EmbeddedBackOffice>::setAnswerDelay(office.office(), 0);
        for (const auto &bill : {PlainBill, CouponBill}) {
            const double m = settle(sale, bill, printer, true);
            out << "\ntrace of one " << (bill == PlainBill ? "plain" : "coupon") << " bill, first byte at "
                << QString::number(m, 'f', 2) << " ms:\n";
            QMutexLocker lock(&traceMutex);
            for (const QString &line : qAsConst(traceLines))
                out << "  " << line << "\n";
        }
    }
    counter.logOut();

    // The same bills on a till of a server, at each round trip.
    std::unique_ptr<ServerProcess> server;
    if (!trips.isEmpty()) {
        QString why;
        const QString books = ServerProcess::demoBooks(home.filePath(QStringLiteral("server")), QStringLiteral("books"), &why);
        if (!books.isEmpty())
            server.reset(new ServerProcess(ServerProcess::servingArguments(books, home.filePath(QStringLiteral("server-data")))
                                               << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0"),
                                           home.filePath(QStringLiteral("server.log"))));
        if (!server || !server->waitListening()) {
            out << "the server did not start: " << why << (server ? server->log() : QString()) << "\n";
            return 1;
        }
        // Its books are a file of its own on SQLite: stock for every bill.
        if (QFileInfo(books).isFile())
            fillStock(books);
    }
    for (int rtt : qAsConst(trips)) {
        RelayOnThread relay(server->port(), rtt);
        {
            QSettings ini(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("BackOffice/Url"), relay.url());
        }
        std::unique_ptr<OfficeLink> link = installOfficeLink(AppProperty::HomeDir);
        Sale *far = link ? counter.logIn(home, QStringLiteral("store001")) : nullptr;
        if (!far) {
            out << "rtt " << rtt << " ms: the login through the server failed\n";
            ++failures;
        }
        for (const auto &bill : {qMakePair(QStringLiteral("plain bill 7.50"), PlainBill),
                                 qMakePair(QStringLiteral("coupon bill 77.50"), CouponBill)}) {
            if (!far)
                break;
            std::vector<double> ms;
            settle(far, bill.second, printer, false);   // warm
            // The till's copy of the catalogue is ready (its keeper may still be downloading it,
            // the first seconds after a login in a home it never kept one in): a bill asks the
            // server for no scan and no template.
            for (int tries = 0; tries < 20; ++tries) {
                const int offset = server->log().size();
                settle(far, bill.second, printer, false);
                const QString asked = server->log().mid(offset);
                if (!asked.contains(QLatin1String(wire::request::QueryProductByBarCode.method))
                    && !asked.contains(QLatin1String(wire::request::GetPrintTemplate.method)))
                    break;
            }
            for (int s = 0; s < samples; ++s) {
                const double m = settle(far, bill.second, printer, false);
                if (m < 0)
                    ++failures;
                else
                    ms.push_back(m);
            }
            if (ms.empty()) {
                out << bill.first << " | server, rtt " << rtt << " ms | no receipt\n";
                continue;
            }
            const Stats st = statsOf(ms);
            const double goal = embedded.value(bill.first) + rtt + 20;
            out << bill.first << " | server + copy, rtt " << rtt << " ms | " << QString::number(st.median, 'f', 1)
                << " ms | " << QString::number(st.p90, 'f', 1) << " ms | " << QString::number(st.max, 'f', 1)
                << " ms | goal " << QString::number(goal, 'f', 1) << " ms: " << (st.median <= goal ? "met" : "missed")
                << "\n";
            out.flush();
            if (trace) {
                // What the server served while one more bill settled, up to its job's end.
                const int offset = server->log().size();
                const double m = settle(far, bill.second, printer, true);
                out << "  requests of one such bill (first byte at " << QString::number(m, 'f', 1) << " ms), in order:\n";
                for (const QString &line : serverLines(*server, offset))
                    out << "    " << line.left(160) << "\n";
                out << "  and the till's log lines, from the key:\n";
                QMutexLocker lock(&traceMutex);
                for (const QString &line : qAsConst(traceLines))
                    out << "    " << line << "\n";
            }
        }
        if (far)
            counter.logOut();
        MainControl::setChannel({});
        link.reset();
    }
    qInstallMessageHandler(nullptr);
    if (server) {
        int code = -1;
        server->terminate(&code);
    }
    out << "failures: " << failures << ", boxes: " << dialogs.alerts.size() + dialogs.banners.size() << "\n";
    // What the boxes said, when a bill failed: the why.
    if (failures > 0)
        for (const QString &said : dialogs.alerts.mid(0, 10))
            out << "  alert: " << said << "\n";
    if (failures > 0)
        for (const auto &said : dialogs.banners.mid(0, 10))
            out << "  banner: " << said.second << "\n";
    return failures == 0 ? 0 : 1;
}
