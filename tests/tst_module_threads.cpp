// The synchronisation thread (reported through the program-wide fields on the GUI thread)
// and the download thread.
#include "ThreadSignalSpy.h"
#include "AppProperty.h"
#include "FileDownlader.h"
#include "LogicDataDBHelper.h"
#include "ScriptedBackOffice.h"
#include "StringUtil.h"
#include "SynchronousData.h"
#include "SysInitTask.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QFile>
#include <QPointer>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <algorithm>

namespace {

struct Sample {
    int progress;
    QString text;
    bool state;
    bool running;
};

// Reads the fields as the splash does: on the GUI thread, from a timer.
class Poller
{
public:
    Poller()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_samples << Sample{AppProperty::synchDataProcess, AppProperty::syschDataProcessStr,
                                AppProperty::syschDataProcessState, AppProperty::syschDataProcess};
        });
        m_timer.start(1);
    }
    QList<Sample> m_samples;

private:
    QTimer m_timer;
};

QString snapshotContent(const QString &path, const QString &name)
{
    QString content;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check-snapshot");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare("select content from sync_snapshot where name = ?");
            q.addBindValue(name);
            if (q.exec() && q.next())
                content = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("check-snapshot");
    return content;
}

} // namespace

class TestModuleThreads : public QObject
{
    Q_OBJECT
private slots:
    void synchronisationEnds_data();
    void synchronisationEnds();
    void newObjectForgetsTheOldHundred();
    void startWhileRunningIsOneRun();
    void downloadsToExactlyThePath();
    void downloadFailureIsReported_data();
    void downloadFailureIsReported();
};

void TestModuleThreads::synchronisationEnds_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("store data") << R"({"IsSuccess":"true","Data":{"Products":[{"ProductId":"p1"}],"Settings":{"a":1}}})"
                                << true;
    QTest::newRow("refused") << R"({"IsSuccess":"false","Message":"账套不存在"})" << false;
    QTest::newRow("not json") << "Service Unavailable" << false;
    QTest::newRow("data not an object") << R"({"IsSuccess":"true","Data":"x"})" << false;
    QTest::newRow("unscripted") << QString() << false;
    QTest::newRow("offline") << "offline" << false;
}

void TestModuleThreads::synchronisationEnds()
{
    QFETCH(QString, reply);
    QFETCH(bool, succeeds);
    TestHome home;
    AppProperty::userLoginInfo->SOBId = "sob-7";
    AppProperty::userLoginInfo->ContactId = "contact-7";
    AppProperty::userLoginInfo->UserId = "user-7";
    AppProperty::synchDataProcess = 100;   // left over from an earlier run
    ScriptedBackOffice office;
    office.install();
    QSemaphore release;
    QThread *answeredOn = nullptr;
    const bool offline = reply == "offline";
    if (offline) {
        office.setReachable(false);
        reply.clear();
    }
    if (!reply.isEmpty()) {
        office.onCall(StandIn::SyncData.method, [&](const ScriptedBackOffice::Request &r) {
            answeredOn = r.thread;
            release.acquire();   // hold the thread so the running state can be seen
            return reply;
        });
    }

    SynchronousData sync;
    Poller poller;
    sync.start(QThread::InheritPriority);
    if (!reply.isEmpty()) {
        QTRY_VERIFY(AppProperty::syschDataProcess);
        QVERIFY(AppProperty::synchDataProcess < 100);
        QVERIFY(sync.isRunning());
        // The GUI thread's poller must have seen the run before it is let go.
        QTRY_VERIFY(std::any_of(poller.m_samples.cbegin(), poller.m_samples.cend(),
                                [](const Sample &s) { return s.running; }));
        release.release();
    }
    QVERIFY(sync.wait(10000));
    QTRY_VERIFY(!AppProperty::syschDataProcess && AppProperty::synchDataProcess == 100);

    QCOMPARE(AppProperty::syschDataProcessState, succeeds);
    QCOMPARE(AppProperty::isAlreadySys, succeeds);
    if (!reply.isEmpty())
        QVERIFY(answeredOn == &sync);
    QCOMPARE(office.count(StandIn::SyncData.method), offline ? 0 : 1);
    if (!offline) {
        const auto params = office.requestsFor(StandIn::SyncData.method).first().paramsObject();
        QCOMPARE(params, QJsonObject({{"ContactId", "contact-7"}, {"SOBId", "sob-7"}, {"UserId", "user-7"}}));
    }

    // What the GUI thread saw: progress never going back, a text with every value, and
    // 100 only together with the outcome and the end of the run.
    int last = -1;
    bool sawRunning = false;
    for (const Sample &s : poller.m_samples) {
        if (s.running) {
            sawRunning = true;
            QVERIFY(s.progress < 100);
            QVERIFY(s.progress >= last);
            QVERIFY(!s.text.isEmpty());
        }
        if (sawRunning)
            last = qMax(last, s.progress);
        if (s.progress == 100 && sawRunning) {
            QVERIFY(!s.running);
            QCOMPARE(s.state, succeeds);
        }
    }
    if (!reply.isEmpty())
        QVERIFY(sawRunning);

    const QString dbPath = SysInitTask().getDbFilePath();
    QCOMPARE(QFile::exists(dbPath), succeeds);
    if (succeeds) {
        QCOMPARE(StringUtil::QStringToQJson(snapshotContent(dbPath, "Settings")), QJsonObject({{"a", 1}}));
        // Nothing holds the file afterwards: it can be backed up and deleted.
        QVERIFY(QFile::copy(dbPath, dbPath + ".bak"));
        QVERIFY(QFile::remove(dbPath));
    }
}

void TestModuleThreads::newObjectForgetsTheOldHundred()
{
    TestHome home;
    AppProperty::synchDataProcess = 100;
    AppProperty::syschDataProcessState = true;
    SynchronousData sync;
    QTRY_COMPARE(AppProperty::synchDataProcess, 0);
    QVERIFY(!AppProperty::syschDataProcessState);
    QVERIFY(!AppProperty::syschDataProcess);   // not running until started
}

void TestModuleThreads::startWhileRunningIsOneRun()
{
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    QSemaphore release;
    office.onCall(StandIn::SyncData.method, [&](const ScriptedBackOffice::Request &) {
        release.acquire();
        return QString(R"({"IsSuccess":"true","Data":{}})");
    });
    SynchronousData sync;
    sync.start(QThread::InheritPriority);
    QTRY_COMPARE(office.count(StandIn::SyncData.method), 1);
    sync.start(QThread::InheritPriority);
    release.release();
    QVERIFY(sync.wait(10000));
    QCOMPARE(office.count(StandIn::SyncData.method), 1);
    QTRY_COMPARE(AppProperty::synchDataProcess, 100);
    QVERIFY(AppProperty::syschDataProcessState);
    // A later start is a new run.
    release.release();
    sync.start(QThread::InheritPriority);
    QVERIFY(sync.wait(10000));
    QCOMPARE(office.count(StandIn::SyncData.method), 2);
}

void TestModuleThreads::downloadsToExactlyThePath()
{
    TestHome home;
    const QString source = home.filePath("source.bin");
    QByteArray payload(200000, 'x');
    payload.append("end");
    QFile src(source);
    QVERIFY(src.open(QIODevice::WriteOnly));
    src.write(payload);
    src.close();

    // The folder does not exist yet, and the path has no extension (the logo download).
    const QString target = home.filePath("assets/contact-1_logo");
    auto *download = new FileDownlader;
    ThreadSignalSpy completed(download, &FileDownlader::Completed);
    ThreadSignalSpy failed(download, &FileDownlader::downLoadError);
    QThread *receivedOn = nullptr;
    connect(download, &FileDownlader::Completed, this, [&] { receivedOn = QThread::currentThread(); });
    download->setUrl(QUrl::fromLocalFile(source).toString());
    download->setLocalPath(target);
    download->start(QThread::InheritPriority);
    QTRY_COMPARE(completed.size(), 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(completed.first().first().toString(), target);
    QTRY_VERIFY(receivedOn != nullptr);
    QCOMPARE(receivedOn, qApp->thread());
    QFile out(target);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), payload);
    download->wait();
    delete download;

    // The logo download deletes the thread from its Completed signal, which may arrive
    // before run() has returned.
    for (int i = 0; i < 5; ++i) {
        auto *again = new FileDownlader;
        QPointer<FileDownlader> watch(again);
        connect(again, SIGNAL(Completed(QString)), again, SLOT(deleteLater()));
        again->setUrl(QUrl::fromLocalFile(source).toString());
        again->setLocalPath(home.filePath(QString("assets/again_%1").arg(i)));
        again->start();
        QTRY_VERIFY(watch.isNull());
    }
}

void TestModuleThreads::downloadFailureIsReported_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("missing file") << "file:///no/such/folder/file.png";
    QTest::newRow("empty address") << "";
    QTest::newRow("refused port") << "http://127.0.0.1:1/setup.deb";
}

void TestModuleThreads::downloadFailureIsReported()
{
    QFETCH(QString, url);
    TestHome home;
    const QString target = home.filePath("temp/order.png");
    FileDownlader download;
    ThreadSignalSpy completed(&download, &FileDownlader::Completed);
    ThreadSignalSpy failed(&download, &FileDownlader::downLoadError);
    download.setUrl(url);
    download.setLocalPath(target);
    download.start();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(download.wait(5000));
    QCOMPARE(completed.size(), 0);
    QVERIFY(!failed.first().first().toString().isEmpty());
    QVERIFY(!QFile::exists(target));   // no half file under the promised name
}

QTEST_MAIN(TestModuleThreads)
#include "tst_module_threads.moc"
