// The request objects and the synchronisation against the real embedded back office: the
// account login, the store data download and the employee login after it.
#include "AppProperty.h"
#include "CheckUpdateData.h"
#include "EmbeddedOffice.h"
#include "OfficeSeam.h"
#include "GetVersionLogic.h"
#include "LoginLogic.h"
#include "StringUtil.h"
#include "SynchronousData.h"
#include "SysDataDBHelper.h"
#include "SysInitTask.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

QJsonObject login(const QString &user, const QString &password, int type, const QString &contactId,
                  const QString &boss)
{
    LoginLogic logic;
    QJsonObject answer;
    bool answered = false;
    QObject::connect(&logic, &LoginLogic::loginHandler, [&](QJsonObject *reply) {
        answer = *reply;
        answered = true;
    });
    logic.userLogin(user, password, type, contactId, boss);
    // The caller tells a missing answer from the one returned.
    (void)QTest::qWaitFor([&] { return answered; }, 10000);
    return answer;
}

} // namespace

class TestModuleEmbedded : public QObject
{
    Q_OBJECT
private slots:
    void accountLoginSynchroniseThenEmployeeLogin();
    void slowBackOfficeLeavesTheWindowAlive();
    void deletedWhileWaitingGetsNothing();
};

namespace {

// A window that counts how often it is painted.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

void TestModuleEmbedded::accountLoginSynchroniseThenEmployeeLogin()
{
    TestHome home;
    home.createLoginDb();
    EmbeddedOffice office(home.filePath("office"));

    QCOMPARE(login("store001", "wrong-pass", 1, {}, {}).value(wire::SuccessKey), QJsonValue(false));

    const QJsonObject merchant = login("store001", "888888", 1, {}, {});
    QVERIFY2(ServerReply::isBoolSuccess(merchant), qPrintable(StringUtil::QJsonToQString(merchant)));
    const QString contactId = AppProperty::userLoginInfo->ContactId;
    QVERIFY(!contactId.isEmpty());
    QVERIFY(!AppProperty::userLoginInfo->SOBId.isEmpty());
    SysDataDBHelper db;
    const auto marked = db.query("select * from  sys_local_user where isroot=1 and is_last_login=1");
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked.first().value("login_name"), QString("store001"));

    // The login window creates the account-set database, the splash synchronises into it.
    SysInitTask().initEmptyDB();
    SynchronousData sync;
    sync.start(QThread::InheritPriority);
    QVERIFY(sync.wait(20000));
    QTRY_VERIFY(AppProperty::synchDataProcess == 100 && !AppProperty::syschDataProcess);
    QVERIFY(AppProperty::syschDataProcessState);
    QVERIFY(AppProperty::isAlreadySys);
    QVERIFY(QFile::exists(SysInitTask().getDbFilePath()));

    const QJsonObject employee = login("1001", "583027", 2, contactId, "store001");
    QVERIFY2(ServerReply::isBoolSuccess(employee), qPrintable(StringUtil::QJsonToQString(employee)));
    QCOMPARE(AppProperty::userLoginInfo->UserLoginName, QString("store001:1001"));
    QCOMPARE(AppProperty::isLoginType, 2);
    // The merchant account stays the one its employees log in under.
    QCOMPARE(db.query("select login_name from sys_local_user where is_last_login=1").value(0).value("login_name"),
             QString("store001"));

    CheckUpdateData check;
    QSignalSpy spy(&check, &CheckUpdateData::checkUpdateDataResult);
    check.getCheckUpdateData(AppProperty::userLoginInfo->SOBId, "2000-01-01", AppProperty::userLoginInfo->UserId);
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(spy.first().first().toJsonObject().value(wire::SuccessKey).isBool());
}

void TestModuleEmbedded::slowBackOfficeLeavesTheWindowAlive()
{
    // A back office that takes 2 s to answer: while the version request waits, the window
    // keeps painting and its timers keep firing; the answer still arrives, on the GUI thread.
    TestHome home;
    home.createLoginDb();
    EmbeddedOffice office(home.filePath("office"));
    TestSeam<EmbeddedBackOffice>::setAnswerDelay(office.office(), 2000);

    PaintCounter window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        window.update();
    });
    timer.start(50);

    GetVersionLogic version;
    QThread *answeredOn = nullptr;
    connect(&version, &GetVersionLogic::checkVersionResult, [&] { answeredOn = QThread::currentThread(); });
    QElapsedTimer clock;
    clock.start();
    version.getVersion();
    // Half-way through the wait the event loop has been running all along.
    QTest::qWait(1000);
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY2(window.paints >= 10, qPrintable(QString::number(window.paints)));
    QVERIFY(answeredOn == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(answeredOn != nullptr, 10000);
    QCOMPARE(answeredOn, qApp->thread());
    QVERIFY(clock.elapsed() >= 1900);
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
}

void TestModuleEmbedded::deletedWhileWaitingGetsNothing()
{
    TestHome home;
    home.createLoginDb();
    EmbeddedOffice office(home.filePath("office"));
    TestSeam<EmbeddedBackOffice>::setAnswerDelay(office.office(), 500);
    int answers = 0;
    auto *version = new GetVersionLogic;
    connect(version, &GetVersionLogic::checkVersionResult, [&] { ++answers; });
    version->getVersion();
    QTest::qWait(100);   // the request is at the back office now
    delete version;
    QVERIFY(BaseLogic::waitForRequests(5000));
    // Whatever the worker handed back has been delivered (or dropped) now.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(answers, 0);
}

QTEST_MAIN(TestModuleEmbedded)
#include "tst_module_embedded.moc"
