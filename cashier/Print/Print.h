#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <mutex>
#include <QQueue>
#include <QStringList>
#include <QThread>

#include "SerialPortPrint.h"
#include "TestSeam.h"

#include <atomic>

// The receipt thread. A window hands it a job (an array of receipts, or "open the cash
// drawer") and goes on at once; the thread fetches each receipt's template, fills it, turns
// its mark-up into printer commands, lays out its lines and sends it in chunks to every
// receipt printer that answers, else to the spooler. The paper is cut after each receipt
// and the drawer kicked after each job.
//
// Jobs are queued: start() copies the job set by setPrintType/setPrintData and returns; one
// thread prints the queue in order and finishes when it is empty. A job handed over while
// another prints (also at the instant the thread ends) prints after it. Quitting the program
// or deleting the object lets the jobs in hand finish within a bound; what is still unprinted
// then is dropped and logged. A job whose printer stops taking bytes part-way is ended with
// noPrinter.
class Print : public QThread
{
    Q_OBJECT
public:
    // Chunk codes handed to the transports.
    enum ChunkCode { TextChunk = 1, PictureChunk = 2, CutChunk = 3, DrawerChunk = 4 };

    Print();
    ~Print() override;

    // 1 print the bills of setPrintData, 2 only open the cash drawer, 3 print the bills of
    // setPrintData without opening the drawer (the coupon receipts that follow a sale's).
    enum { PrintAndOpenDrawer = 1, OpenDrawer = 2, PrintFollowing = 3 };
    void setPrintType(int type);
    void setPrintData(const QJsonArray &bills);
    // Queues the job set above and makes sure the thread runs. Hides QThread::start on
    // purpose: every owner calls it through a Print pointer.
    void start(Priority priority = InheritPriority);

    // The owner is done with the job (its window closes): the jobs in hand may finish within
    // QuitWaitMs, then the printing is told to stop. A thread still in a call that takes no
    // notice of the stop (a spooler or an office that does not answer) is never destroyed
    // under it: the object goes by itself once the thread ends. Every owner ends its Print
    // here, never by delete.
    static void release(Print *job);

    // The body every owner's slot_noprint calls: the modal "no printer" message, once per
    // job that found no printer, and none while one is on screen. The thread reports every
    // failing chunk of a job; the first report of each job raises the box.
    static void showNoPrinter();

    // Longest time quitting, or deleting the object, waits for the jobs in hand: the
    // printing first, then what is left after the printing was told to stop.
    static constexpr int QuitWaitMs = 10000;
    static constexpr int StopWaitMs = 2000;

signals:
    void noPrinter();

protected:
    void run() override;

private:
    friend struct TestSeam<Print>;

    // ---- the steps of one receipt, on the print thread ----
    void printBills();
    void fillTemplate();
    // Template, fill, mark-up and layout of one receipt into content/imageLines.
    void prepareReceipt(const QJsonObject &bill);
    // What prepareReceipt's result is sent as: (text, code) in order, cut included.
    QList<QPair<QString, int>> receiptChunks() const;

    void getPrintTemplateContent();
    QString localTemplatePath() const;
    void replaceField(const QString &placeholder, const QString &value);
    bool resolveIfNotNull(const QString &placeholder, const QString &value);
    static QStringList regexCaptureAll(const QString &text, const QString &pattern);
    static int textWidth(const QString &text);
    static QString spacesFor(const QString &t);
    static QString padAmount(const QString &t);
    static QString padTo(const QString &t, int n);
    static QString centerLine(const QString &t, int n);
    static QString formatMoney(double v);
    static QString formatCount(double v);
    static QString formatPercent(double v);

    void fillSaleTemplate();
    void fillTitlesAndCashier();
    void fillSaleHeader();
    void fillSaleReturnTemplate();
    void fillSaleReturnHeader();
    void fillClientPayTemplate();
    void fillClientPayHeader();
    void fillCouponTemplate();
    void fillCouponHeader();
    void fillShiftTemplate();
    void fillShiftHeader();

    void convertStyleTags();
    void alignCenterTags();
    void BeautifyTempcontent();

    void beginPrint(const QString &text, int code);
    bool toSerialPortPrint(const QString &text, int code);
    bool toUSBPrint(const QString &text, int code);
    bool toParallelPortPrint(const QString &text, int code);
    void toDriverPrint(const QString &text, int code);

    // ---- the job and the receipt in hand (print thread only once started) ----
    int printType = 1;
    QJsonArray bills;
    QJsonObject currentBill;
    int billType = 0;
    QString content;
    QStringList imageLines;
    QStringList conditionalBlocks;
    QStringList centerBlocks;
    QJsonObject printSet;
    QStringList barcodeFiles;

    struct Job {
        int type = 1;
        QJsonArray bills;
    };
    enum class Receipt { Sale, SaleReturn };

    // noPrinter, counted for the box when it is the job's first and someone listens.
    void reportNoPrinter();
    // Bounded wait for the jobs in hand; then the printing is told to stop and the jobs
    // left are dropped. The quit handler and the destructor share it.
    void finishWithin(int msecs, const char *why);
    static QString describe(const Job &job);
    static QString describe(const QJsonObject &bill);

    void fillItemRows(Receipt kind);
    void fillMemberAndTotals(Receipt kind);
    void removeEmptyLines();
    QString cashierWorkNo() const;
    QString newBarcodePath() const;
    void deleteBarcodeFiles(int from);

    // Hand-over from the owner's thread.
    int m_nextType = 1;
    QJsonArray m_nextBills;
    std::mutex m_queueMutex;
    QQueue<Job> m_queue;
    bool m_looping = false;     // the run loop has not yet decided to end
    bool m_closing = false;
    // A serial text chunk of more than 30 characters already ended with a cut.
    bool m_serialTextCut = false;
    // Listed serial ports that answered (or not) the status request in this job.
    SerialPortPrint::Answers m_serialAnswers;
    // This job reported no printer already / a printer stopped taking its bytes.
    bool m_jobReported = false;
    bool m_jobEnded = false;
    bool m_chunkStalled = false;

    // How long the thread lets a printer take a picture before the next chunk (the
    // printer's buffer).
    static std::atomic<int> s_pictureSettleMs;
};
