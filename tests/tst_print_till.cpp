// Printing on a till with more on its ports than receipt printers: which ports get a receipt,
// a printer that stops part-way, the "no printer" box, and what the log keeps of a receipt.
#include "ThreadSignalSpy.h"
#include "LogCapture.h"
#include "DialogDriver.h"
#include "Print/EscPos.h"
#include "Print/PrinterPorts.h"
#include "PrintFixture.h"
#include "PrintSeam.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PrintFixture;

namespace {

const QByteArray Reset("\x1b\x40", 2);
const QByteArray Kick("\x1b\x70\x00\x3c\xff", 5);
const QByteArray StatusRequest("\x10\x04\x01", 3);

// A serial device on a pseudo-terminal: records what the till sends and, when it is a
// receipt printer, answers the status request with a status byte (on line, drawer closed).
class PtyDevice
{
public:
    explicit PtyDevice(bool answers) : m_answers(answers)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_path = QString::fromLocal8Bit(::ptsname(m_master));
        // Held open so the till closing the port after each chunk never hangs the line up.
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        m_reader = std::thread([this] { serve(); });
    }
    ~PtyDevice()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    QString path() const { return m_path; }
    QByteArray received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    void serve()
    {
        int scanned = 0;
        char buf[4096];
        while (!m_stop) {
            pollfd pfd{m_master, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.append(buf, int(n));
            for (int at; (at = m_received.indexOf(StatusRequest, scanned)) >= 0;) {
                scanned = at + StatusRequest.size();
                if (m_answers) {
                    const char status = 0x12;
                    (void)::write(m_master, &status, 1);
                }
            }
        }
    }

    bool m_answers;
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
    mutable std::mutex m_mutex;
    QByteArray m_received;
};

// The ports the system lists, and what the parallel ports report.
class FakeSystemPorts : public PrinterPorts::SystemPorts
{
public:
    QStringList serial;
    QStringList parallel;
    QHash<QString, int> status;

    QStringList serialPorts() override { return serial; }
    QStringList parallelPorts() override { return parallel; }
    int parallelStatus(const QString &port) override { return status.value(port, -1); }
};

// A USB printer that takes `takes` bytes and then stops reading: a pipe of one page. A
// trickling one then still takes a page now and then, never pausing as long as a stall.
class StoppingPrinter
{
public:
    StoppingPrinter(const QString &path, int takes, int trickleMs = 0)
    {
        const QByteArray native = QFile::encodeName(path);
        ::mkfifo(native.constData(), 0600);
        m_fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK);
        ::fcntl(m_fd, F_SETPIPE_SZ, 4096);
        m_reader = std::thread([this, takes, trickleMs] {
            char buf[4096];
            QDeadlineTimer nextPage(trickleMs);
            while (!m_stop) {
                pollfd pfd{m_fd, POLLIN, 0};
                if (::poll(&pfd, 1, 20) <= 0)
                    continue;
                int want = takes - m_taken;
                if (want <= 0) {
                    if (trickleMs <= 0 || !nextPage.hasExpired()) {
                        ::usleep(20000);
                        continue;
                    }
                    nextPage.setRemainingTime(trickleMs);
                    want = int(sizeof buf);
                }
                const ssize_t n = ::read(m_fd, buf, size_t(qMin<int>(int(sizeof buf), want)));
                if (n > 0)
                    m_taken += int(n);
            }
        });
    }
    ~StoppingPrinter()
    {
        m_stop = true;
        m_reader.join();
        ::close(m_fd);
    }
    int taken() const { return m_taken; }

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_taken{0};
    std::thread m_reader;
};

// A box that stays on screen until the print thread has nothing left to do.
class BoxUntilIdle : public ScriptedDialogs
{
public:
    explicit BoxUntilIdle(QThread *print) : m_print(print) {}
    int alert(const QString &text) override
    {
        ScriptedDialogs::alert(text);
        if (!QTest::qWaitFor([this] { return m_print->isFinished(); }, 30000))
            qWarning("the print thread did not finish while the box was up");
        QCoreApplication::processEvents();
        return 1;
    }

private:
    QThread *m_print;
};

// What every owner's slot_noprint does.
class NoPrinterWindow : public QObject
{
public:
    void watch(Print *print) { connect(print, &Print::noPrinter, this, [] { Print::showNoPrinter(); }); }
};

// A sale whose text is many pages of a printer's buffer.
QJsonObject longSale(int lineCount = 300)
{
    QJsonObject bill = saleBill(2);
    QJsonArray lines;
    for (int i = 0; i < lineCount; ++i)
        lines.append(line(QStringLiteral("商品%1").arg(i), QStringLiteral("个"), 1.5, 2));
    bill.insert(QStringLiteral("ProductList"), lines);
    return bill;
}


} // namespace

class TestPrintTill : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void jobStuckInACallIsNeverDestroyedRunning();

    void onlyPrintersGetReceipts_data();
    void onlyPrintersGetReceipts();
    void printerThatStopsEndsTheJobAndLogoutIsBounded();
    void tricklingPrinterIsCutOffAtQuit();
    void oneBoxPerJob();
    void burstOfFailedJobsShowsOneBox();
    void windowGoneWhileItsReceiptFailsStillShowsTheBox();
    void logKeepsNoReceiptText();

private:
    // [Printer] with only the given keys: a key left out means the system's ports.
    void configure(const QStringList &serial, bool serialConfigured, const QStringList &parallel,
                   bool parallelConfigured);

    TestHome *m_home = nullptr;
    ScriptedBackOffice *m_office = nullptr;
    std::shared_ptr<FakeSpooler> m_spooler;
    std::shared_ptr<FakeSystemPorts> m_ports;
};

void TestPrintTill::init()
{
    m_home = new TestHome;
    m_office = new ScriptedBackOffice;
    m_office->install();
    noStoreTemplates(*m_office);
    logIn();
    m_spooler = std::make_shared<FakeSpooler>();
    m_spooler->defaultName = "Receipt";
    PrintProbe::setSpooler(m_spooler);
    m_ports = std::make_shared<FakeSystemPorts>();
    PrintProbe::setSystemPorts(m_ports);
    PrintProbe::setPictureSettleMs(0);
    setPrinters({}, {}, {});
}

void TestPrintTill::cleanup()
{
    // A notice a test's Print left for later (its job was heard by a spy, never shown) is
    // answered here, not by a real box the next test would wait on.
    {
        ScriptedDialogs dialogs;
        QCoreApplication::processEvents();
    }
    PrintProbe::setSystemPorts(nullptr);
    PrintProbe::setSpooler(nullptr);
    m_spooler.reset();
    m_ports.reset();
    delete m_office;
    delete m_home;
}

namespace {

// A spooler whose job call takes no notice of the print thread's stop until the test lets it
// go: a spooler or an office that does not answer. It blocks on a lock, which no thread's
// cancellation reaches either.
class StuckSpooler : public Spooler
{
public:
    std::mutex gate;
    std::atomic<bool> entered{false};
    QStringList printerNames() override { return {QStringLiteral("Receipt")}; }
    QString defaultPrinterName() override { return QStringLiteral("Receipt"); }
    bool printRaw(const QString &, const QByteArray &, const QString &) override
    {
        entered = true;
        std::lock_guard<std::mutex> wait(gate);
        return true;
    }
};

} // namespace

// The owner lets go of a job whose thread is still in such a call when its bound is up (the
// return window closing after a booked return): the object is not destroyed under its running
// thread, which would end the program ("QThread: Destroyed while thread is still running"); it
// goes by itself once the call returns.
void TestPrintTill::jobStuckInACallIsNeverDestroyedRunning()
{
    auto stuck = std::make_shared<StuckSpooler>();
    std::unique_lock<std::mutex> held(stuck->gate);
    PrintProbe::setSpooler(stuck);
    LogCapture capture;
    QPointer<Print> job = new Print;
    job->setPrintType(1);
    job->setPrintData(QJsonArray{saleBill(1)});
    job->start();
    QTRY_VERIFY_WITH_TIMEOUT(stuck->entered.load(), 10000);
    Print::release(job.data());
    QVERIFY(job);
    QVERIFY(job->isRunning());
    QVERIFY(!job->parent());
    held.unlock();
    QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), 10000);
    const QString log = capture.lines().join('\n');
    QVERIFY2(log.contains("still in a call as its window closes"), qPrintable(log));
    PrintProbe::setSpooler(m_spooler);
}

void TestPrintTill::configure(const QStringList &serial, bool serialConfigured, const QStringList &parallel,
                              bool parallelConfigured)
{
    QSettings ini(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
    ini.remove(QStringLiteral("Printer"));
    ini.setValue(QStringLiteral("Printer/UsbPrinters"), QString());
    m_ports->serial.clear();
    m_ports->parallel.clear();
    if (serialConfigured)
        ini.setValue(QStringLiteral("Printer/SerialPorts"), serial);
    else
        m_ports->serial = serial;
    if (parallelConfigured)
        ini.setValue(QStringLiteral("Printer/ParallelPorts"), parallel);
    else
        m_ports->parallel = parallel;
}

void TestPrintTill::onlyPrintersGetReceipts_data()
{
    // serial: "" none, "answers" a receipt printer, "silent" anything else on a serial port.
    // parallelStatus: -2 no parallel port, -1 status unreadable, else the status byte.
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("serialConfigured");
    QTest::addColumn<int>("parallelStatus");
    QTest::addColumn<bool>("parallelConfigured");
    QTest::addColumn<bool>("printerGetsIt");
    QTest::addColumn<int>("statusRequests");

    QTest::newRow("listed serial answers") << "answers" << false << -2 << false << true << 1;
    QTest::newRow("listed serial silent") << "silent" << false << -2 << false << false << 1;
    QTest::newRow("configured serial silent") << "silent" << true << -2 << false << true << 0;
    QTest::newRow("listed parallel selected") << "" << false << 0x90 << false << true << 0;
    QTest::newRow("listed parallel not selected") << "" << false << 0x80 << false << false << 0;
    QTest::newRow("listed parallel unreadable") << "" << false << -1 << false << false << 0;
    QTest::newRow("configured parallel not selected") << "" << false << 0x80 << true << true << 0;
}

void TestPrintTill::onlyPrintersGetReceipts()
{
    QFETCH(QString, serial);
    QFETCH(bool, serialConfigured);
    QFETCH(int, parallelStatus);
    QFETCH(bool, parallelConfigured);
    QFETCH(bool, printerGetsIt);
    QFETCH(int, statusRequests);

    std::unique_ptr<PtyDevice> pty;
    if (!serial.isEmpty()) {
        pty.reset(new PtyDevice(serial == QLatin1String("answers")));
        QVERIFY(!pty->path().isEmpty());
    }
    const QString lp = m_home->filePath("lp0");
    if (parallelStatus != -2) {
        QFile(lp).open(QIODevice::WriteOnly);
        m_ports->status.insert(lp, parallelStatus);
    }
    configure(pty ? QStringList{pty->path()} : QStringList(), serialConfigured,
              parallelStatus != -2 ? QStringList{lp} : QStringList(), parallelConfigured);

    Print print;
    ThreadSignalSpy noPrinter(&print, &Print::noPrinter);
    print.setPrintType(1);
    print.setPrintData(QJsonArray{saleBill(1)});
    print.start();
    QVERIFY(print.wait(20000));
    noPrinter.collect();

    const QByteArray receiptLine = EscPos::text(QStringLiteral("单据号：XSD201603010001"));
    QByteArray atPrinter;
    if (pty) {
        // The device's own answers never come back to it; what it got is what was sent.
        QTRY_VERIFY(!printerGetsIt || pty->received().endsWith(Reset + Kick));
        atPrinter = pty->received();
        QCOMPARE(atPrinter.count(StatusRequest), statusRequests);   // once per job, not per chunk
    } else {
        QFile file(lp);
        QVERIFY(file.open(QIODevice::ReadOnly));
        atPrinter = file.readAll();
    }
    if (printerGetsIt) {
        QVERIFY(atPrinter.contains(receiptLine));
        QVERIFY(atPrinter.endsWith(Reset + Kick));
        QVERIFY(m_spooler->jobs().isEmpty());
    } else {
        QCOMPARE(atPrinter, QByteArray(StatusRequest).repeated(statusRequests));
        // The receipt, its cut and the drawer kick fall through to the spooler.
        const auto jobs = m_spooler->jobs();
        QCOMPARE(jobs.size(), 3);
        QVERIFY(jobs.at(0).data.contains(receiptLine));
        QCOMPARE(jobs.at(2).data, Reset + Kick);
    }
    QCOMPARE(noPrinter.count(), 0);
}

void TestPrintTill::printerThatStopsEndsTheJobAndLogoutIsBounded()
{
    const QString usb = m_home->filePath("usb-lp0");
    StoppingPrinter printer(usb, 3000);
    setPrinters({usb}, {}, {});

    PrintProbe print;
    ThreadSignalSpy noPrinter(&print, &Print::noPrinter);
    ThreadSignalSpy finished(&print, &QThread::finished);
    print.setPrintType(1);
    print.setPrintData(QJsonArray{longSale(), couponBill(2)});
    print.start();
    QTRY_VERIFY_WITH_TIMEOUT(printer.taken() >= 3000, 10000);

    // Logging out while the printer holds half the receipt.
    std::atomic<bool> loggedOut{false};
    std::thread logout([&] {
        print.finishAtQuit();
        loggedOut = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(loggedOut, Print::QuitWaitMs);
    logout.join();
    QVERIFY(print.isFinished());

    // The job ended with the stop: one notice, nothing sent on to the spooler (the other
    // half of a receipt on another printer), the coupon and the drawer kick not tried.
    QTRY_COMPARE(finished.size(), 1);   // and with it every notice sent before it
    QCOMPARE(noPrinter.count(), 1);
    QVERIFY(m_spooler->jobs().isEmpty());
    QCOMPARE(printer.taken(), 3000);
}

void TestPrintTill::tricklingPrinterIsCutOffAtQuit()
{
    // A printer that never quite stops: a page every 2 s keeps it under the stall limit.
    const QString usb = m_home->filePath("usb-lp0");
    StoppingPrinter printer(usb, 1000, 2000);
    setPrinters({usb}, {}, {});
    LogCapture capture;

    PrintProbe print;
    print.setPrintType(1);
    print.setPrintData(QJsonArray{longSale(600)});
    print.start();
    QJsonObject queued = saleBill(1);
    queued.insert("SaleNo", "XSD-QUEUED");
    print.setPrintData(QJsonArray{queued});
    print.start();
    QTRY_VERIFY_WITH_TIMEOUT(printer.taken() > 1000, 10000);

    std::atomic<bool> quitDone{false};
    std::thread quit([&] {
        print.finishAtQuit();
        quitDone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(quitDone, Print::QuitWaitMs + 2000);
    quit.join();
    const QString log = capture.lines().join('\n');
    QVERIFY(print.isFinished());
    QVERIFY2(log.contains("dropping queued jobs: sale XSD-QUEUED"), qPrintable(log));
    QVERIFY2(log.contains("dropped what was left of sale XSD201603010001"), qPrintable(log));
    QVERIFY(m_spooler->jobs().isEmpty());
}

void TestPrintTill::oneBoxPerJob()
{
    m_spooler->defaultName.clear();
    ScriptedDialogs dialogs;
    NoPrinterWindow window;
    Print print;
    window.watch(&print);
    ThreadSignalSpy noPrinter(&print, &Print::noPrinter);
    print.setPrintType(1);
    print.setPrintData(QJsonArray{saleBill(1)});
    print.start();
    QVERIFY(print.wait(10000));
    QCoreApplication::processEvents();   // every report the thread made
    QCOMPARE(noPrinter.count(), 3);       // text, cut, drawer kick
    QCOMPARE(dialogs.alerts, QStringList{"未找到打印机"});

    // The next job is a job of its own.
    print.setPrintType(2);
    print.start();
    QVERIFY(print.wait(10000));
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.alerts.size(), 2);
}

void TestPrintTill::burstOfFailedJobsShowsOneBox()
{
    m_spooler->defaultName.clear();
    Print print;
    BoxUntilIdle dialogs(&print);
    NoPrinterWindow window;
    window.watch(&print);
    // A second window's object failing while the box is up adds nothing either.
    Print other;
    window.watch(&other);
    other.setPrintType(2);
    for (int i = 0; i < 5; ++i) {
        print.setPrintType(1);
        print.setPrintData(QJsonArray{saleBill(1)});
        print.start();
    }
    other.start();
    QVERIFY(other.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(print.isFinished(), 30000);
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.alerts, QStringList{"未找到打印机"});
}

void TestPrintTill::windowGoneWhileItsReceiptFailsStillShowsTheBox()
{
    // The return window starts its receipt and deletes itself: its Print, deleted with it,
    // waits for the job, whose reports are then on their way to a window that is gone.
    m_spooler->defaultName.clear();
    ScriptedDialogs dialogs;
    auto *window = new NoPrinterWindow;
    auto *print = new Print;
    window->watch(print);
    print->setPrintType(1);
    print->setPrintData(QJsonArray{saleBill(1)});
    print->start();
    delete print;
    delete window;
    QTRY_COMPARE(dialogs.alerts, QStringList{"未找到打印机"});
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.alerts.size(), 1);

    // A Print nobody listens to still raises nothing.
    auto *unheard = new Print;
    unheard->setPrintType(2);
    unheard->start();
    delete unheard;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.alerts.size(), 1);
}

void TestPrintTill::logKeepsNoReceiptText()
{
    LogCapture capture;
    Print print;
    print.setPrintType(1);
    print.setPrintData(QJsonArray{saleBill(1), topUpBill(1)});
    print.start();
    const bool done = print.wait(20000);
    const QString log = capture.lines().join('\n');
    QVERIFY(done);
    QCOMPARE(m_spooler->jobs().size(), 5);

    // The kind, the bill number and the size of each receipt.
    QVERIFY2(log.contains(QRegularExpression("sale XSD201603010001, \\d+ bytes")), qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression("top-up CZ201603010003, \\d+ bytes")), qPrintable(log));
    // Never the member's card, name, balance or points.
    for (const char *secret : {"VIP0007", "李四", "实时余额", "剩余积分", "1027", "80.00", "150.00"})
        QVERIFY2(!log.contains(secret), qPrintable(secret));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestPrintTill test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_print_till.moc"
