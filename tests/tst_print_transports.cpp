// Receipts on their way to the printers: device files standing in for USB and parallel
// printers, a pseudo-terminal for a serial printer, a recording spooler for CUPS, and the
// job queue of the print thread under load.
#include "ThreadSignalSpy.h"
#include "Print/EscPos.h"
#include "Print/Print.h"
#include "PrintFixture.h"
#include "ScriptedBackOffice.h"
#include "TestHome.h"
#include "Wire.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PrintFixture;

namespace {

const QByteArray Reset("\x1b\x40", 2);
const QByteArray Cut("\x1d\x56\x41\x00", 4);
const QByteArray Kick("\x1b\x70\x00\x3c\xff", 5);

// What a spooler job was, by its bytes.
QString kindOf(const QByteArray &data)
{
    if (data == Reset + Cut)
        return QStringLiteral("cut");
    if (data == Reset + Kick)
        return QStringLiteral("kick");
    if (data.startsWith(Reset + QByteArray("\x1b\x33\x00", 3)))
        return QStringLiteral("picture");
    return QStringLiteral("text");
}

QStringList kinds(const QList<FakeSpooler::Job> &jobs)
{
    QStringList result;
    for (const auto &job : jobs)
        result << kindOf(job.data);
    return result;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A pseudo-terminal: the slave stands in for a serial printer, the test reads the master.
class Pty
{
public:
    Pty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
        // Held open so the printer side closing after each chunk never hangs the line up.
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~Pty()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    QString slavePath() const { return m_slavePath; }
    QByteArray readAll(int quietMs = 300)
    {
        QByteArray data;
        char buf[4096];
        for (;;) {
            pollfd pfd{m_master, POLLIN, 0};
            if (::poll(&pfd, 1, quietMs) <= 0)
                break;
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            data.append(buf, int(n));
        }
        return data;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

} // namespace

class TestPrintTransports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void usbFileGetsTheWholeJob();
    void parallelNeedsOnePortOnly();
    void unopenableUsbFallsThroughToCups();
    void offlineUsbPrinterTimesOut();
    void noPrinterAnywhere();
    void cupsGetsWholeByteArrays();
    void failedCupsJobIsReported();
    void serialPrinterOnPty();
    void jobShapes_data();
    void jobShapes();
    void burstOfJobsWhileAPrinterIsSlow();
    void jobsHandedAtTheEndOfARunAreNotLost();
    void barcodePicturesAreDeletedAfterTheirReceipt();

private:
    TestHome *m_home = nullptr;
    ScriptedBackOffice *m_office = nullptr;
    std::shared_ptr<FakeSpooler> m_spooler;
};

void TestPrintTransports::init()
{
    m_home = new TestHome;
    m_office = new ScriptedBackOffice;
    m_office->install();
    noStoreTemplates(*m_office);
    logIn();
    m_spooler = std::make_shared<FakeSpooler>();
    PrintProbe::setSpooler(m_spooler);
    PrintProbe::setPictureSettleMs(0);
    setPrinters({}, {}, {});
}

void TestPrintTransports::cleanup()
{
    PrintProbe::setSpooler(nullptr);
    m_spooler.reset();
    delete m_office;
    delete m_home;
}

void TestPrintTransports::usbFileGetsTheWholeJob()
{
    const QString usb = m_home->filePath("usb-lp0");
    QFile(usb).open(QIODevice::WriteOnly);
    setPrinters({usb}, {}, {});
    PrintProbe print;
    ThreadSignalSpy noPrinter(&print, &Print::noPrinter);
    print.setPrintType(1);
    print.setPrintData(QJsonArray{saleBill(1), couponBill(1)});
    print.start();
    QVERIFY(print.wait(20000));
    noPrinter.collect();
    const QByteArray bytes = readFile(usb);
    QVERIFY(matchesGolden(bytes, "job_sale_coupon_58.usb"));
    // Every chunk: greeting, reset, payload; two cuts, then one kick at the very end.
    QCOMPARE(bytes.count(QByteArray("\x0d\x1b\x40\x1b\x40", 5)), 7);
    QCOMPARE(bytes.count(Cut), 2);
    QVERIFY(bytes.endsWith(Reset + Kick));
    QCOMPARE(noPrinter.count(), 0);
    QVERIFY(m_spooler->jobs().isEmpty());
}

void TestPrintTransports::parallelNeedsOnePortOnly()
{
    const QString lp0 = m_home->filePath("lp0");
    QFile(lp0).open(QIODevice::WriteOnly);
    setPrinters({}, {lp0, m_home->filePath("no-such-lp1")}, {});
    PrintProbe print;
    print.setPrintType(2);
    print.start();
    QVERIFY(print.wait(5000));
    QCOMPARE(readFile(lp0), Reset + Kick);
    QVERIFY(m_spooler->jobs().isEmpty());   // the first port took it: no fallback
}

void TestPrintTransports::unopenableUsbFallsThroughToCups()
{
    m_spooler->defaultName = "Receipt";
    setPrinters({m_home->filePath("no-such-usb")}, {}, {});
    PrintProbe print;
    ThreadSignalSpy noPrinter(&print, &Print::noPrinter);
    print.setPrintType(1);
    print.setPrintData(QJsonArray{saleBill(1)});
    print.start();
    QVERIFY(print.wait(5000));
    noPrinter.collect();
    QCOMPARE(kinds(m_spooler->jobs()), (QStringList{"text", "cut", "kick"}));
    QCOMPARE(m_spooler->jobs().first().printer, QString("Receipt"));
    QCOMPARE(noPrinter.count(), 0);
    // The template was asked for by the print thread, not the window's.
    QCOMPARE(m_office->requestsFor(wire::request::GetPrintTemplate.method).size(), 1);
    QCOMPARE(m_office->requestsFor(wire::request::GetPrintTemplate.method).first().thread,
             static_cast<QThread *>(&print));
}

void TestPrintTransports::offlineUsbPrinterTimesOut()
{
    // A printer that takes nothing: a pipe whose reader never reads, filled up.
    const QByteArray fifo = QFile::encodeName(m_home->filePath("offline-lp0"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    const int filler = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(reader >= 0 && filler >= 0);
    const QByteArray block(4096, 'x');
    while (::write(filler, block.constData(), size_t(block.size())) > 0) {
    }
    m_spooler->defaultName = "Receipt";
    setPrinters({QString::fromLocal8Bit(fifo)}, {}, {});
    PrintProbe print;
    QElapsedTimer timer;
    timer.start();
    print.setPrintType(2);
    print.start();
    QVERIFY(print.wait(10000));
    // The greeting's three bytes get 100 ms each plus 100 ms, then the spooler takes the kick.
    // The bound is the point: a printer that takes nothing costs the drawer kick a short
    // timeout, never the write blocking (five times the expected time, for a busy machine).
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(kinds(m_spooler->jobs()), QStringList{"kick"});
    ::close(filler);
    ::close(reader);
}

void TestPrintTransports::noPrinterAnywhere()
{
    PrintProbe print;
    ThreadSignalSpy noPrinter(&print, &Print::noPrinter);
    ThreadSignalSpy finished(&print, &QThread::finished);
    print.setPrintType(1);
    print.setPrintData(QJsonArray{saleBill(1)});
    print.start();
    QVERIFY(finished.wait(5000));
    QCOMPARE(noPrinter.count(), 3);   // text, cut, drawer kick
}

void TestPrintTransports::cupsGetsWholeByteArrays()
{
    m_spooler->defaultName = "Default";
    PrintProbe print;
    print.setPrintType(1);
    QJsonObject named = saleBill(2);
    named.insert("PrintSet", printSet(2, "收银小票"));
    print.setPrintData(QJsonArray{couponBill(2), named});
    print.start();
    QVERIFY(print.wait(20000));
    const auto jobs = m_spooler->jobs();
    QCOMPARE(kinds(jobs), (QStringList{"text", "picture", "text", "cut", "text", "cut", "kick"}));
    for (const auto &job : jobs)
        QCOMPARE(job.title, QString("My PrintJob"));
    QCOMPARE(jobs.at(0).printer, QString("Default"));
    QCOMPARE(jobs.at(4).printer, QString("收银小票"));
    QCOMPARE(jobs.at(6).printer, QString("收银小票"));   // the kick goes where the last receipt went
    QCOMPARE(jobs.at(3).data, Reset + Cut);             // zero bytes included
    QCOMPARE(jobs.at(6).data, Reset + Kick);
    QVERIFY(jobs.at(4).data.contains(EscPos::text("单据号：XSD201603010001")));
    QVERIFY(jobs.at(1).data.contains(QByteArray("\x1b\x2a\x21", 3)));
}

void TestPrintTransports::failedCupsJobIsReported()
{
    m_spooler->defaultName = "Jammed";
    m_spooler->accept = false;
    PrintProbe print;
    ThreadSignalSpy noPrinter(&print, &Print::noPrinter);
    print.setPrintType(2);
    print.start();
    QVERIFY(print.wait(5000));
    noPrinter.collect();
    QCOMPARE(m_spooler->jobs().size(), 1);
    QCOMPARE(noPrinter.count(), 1);
}

void TestPrintTransports::serialPrinterOnPty()
{
    Pty pty;
    QVERIFY(!pty.slavePath().isEmpty());
    setPrinters({}, {}, {pty.slavePath()});
    PrintProbe print;
    ThreadSignalSpy noPrinter(&print, &Print::noPrinter);

    // A receipt of more than 30 characters: its text ends with a cut, and the receipt's own
    // cut right after it adds none; the drawer gets the kick.
    print.setPrintType(1);
    print.setPrintData(QJsonArray{topUpBill(1)});
    print.start();
    QVERIFY(print.wait(10000));
    noPrinter.collect();
    QByteArray bytes = pty.readAll();
    QVERIFY(bytes.startsWith(EscPos::text("         示例便利店")));
    QCOMPARE(bytes.count(Cut), 1);
    QVERIFY(bytes.endsWith(Cut + Reset + Kick));
    QCOMPARE(noPrinter.count(), 0);
    QVERIFY(m_spooler->jobs().isEmpty());

    // The port was closed after each chunk: the next job opens it again.
    print.setPrintType(2);
    print.start();
    QVERIFY(print.wait(5000));
    noPrinter.collect();
    QCOMPARE(pty.readAll(), Reset + Kick);

    // Exactly 30 characters get no cut, 31 one (the chunk handed straight to the transports).
    print.beginPrint(QString(30, 'x'), Print::TextChunk);
    QCOMPARE(pty.readAll(), QByteArray(30, 'x'));
    print.beginPrint(QString(31, 'x'), Print::TextChunk);
    QCOMPARE(pty.readAll(), QByteArray(31, 'x') + Cut);
    print.beginPrint(QString(), Print::CutChunk);
    QCOMPARE(pty.readAll(), QByteArray());
    print.beginPrint(QString(30, 'x'), Print::TextChunk);
    print.beginPrint(QString(), Print::CutChunk);
    QCOMPARE(pty.readAll(), QByteArray(30, 'x') + Reset + Cut);
}

void TestPrintTransports::jobShapes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonArray>("bills");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<int>("templateRequests");
    QTest::newRow("empty array") << 1 << QJsonArray{} << QStringList{"kick"} << 0;
    QTest::newRow("drawer only") << 2 << QJsonArray{saleBill(1)} << QStringList{"kick"} << 0;
    QTest::newRow("three receipts")
        << 1 << QJsonArray{saleBill(1), returnBill(1), topUpBill(2)}
        << QStringList{"text", "cut", "text", "cut", "text", "cut", "kick"} << 3;
    QJsonObject unknown = saleBill(1);
    unknown.insert("BillType", 6);
    QTest::newRow("unknown bill type prints blank") << 1 << QJsonArray{unknown} << QStringList{"text", "cut", "kick"} << 1;
    QTest::newRow("coupon picture") << 1 << QJsonArray{couponBill(1)}
                                  << QStringList{"text", "picture", "text", "cut", "kick"} << 0;
}

void TestPrintTransports::jobShapes()
{
    QFETCH(int, type);
    QFETCH(QJsonArray, bills);
    QFETCH(QStringList, chunks);
    QFETCH(int, templateRequests);
    m_spooler->defaultName = "Receipt";
    PrintProbe print;
    print.setPrintType(type);
    print.setPrintData(bills);
    print.start();
    QVERIFY(print.wait(10000));
    QCOMPARE(kinds(m_spooler->jobs()), chunks);
    QCOMPARE(m_office->count(wire::request::GetPrintTemplate.method), templateRequests);
    if (QTest::currentDataTag() == QLatin1String("unknown bill type prints blank"))
        QCOMPARE(m_spooler->jobs().first().data, QByteArray("\n\n"));
}

void TestPrintTransports::burstOfJobsWhileAPrinterIsSlow()
{
    // A slow printer: every job takes 3 ms at the spooler.
    class SlowSpooler : public FakeSpooler
    {
    public:
        bool printRaw(const QString &p, const QByteArray &d, const QString &t) override
        {
            QThread::msleep(3);
            return FakeSpooler::printRaw(p, d, t);
        }
    };
    auto slow = std::make_shared<SlowSpooler>();
    slow->defaultName = "Slow";
    PrintProbe::setSpooler(slow);

    PrintProbe print;
    QElapsedTimer handOver;
    qint64 slowest = 0;
    for (int i = 0; i < 50; ++i) {
        QJsonObject bill = saleBill(2);
        bill.insert("SaleNo", QString("NO%1").arg(i, 3, 10, QLatin1Char('0')));
        handOver.start();
        print.setPrintType(1);
        print.setPrintData(QJsonArray{bill});
        print.start();
        slowest = qMax(slowest, handOver.elapsed());
    }
    // On purpose a bound: handing a job over never waits for the printer, however slow.
    QVERIFY2(slowest < 50, qPrintable(QString("a hand-over took %1 ms").arg(slowest)));
    QVERIFY(print.wait(60000));

    const auto jobs = slow->jobs();
    QCOMPARE(jobs.size(), 150);
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(kindOf(jobs.at(3 * i).data), QString("text"));
        QVERIFY2(jobs.at(3 * i).data.contains(QString("NO%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1()),
                 qPrintable(QString("receipt %1 out of order").arg(i)));
        QVERIFY(jobs.at(3 * i).data.endsWith("\n\n"));
        QCOMPARE(kindOf(jobs.at(3 * i + 1).data), QString("cut"));
        QCOMPARE(kindOf(jobs.at(3 * i + 2).data), QString("kick"));
    }
}

void TestPrintTransports::jobsHandedAtTheEndOfARunAreNotLost()
{
    m_spooler->defaultName = "Receipt";
    PrintProbe print;
    int handed = 0;
    auto *random = QRandomGenerator::global();
    for (int round = 0; round < 400; ++round) {
        print.setPrintType(2);
        print.start();
        ++handed;
        // Hand the next job over at scattered instants around the end of the run (a spread
        // of instants for the race, not a wait for anything).
        QElapsedTimer spin;
        spin.start();
        const qint64 ns = random->bounded(200000);
        while (spin.nsecsElapsed() < ns) {
        }
    }
    QVERIFY(print.wait(30000));
    QCOMPARE(m_spooler->jobs().size(), handed);
}

void TestPrintTransports::barcodePicturesAreDeletedAfterTheirReceipt()
{
    m_spooler->defaultName = "Receipt";
    PrintProbe print;
    print.setPrintType(1);
    print.setPrintData(QJsonArray{couponBill(1, "A1"), couponBill(1, "A1"), couponBill(1, "B2")});
    print.start();
    QVERIFY(print.wait(10000));
    QCOMPARE(print.barcodeFiles.size(), 3);
    QCOMPARE(QSet<QString>(print.barcodeFiles.begin(), print.barcodeFiles.end()).size(), 3);
    for (const QString &path : qAsConst(print.barcodeFiles))
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    QCOMPARE(kinds(m_spooler->jobs()).count("picture"), 3);
}

QTEST_MAIN(TestPrintTransports)
#include "tst_print_transports.moc"
