// Lifetimes: the window globals forget deleted windows and a reset puts every value back;
// a window that replaces another deletes it; at the end of the program the broker's
// channel is cleared and the synchronisation and download threads stop, also while a
// slow back office is answering; a restart during a synchronisation ends the process
// cleanly, and one whose new copy cannot be started says so (real processes of the test
// build).
#include "AppProperty.h"
#include "AppStartup.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "OfficeSeam.h"
#include "FileDownlader.h"
#include "LoginForm.h"
#include "MainControl.h"
#include "ProcessHome.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "SynchronousData.h"
#include "SysInitTask.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "loaddataform.h"
#include "Wire.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QtTest>

class TestLifetimes : public QObject
{
    Q_OBJECT
private slots:
    void windowGlobalsForgetDeletedWindows();
    void resetPutsEveryValueBack();
    void newLoginWindowDeletesTheOneItReplaces();
    void endingStopsASlowSynchronisation();
    void endingStopsADownload();
    void restartDuringSynchronisationEndsCleanly();
    void restartThatCannotStartTheCopySaysSo();
    void stopSignalClosesTheBooks();
};

void TestLifetimes::windowGlobalsForgetDeletedWindows()
{
    TestHome home;
    QPointer<QWidget> *const globals[] = {&AppProperty::LoginWin, &AppProperty::MainWin, &AppProperty::KeyBoard,
                                          &AppProperty::AboutWin, &AppProperty::GoodsNotice};
    for (QPointer<QWidget> *global : globals) {
        auto *window = new QWidget;
        *global = window;
        QCOMPARE(global->data(), window);
        delete window;
        QVERIFY(global->isNull());
    }
}

void TestLifetimes::resetPutsEveryValueBack()
{
    TestHome home;
    QWidget window;
    AppProperty::MainWin = &window;
    AppProperty::AppTitle = QStringLiteral("another title");
    AppProperty::IsManyStores = QStringLiteral("1");
    AppProperty::isLoginType = 2;
    AppProperty::Password = QStringLiteral("hash");
    AppProperty::PriceDecimalDigits = 4;
    AppProperty::syschDataProcess = true;
    AppProperty::TICKETLIST << QJsonObject{{"Id", 1}};
    AppProperty::mykey[0].key = Qt::Key_A;
    AppProperty::LocalHostIP = QStringLiteral("10.0.0.9");
    AppProperty::LocalHostIPAddress = QStringLiteral("till-2");
    AppProperty::localHostOperator = QStringLiteral("someone");
    AppProperty::staticLogicDataDB = reinterpret_cast<LogicDataDBHelper *>(0x10);
    AppProperty::userLoginInfo->SOBId = QStringLiteral("sob");

    AppProperty::resetToDefaults();

    const AppProperty::Values first;
    QVERIFY(AppProperty::MainWin.isNull());
    QCOMPARE(AppProperty::AppTitle, first.AppTitle);
    QCOMPARE(AppProperty::IsManyStores, QStringLiteral("0"));
    QCOMPARE(AppProperty::isLoginType, 0);
    QVERIFY(AppProperty::Password.isEmpty());
    QCOMPARE(AppProperty::PriceDecimalDigits, 2);
    QVERIFY(!AppProperty::syschDataProcess);
    QVERIFY(AppProperty::TICKETLIST.isEmpty());
    QCOMPARE(AppProperty::mykey.first().key, int(Qt::Key_F2));
    QVERIFY(AppProperty::LocalHostIP.isEmpty());
    QVERIFY(AppProperty::LocalHostIPAddress.isEmpty());
    QVERIFY(AppProperty::localHostOperator.isEmpty());
    QVERIFY(AppProperty::staticLogicDataDB == nullptr);
    QVERIFY(AppProperty::userLoginInfo->SOBId.isEmpty());
    // The folder the program runs in is not a value of the run.
    QCOMPARE(AppProperty::HomeDir, home.path());
}

void TestLifetimes::newLoginWindowDeletesTheOneItReplaces()
{
    // The merchant login's window stays hidden behind the splash; the employee login
    // window that follows replaces it for good, and the shared keyboard moves across.
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    office.setReachable(false);   // the splash hands back at once
    ScriptedDialogs dialogs;
    QPointer<QWidget> first = new LoginForm(0, nullptr);
    AppProperty::LoginWin = first;
    createKeyBoard();
    QPointer<QWidget> keyboard = AppProperty::KeyBoard;

    QPointer<LoadDataForm> splash = new LoadDataForm(QJsonObject(), nullptr);
    AppProperty::MainWin = splash;
    QVERIFY(AppProperty::LoginWin != first);
    QTRY_VERIFY(first.isNull());
    QTRY_VERIFY(splash.isNull());
    QVERIFY(AppProperty::MainWin.isNull());
    QVERIFY(keyboard);
    QCOMPARE(keyboard->parentWidget(), AppProperty::LoginWin.data());
    delete AppProperty::LoginWin.data();
}

void TestLifetimes::endingStopsASlowSynchronisation()
{
    // A back office that answers after 1.5 s; the program ends 200 ms into the run.
    TestHome home;
    home.createLoginDb();
    auto office = std::make_unique<EmbeddedOffice>(home.filePath("office"));
    TestSeam<EmbeddedBackOffice>::setAnswerDelay(office->office(), 1500);
    AppProperty::userLoginInfo->SOBId = QStringLiteral("sob-1");
    SysInitTask().initEmptyDB();
    QPointer<SynchronousData> sync = new SynchronousData;
    connect(sync, &QThread::finished, sync, &QObject::deleteLater);
    sync->start();
    QTRY_VERIFY(AppProperty::synchDataProcess == 10);
    QTest::qWait(200);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(endBackgroundWork(5000));
    QVERIFY(clock.elapsed() < 4000);
    // The thread has ended; the channel is gone, so nothing reaches the back office now.
    QVERIFY(!sync || sync->isFinished());
    QVERIFY(!MainControl::channelReachable());
    QVERIFY(AppProperty::MainControlObj->Post(wire::requestOf(StandIn::GetVersion), "{}")
                .contains(QStringLiteral("未连接后台服务")));
    // The run ended as a failure, and the back office can go now.
    QTRY_VERIFY(AppProperty::synchDataProcess == 100);
    QVERIFY(!AppProperty::syschDataProcessState);
    office.reset();
}

void TestLifetimes::endingStopsADownload()
{
    // A server that accepts the connection and never answers.
    TestHome home;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QPointer<FileDownlader> download = new FileDownlader;
    connect(download, &QThread::finished, download, &QObject::deleteLater);
    QString error;
    connect(download, &FileDownlader::downLoadError, this, [&](const QString &e) { error = e; });
    download->setUrl(QStringLiteral("http://127.0.0.1:%1/logo.png").arg(server.serverPort()));
    download->setLocalPath(home.filePath(QStringLiteral("assets/logo")));
    download->start();
    QTRY_VERIFY(server.hasPendingConnections() || server.waitForNewConnection(50));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(endBackgroundWork(3000));
    QVERIFY(clock.elapsed() < 2000);
    QTRY_VERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("assets/logo"))));
}

void TestLifetimes::restartDuringSynchronisationEndsCleanly()
{
    // The real program against its own back office, slowed to 1.5 s an answer: merchant
    // login, splash, and a restart 300 ms after the synchronisation's request has gone out
    // (the test build holds that request until the restart, so the restart comes during
    // the synchronisation however busy the machine). The old process ends by itself with
    // 0, its background work stopped within the ending's bound and no crash dump left; the
    // new copy starts and ends normally. The quit-after is the restarted copy's alone: the
    // old one ends by the restart however long its login takes.
    ProcessHome home;
    QVERIFY(home.isValid());
    QProcess *first = home.start({QStringLiteral("CASHIER_TEST_BACKOFFICE_DELAY_MS=1500"),
                                  QStringLiteral("CASHIER_TEST_LOGIN=store001:888888"),
                                  QStringLiteral("CASHIER_TEST_RESTART_DURING_SYNC_MS=300"),
                                  QStringLiteral("CASHIER_TEST_QUIT_AFTER_MS=2000")});
    const qint64 firstPid = first->processId();
    QVERIFY(home.waitForMarks(QStringLiteral("syncing"), 1));
    QCOMPARE(home.pids(QStringLiteral("syncing")), QVector<qint64>{firstPid});
    QVERIFY(first->waitForFinished(ProcessHome::patience));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(home.pids(QStringLiteral("ended")).contains(firstPid));
    QVERIFY(!home.logText().contains("background work still running"));
    QVERIFY(!QDir(home.filePath(QStringLiteral("Dump"))).exists()
            || QDir(home.filePath(QStringLiteral("Dump"))).isEmpty());
    // The copy the restart started comes up, then ends on its own.
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 2));
    QVERIFY(home.waitForMarks(QStringLiteral("ended"), 2));
}

void TestLifetimes::restartThatCannotStartTheCopySaysSo()
{
    // The executable is gone from under the running copy when it restarts: it still ends
    // with 0, and the log tells why no copy followed.
    ProcessHome home;
    QVERIFY(home.isValid());
    const QString restartFile = home.filePath(QStringLiteral("restart"));
    QProcess *first = home.start({QStringLiteral("CASHIER_TEST_RESTART_FILE=") + restartFile});
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 1));
    const QString executable = home.filePath(QStringLiteral("cashier_testbuild"));
    QVERIFY(QFile::rename(executable, executable + QStringLiteral(".away")));

    QFile restart(restartFile);
    QVERIFY(restart.open(QIODevice::WriteOnly));
    restart.close();
    QVERIFY(first->waitForFinished(ProcessHome::patience));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(home.logText().contains("the program could not be started again"));
    QCOMPARE(home.pids(QStringLiteral("started")).size(), 1);
}

// A shutdown ends the till with SIGTERM: what it booked is in backoffice.db itself, so a copy
// of that file alone holds the day.
void TestLifetimes::stopSignalClosesTheBooks()
{
    ProcessHome home;
    QVERIFY(home.isValid());
    QProcess *till = home.start({});
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 1));
    const QString books = home.filePath(QStringLiteral("backoffice.db"));
    QVERIFY(QFile::exists(books));
    {
        // Booked while the till holds its books open: it stays in "-wal" until they are closed.
        FilePeek peek(books);
        QVERIFY(peek.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES ('the day', 'booked')")));
    }
    QVERIFY(QFileInfo(books + QStringLiteral("-wal")).size() > 0);

    QVERIFY(::kill(static_cast<pid_t>(till->processId()), SIGTERM) == 0);
    QVERIFY(till->waitForFinished(ProcessHome::patience));
    QCOMPARE(till->exitStatus(), QProcess::NormalExit);
    QCOMPARE(till->exitCode(), 0);
    QVERIFY(home.waitForMarks(QStringLiteral("ended"), 1));
    QVERIFY(QFileInfo(books + QStringLiteral("-wal")).size() == 0);

    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("backoffice.db"));
    QVERIFY(QFile::copy(books, copy));
    FilePeek copied(copy);
    QCOMPARE(copied.value(QStringLiteral("SELECT value FROM meta WHERE key = 'the day'")).toString(),
             QStringLiteral("booked"));
}

QTEST_MAIN(TestLifetimes)
#include "tst_lifetimes.moc"
