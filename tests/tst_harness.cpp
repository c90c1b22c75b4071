#include "LogCapture.h"
#include "ScriptedBackOffice.h"
#include "Wire.h"

#include <QDebug>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

// The harness itself, where a worker thread reaches it: the print thread, the sending round
// and the request pool log and ask the back office while the window's thread does the same.
class TestHarness : public QObject
{
    Q_OBJECT
private slots:
    void logCaptureKeepsEveryLineFromTwoThreads();
    void scriptedOfficeRecordsEveryRequestFromTwoThreads();
};

namespace {
constexpr int Lines = 20000;

// Runs `work` on a thread of its own and on this one at the same moment.
template <typename Work>
void onTwoThreadsAtOnce(Work work)
{
    QSemaphore go;
    QThread *worker = QThread::create([&] {
        go.acquire();
        work(QStringLiteral("worker"));
    });
    worker->start();
    go.release();
    work(QStringLiteral("gui"));
    QVERIFY(worker->wait(60000));
    delete worker;
}
} // namespace

void TestHarness::logCaptureKeepsEveryLineFromTwoThreads()
{
    LogCapture log;
    onTwoThreadsAtOnce([&log](const QString &who) {
        for (int i = 0; i < Lines; ++i) {
            qDebug().noquote() << "line" << who << i;
            if (i % 500 == 0)
                log.contains(QStringLiteral("nothing like this"));   // a reader among the writers
        }
    });
    QCOMPARE(log.matching(QStringLiteral("line worker ")).size(), Lines);
    QCOMPARE(log.matching(QStringLiteral("line gui ")).size(), Lines);
    QVERIFY(log.contains(QStringLiteral("line worker %1").arg(Lines - 1)));
    QVERIFY(log.contains(QStringLiteral("line gui %1").arg(Lines - 1)));
}

void TestHarness::scriptedOfficeRecordsEveryRequestFromTwoThreads()
{
    ScriptedBackOffice office;
    office.onSuccess(wire::request::GetLastDownloadTime.method, QStringLiteral("2026-01-01 00:00:00"));
    const int requests = 2000;
    onTwoThreadsAtOnce([&office](const QString &who) {
        for (int i = 0; i < requests; ++i)
            office.answer(wire::request::GetLastDownloadTime.service, wire::request::GetLastDownloadTime.method, who,
                          wire::request::GetLastDownloadTime.route);
    });
    QCOMPARE(office.count(wire::request::GetLastDownloadTime.method), 2 * requests);
    QVERIFY(office.refusals().isEmpty());
}

QTEST_GUILESS_MAIN(TestHarness)
#include "tst_harness.moc"
