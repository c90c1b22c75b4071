// The print thread: the job queue, the receipts of a job in order and the hand-over of
// each chunk to the printer transports.
#include "Print.h"

#include "Common.h"
#include "DriverPrint.h"
#include "EscPos.h"
#include "ParallelPortPrint.h"
#include "SerialPortPrint.h"
#include "USBPrint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMetaMethod>
#include <QtDebug>

#include <atomic>

namespace {

// Jobs that found no printer and whose box has not been raised yet, over every Print
// object (one modal box serves them all), and whether the box is on screen.
std::atomic<int> unshownNoPrinterJobs{0};
bool noPrinterBoxOpen = false;

} // namespace

std::atomic<int> Print::s_pictureSettleMs{2000};

Print::Print()
{
    // Quitting (logout, restarts) lets the jobs in hand reach the printer, within a bound.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            finishWithin(QuitWaitMs, "at quit");
            // Still stuck: the application object must not take it down with its children
            // while its thread runs; the process's end ends the thread.
            if (isRunning() && parent() == QCoreApplication::instance())
                setParent(nullptr);
        });
}

void Print::release(Print *job)
{
    if (!job)
        return;
    job->finishWithin(QuitWaitMs, "as its window closes");
    // Connected before the look at the thread: a thread ending in between has it deleted by
    // the queued deleteLater or below, never both (a deleted object's posted events go).
    job->setParent(nullptr);
    connect(job, &QThread::finished, job, &QObject::deleteLater);
    if (!job->isRunning()) {
        delete job;
        return;
    }
    qCritical() << "Print: the print thread is still in a call as its window closes; it goes once that call returns";
}

Print::~Print()
{
    // Reached through release() or the end of a thread: the thread no longer runs. An owner
    // that deletes a running job all the same waits for it: a QThread destroyed while its
    // thread runs ends the program, and ending the thread by force may leave what it held
    // (a spooler's or the office's locks) locked.
    finishWithin(QuitWaitMs, "as its window closes");
    if (isRunning()) {
        qCritical() << "Print: deleted while its thread runs; waiting for it";
        wait();
    }
    // A job that found no printer while its window was going reported to a receiver that is
    // gone with it (the return window deletes itself as its receipt starts): the cashier is
    // told all the same, once the deletion is over.
    if (unshownNoPrinterJobs > 0 && !noPrinterBoxOpen && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &Print::showNoPrinter, Qt::QueuedConnection);
}

void Print::finishWithin(int msecs, const char *why)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_closing = true;
    }
    if (wait(qMax(0, msecs - StopWaitMs)))
        return;
    QStringList dropped;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        for (const Job &job : qAsConst(m_queue))
            dropped << describe(job);
        m_queue.clear();
    }
    if (!dropped.isEmpty())
        qCritical().noquote() << "Print:" << why << "dropping queued jobs:" << dropped.join(QStringLiteral("; "));
    // The transports give up at once; the job in hand is ended and logged by the thread.
    requestInterruption();
    if (!wait(StopWaitMs))
        qCritical() << "Print:" << why << "the print thread is still running";
}

QString Print::describe(const QJsonObject &bill)
{
    static const char *const kinds[] = {"receipt", "sale", "sale return", "top-up", "coupon", "shift"};
    const int type = bill.value(QStringLiteral("BillType")).toInt();
    QString text = QString::fromLatin1(type >= 1 && type <= 5 ? kinds[type] : kinds[0]);
    for (const char *key : {"SaleNo", "ReturnNo", "ReceiveNo"}) {
        const QString no = bill.value(QLatin1String(key)).toString();
        if (!no.isEmpty())
            return text + QLatin1Char(' ') + no;
    }
    return text;
}

QString Print::describe(const Job &job)
{
    if (job.type == 2)
        return QStringLiteral("drawer");
    QStringList receipts;
    for (const QJsonValue &bill : job.bills)
        receipts << describe(bill.toObject());
    return receipts.isEmpty() ? QStringLiteral("drawer") : receipts.join(QStringLiteral(", "));
}

void Print::setPrintType(int type)
{
    m_nextType = type;
}

void Print::setPrintData(const QJsonArray &jobBills)
{
    m_nextBills = jobBills;
}

void Print::start(Priority priority)
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    if (m_closing)
        return;
    m_queue.enqueue(Job{m_nextType, m_nextBills});
    if (m_looping)
        return;
    m_looping = true;
    lock.unlock();
    // The loop may have just decided to end: its thread is past its last look at the
    // queue and only finishing, so this wait is short and never waits for printing.
    QThread::wait();
    QThread::start(priority);
}

void Print::showNoPrinter()
{
    // Runs on the GUI thread, once per delivery of noPrinter. While the box is up, its
    // nested event loop delivers the other reports: they add nothing.
    if (noPrinterBoxOpen) {
        unshownNoPrinterJobs = 0;
        return;
    }
    if (unshownNoPrinterJobs.exchange(0) == 0)
        return;
    noPrinterBoxOpen = true;
    Common::alert(QStringLiteral("未找到打印机"));
    noPrinterBoxOpen = false;
}

void Print::reportNoPrinter()
{
    // A Print nobody listens to (the shift receipt's) raises no box and must not leave a
    // count behind for another window's report to show.
    if (!m_jobReported && isSignalConnected(QMetaMethod::fromSignal(&Print::noPrinter))) {
        m_jobReported = true;
        ++unshownNoPrinterJobs;
    }
    emit noPrinter();
}

void Print::run()
{
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_queue.isEmpty()) {
                m_looping = false;
                return;
            }
            job = m_queue.dequeue();
        }
        printType = job.type;
        m_serialTextCut = false;
        m_serialAnswers.clear();
        m_jobReported = false;
        m_jobEnded = false;
        if (printType == 2) {
            beginPrint(QString(), DrawerChunk);
        } else {
            bills = job.bills;
            printBills();
        }
        if (isInterruptionRequested())
            qCritical().noquote() << "Print: stopped; dropped what was left of" << describe(job);
        content.clear();
        imageLines.clear();
    }
}

void Print::printBills()
{
    const int n = bills.size();
    for (int i = 0; i < n && !m_jobEnded; ++i) {
        const int firstBarcode = barcodeFiles.size();
        const QJsonObject bill = bills.at(i).toObject();
        prepareReceipt(bill);
        // What a receipt was, never what it says: the text holds the member's card,
        // balance and points.
        qDebug().noquote() << QStringLiteral("Print: %1, %2 bytes").arg(describe(bill)).arg(EscPos::text(content).size());
        for (const auto &chunk : receiptChunks()) {
            if (m_jobEnded)
                break;
            beginPrint(chunk.first, chunk.second);
            if (chunk.second == PictureChunk && !m_jobEnded) {
                QDeadlineTimer settle(s_pictureSettleMs.load());
                while (!settle.hasExpired() && !isInterruptionRequested())
                    msleep(unsigned(qMin<qint64>(50, settle.remainingTime())));
            }
        }
        deleteBarcodeFiles(firstBarcode);
    }
    // A job that follows one already printed (its drawer opened) leaves the drawer alone.
    if (printType != PrintFollowing)
        beginPrint(QString(), DrawerChunk);
}

void Print::prepareReceipt(const QJsonObject &bill)
{
    imageLines.clear();
    currentBill = bill;
    content.clear();
    billType = currentBill.value(QStringLiteral("BillType")).toInt();
    fillTemplate();
    convertStyleTags();
    alignCenterTags();
    BeautifyTempcontent();
    content += QStringLiteral("\n\n");
}

QList<QPair<QString, int>> Print::receiptChunks() const
{
    QList<QPair<QString, int>> chunks;
    if (imageLines.isEmpty()) {
        chunks.append({content, TextChunk});
    } else {
        int from = 0;
        for (const QString &line : imageLines) {
            const int at = content.indexOf(line, from);
            if (at < 0)
                continue;
            chunks.append({content.mid(from, at - from), TextChunk});
            QString path = line;
            path.remove(QStringLiteral("<img>")).remove(QStringLiteral("</img>"));
            chunks.append({path.trimmed(), PictureChunk});
            from = at + line.size();
        }
        chunks.append({content.mid(from), TextChunk});
    }
    chunks.append({QString(), CutChunk});
    return chunks;
}

void Print::fillTemplate()
{
    printSet = currentBill.value(QStringLiteral("PrintSet")).toObject();
    getPrintTemplateContent();
    switch (billType) {
    case 1:
        fillSaleTemplate();
        break;
    case 2:
        fillSaleReturnTemplate();
        break;
    case 3:
        fillClientPayTemplate();
        break;
    case 4:
        fillCouponTemplate();
        break;
    case 5:
        fillShiftTemplate();
        break;
    default:
        break;
    }
}

void Print::beginPrint(const QString &text, int code)
{
    if (m_jobEnded)
        return;
    if (isInterruptionRequested()) {
        m_jobEnded = true;
        return;
    }
    m_chunkStalled = false;
    const bool serial = toSerialPortPrint(text, code);
    const bool usb = toUSBPrint(text, code);
    const bool parallel = toParallelPortPrint(text, code);
    qDebug() << "Printer States" << serial << usb << parallel;
    if (serial || usb || parallel)
        return;
    if (m_chunkStalled || isInterruptionRequested()) {
        // Half a receipt is on a printer that stopped: the rest of the job would only wait
        // on it chunk by chunk, and the spooler would print the other half somewhere else.
        m_jobEnded = true;
        if (isInterruptionRequested())
            return;
        qCritical() << "Print: the printer stopped taking bytes; job ended";
        reportNoPrinter();
        return;
    }
    toDriverPrint(text, code);
}

bool Print::toSerialPortPrint(const QString &text, int code)
{
    SerialPortPrint serial(&m_serialAnswers);
    const bool skipCut = code == CutChunk && m_serialTextCut;
    const bool ok = serial.toSerialPortPrint(text, code, skipCut);
    m_chunkStalled = m_chunkStalled || serial.stalled();
    // A text of more than 30 characters ends with a cut on a serial printer; the receipt's
    // own cut right after it must not cut a second time.
    m_serialTextCut = ok && code == TextChunk && text.size() > 30;
    return ok;
}

bool Print::toUSBPrint(const QString &text, int code)
{
    USBPrint usb;
    const bool ok = usb.USBPrinter(text, code);
    m_chunkStalled = m_chunkStalled || usb.stalled();
    return ok;
}

bool Print::toParallelPortPrint(const QString &text, int code)
{
    try {
        ParallelPortPrint parallel;
        const bool ok = parallel.toParallelPortPrint(text, code);
        m_chunkStalled = m_chunkStalled || parallel.stalled();
        return ok;
    } catch (const QString &error) {
        qCritical() << "ParallelPorpint error:" << error;
    }
    return false;
}

void Print::toDriverPrint(const QString &text, int code)
{
    try {
        const QString setName = currentBill.value(QStringLiteral("PrintSet")).toObject()
                                    .value(QStringLiteral("PrintName")).toString();
        qDebug() << "Driver begin" << setName;
        const QString name = setName.isEmpty() ? defaultPrinterName() : setName;
        if (name.isEmpty()) {
            qDebug() << "no printer";
            reportNoPrinter();
            return;
        }
        // A text goes as its own bytes; pictures, cuts and the drawer kick as the bytes a
        // USB printer gets, so the spooler's printer cuts and opens the drawer too.
        const QByteArray data = code == TextChunk ? EscPos::text(text)
                                                  : EscPos::reset() + EscPos::payload(text, code);
        DriverPrint driver;
        const bool ok = driver.toDriverPrint(name, data);
        qDebug() << "Driver end" << ok;
        if (!ok)
            reportNoPrinter();
    } catch (const QString &error) {
        qCritical() << "DriverPrint Error" << error;
    }
}

void Print::deleteBarcodeFiles(int from)
{
    for (int i = from; i < barcodeFiles.size(); ++i)
        QFile::remove(barcodeFiles.at(i));
}
