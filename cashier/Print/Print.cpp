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
#include <QFile>
#include <QMutexLocker>
#include <QtDebug>

#include <atomic>

namespace {
std::atomic<int> pictureSettleMs{2000};
} // namespace

Print::Print()
{
    // Quitting (logout, restarts) lets the jobs in hand reach the printer.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] {
                    if (!wait(QuitWaitMs))
                        qCritical() << "Print: jobs still printing at quit";
                });
}

Print::~Print()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_closing = true;
        if (!m_queue.isEmpty())
            qCritical() << "Print: dropping" << m_queue.size() << "queued jobs";
        m_queue.clear();
    }
    // The job in hand finishes; its writes are bounded by the transports' time-outs.
    wait();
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
    QMutexLocker lock(&m_queueMutex);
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
    Common::alert(QStringLiteral("未找到打印机"));
}

void Print::setPictureSettleMs(int ms)
{
    pictureSettleMs = ms;
}

void Print::run()
{
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_queue.isEmpty()) {
                m_looping = false;
                return;
            }
            job = m_queue.dequeue();
        }
        printType = job.type;
        m_serialTextCut = false;
        if (printType == 2) {
            beginPrint(QString(), DrawerChunk);
        } else {
            bills = job.bills;
            printBills();
        }
        content.clear();
        imageLines.clear();
    }
}

void Print::printBills()
{
    const int n = bills.size();
    for (int i = 0; i < n; ++i) {
        const int firstBarcode = barcodeFiles.size();
        prepareReceipt(bills.at(i).toObject());
        for (const auto &chunk : receiptChunks()) {
            beginPrint(chunk.first, chunk.second);
            if (chunk.second == PictureChunk && pictureSettleMs > 0)
                msleep(unsigned(pictureSettleMs.load()));
        }
        deleteBarcodeFiles(firstBarcode);
    }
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
    const bool serial = toSerialPortPrint(text, code);
    const bool usb = toUSBPrint(text, code);
    const bool parallel = toParallelPortPrint(text, code);
    qDebug() << "Printer States" << serial << usb << parallel;
    if (!serial && !usb && !parallel)
        toDriverPrint(text, code);
}

bool Print::toSerialPortPrint(const QString &text, int code)
{
    SerialPortPrint serial;
    const bool skipCut = code == CutChunk && m_serialTextCut;
    const bool ok = serial.toSerialPortPrint(text, code, skipCut);
    // A text of more than 30 characters ends with a cut on a serial printer; the receipt's
    // own cut right after it must not cut a second time.
    m_serialTextCut = ok && code == TextChunk && text.size() > 30;
    return ok;
}

bool Print::toUSBPrint(const QString &text, int code)
{
    USBPrint usb;
    return usb.USBPrinter(text, code);
}

bool Print::toParallelPortPrint(const QString &text, int code)
{
    try {
        ParallelPortPrint parallel;
        return parallel.toParallelPortPrint(text, code);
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
            emit noPrinter();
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
            emit noPrinter();
    } catch (const QString &error) {
        qCritical() << "DriverPrint Error" << error;
    }
}

void Print::deleteBarcodeFiles(int from)
{
    for (int i = from; i < barcodeFiles.size(); ++i)
        QFile::remove(barcodeFiles.at(i));
}
