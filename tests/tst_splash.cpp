// The data-synchronisation splash: the progress bar, the hand-over to a new login window
// after a successful or failed synchronisation and when offline, the banner rotation with
// its fade, and the minimise button.
#include "AppProperty.h"
#include "AppStartup.h"
#include "GetVersionLogic.h"
#include "LoginForm.h"
#include "ScriptedBackOffice.h"
#include "Seams.h"
#include "ScriptedDialogs.h"
#include "SynchronousData.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "loaddataform.h"
#include "Wire.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestSplash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void progressFill_data();
    void progressFill();
    void handOverAfterSynchronisation_data();
    void handOverAfterSynchronisation();
    void offlineHandsBackAtOnce();
    void bannerRotationAndFade_data();
    void bannerRotationAndFade();
    void minimiseKeepsPolling();
    void screenshots_data();
    void screenshots();
};

namespace {

const QString failureMessage = QStringLiteral("网络异常，数据同步失败，请于联网状态下重新登录同步数据。");

// A login database with one merchant account marked as logged in last, as the login
// library leaves it after a merchant-account login.
void markMerchantLoggedIn()
{
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("insert into sys_local_user (id,contactid,login_name,isroot,is_last_login) "
                             "values (?,?,?,1,1)"),
              {QStringLiteral("u1"), QStringLiteral("c-1"), QStringLiteral("store001")});
    db.exeSQL(QStringLiteral("insert into sys_local_data (login_name,login_data) values (?,?)"),
              {QStringLiteral("store001"), QStringLiteral("{\"ContactName\":\"一号店\"}")});
}

QString lastLoginMarks()
{
    SysDataDBHelper db;
    const QList<SysDataDBHelper::Row> rows = db.query(QStringLiteral("select is_last_login from sys_local_user"));
    QStringList marks;
    for (const SysDataDBHelper::Row &row : rows)
        marks << row.value(QStringLiteral("is_last_login"));
    return marks.join(QLatin1Char(','));
}

QList<QTimer *> activeTimers(QObject *splash, int interval)
{
    QList<QTimer *> found;
    for (QTimer *timer : splash->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->isActive() && timer->interval() == interval)
            found << timer;
    return found;
}

} // namespace

// Every case runs with a login window (holding the keyboard) as main() leaves it, and a
// back office whose synchronisation waits until the case lets it go.
struct Fixture {
    TestHome home;
    ScriptedBackOffice office;
    ScriptedDialogs dialogs;
    QSemaphore syncGate;
    QList<QPointer<SynchronousData>> threads;   // each deletes itself once ended
    QPointer<LoginForm> firstLogin;
};
static Fixture *fx = nullptr;

void TestSplash::init()
{
    fx = new Fixture;
    fx->home.createLoginDb();
    fx->office.install();
    AppProperty::userLoginInfo->SOBId = QStringLiteral("sob-1");
    fx->office.onCall(StandIn::SyncData.method, [](const ScriptedBackOffice::Request &) {
        fx->syncGate.acquire();
        return QStringLiteral("{\"IsSuccess\":\"false\",\"Message\":\"held\"}");
    });
    fx->firstLogin = new LoginForm(0, nullptr);
    AppProperty::LoginWin = fx->firstLogin;
    createKeyBoard();
}

void TestSplash::cleanup()
{
    fx->syncGate.release(100);
    for (const QPointer<SynchronousData> &thread : fx->threads)
        if (thread)
            thread->wait(5000);
    QCoreApplication::processEvents();
    QList<QPointer<QWidget>> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows << top;
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    QCoreApplication::processEvents();
    delete fx;
    fx = nullptr;
}

// Makes a splash as the login flow does and waits until its synchronisation is under way.
static LoadDataForm *startSplash()
{
    LoadDataForm *splash = new LoadDataForm(QJsonObject(), nullptr);
    if (TestSeam<LoadDataForm>::synchronisation(*splash))
        fx->threads << TestSeam<LoadDataForm>::synchronisation(*splash);
    AppProperty::MainWin = splash;
    splash->show();
    return splash;
}

void TestSplash::progressFill_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("ends");
    QTest::newRow("0") << 0 << 0 << false;
    QTest::newRow("50") << 50 << 346 << false;
    QTest::newRow("99") << 99 << 685 << false;
    QTest::newRow("100") << 100 << 692 << true;
    QTest::newRow("above 100") << 130 << 899 << true;
}

void TestSplash::progressFill()
{
    QFETCH(int, progress);
    QFETCH(int, width);
    QFETCH(bool, ends);
    QPointer<LoadDataForm> splash = startSplash();
    QVERIFY(WidgetDriver::waitFor([] { return AppProperty::synchDataProcess == 10; }));
    QVERIFY(TestSeam<LoadDataForm>::synchronisation(*splash)->isRunning());

    AppProperty::synchDataProcess = progress;
    AppProperty::syschDataProcessState = true;
    AppProperty::syschDataProcessStr = QStringLiteral("正在同步商品数据...");
    QMetaObject::invokeMethod(splash, "timerUpProcess");
    QMetaObject::invokeMethod(splash, "timeUpTipWord");
    QLabel *fill = splash->findChild<QLabel *>(QStringLiteral("lbl_pro_jd"));
    QCOMPARE(fill->geometry(), QRect(166, 40, width, 10));
    QCOMPARE(splash->findChild<QLabel *>(QStringLiteral("lbl_pro_tip"))->text(),
             QStringLiteral("正在同步商品数据..."));

    if (!ends) {
        QCOMPARE(activeTimers(splash, 200).size(), 2);
        QCOMPARE(AppProperty::LoginWin, static_cast<QWidget *>(fx->firstLogin));
        return;
    }
    // The same tick stops everything and hands over to a new login window.
    QCOMPARE(activeTimers(splash, 200).size(), 0);
    QCOMPARE(activeTimers(splash, 4000).size(), 0);
    QVERIFY(AppProperty::LoginWin != fx->firstLogin);
    QVERIFY(qobject_cast<LoginForm *>(AppProperty::LoginWin));
    QCOMPARE(AppProperty::KeyBoard->parentWidget(), AppProperty::LoginWin);
    QVERIFY(AppProperty::LoginWin->isVisible());
    QVERIFY(WidgetDriver::waitFor([&] { return splash.isNull(); }));
    QCOMPARE(AppProperty::MainWin, static_cast<QWidget *>(nullptr));
}

void TestSplash::handOverAfterSynchronisation_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("loginType");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QStringList>("alerts");
    QTest::newRow("success: employee login") << true << 2 << QStringLiteral("1") << QStringList();
    QTest::newRow("failure: account login with the message")
        << false << 1 << QStringLiteral("0") << QStringList{failureMessage};
}

void TestSplash::handOverAfterSynchronisation()
{
    QFETCH(bool, succeeds);
    QFETCH(int, loginType);
    QFETCH(QString, marks);
    QFETCH(QStringList, alerts);
    markMerchantLoggedIn();
    // This time the back office answers at once; the real synchronisation thread runs.
    if (succeeds)
        fx->office.onSuccess(StandIn::SyncData.method, QJsonObject());
    else
        fx->office.onFailure(StandIn::SyncData.method, QStringLiteral("服务不可用"));

    QPointer<LoadDataForm> splash = startSplash();
    QVERIFY(WidgetDriver::waitFor([&] { return splash.isNull(); }, 5000));
    QCOMPARE(AppProperty::synchDataProcess, 100);
    LoginForm *next = qobject_cast<LoginForm *>(AppProperty::LoginWin);
    QVERIFY(next && next != fx->firstLogin);
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(*next), loginType);
    QCOMPARE(lastLoginMarks(), marks);
    QVERIFY(next->isVisible());
    QCOMPARE(AppProperty::KeyBoard->parentWidget(), next);
    QVERIFY(!AppProperty::KeyBoard->isVisible());
    // The failure message comes 300 ms after the window is built, with its version check:
    // once that check answered, the message had its turn.
    QSignalSpy versionAnswered(next->findChild<GetVersionLogic *>(), &GetVersionLogic::checkVersionResult);
    QTRY_COMPARE(versionAnswered.count(), 1);
    QCOMPARE(fx->dialogs.alerts, alerts);
}

void TestSplash::offlineHandsBackAtOnce()
{
    fx->office.setReachable(false);
    QPointer<LoadDataForm> splash = startSplash();
    QCOMPARE(fx->dialogs.alerts, QStringList{QStringLiteral("网络链接出现问题，系统将切换到离线状态。")});
    QVERIFY(!TestSeam<LoadDataForm>::synchronisation(*splash)->isRunning());
    QCOMPARE(activeTimers(splash, 200).size(), 0);
    QVERIFY(AppProperty::LoginWin != fx->firstLogin);
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(*qobject_cast<LoginForm *>(AppProperty::LoginWin)), 1);
    QVERIFY(AppProperty::LoginWin->isVisible());
    // Shown by the login flow, gone once control is back in the event loop.
    QVERIFY(WidgetDriver::waitFor([&] { return splash.isNull(); }, 1000));
    QCOMPARE(AppProperty::MainWin, static_cast<QWidget *>(nullptr));
    QCOMPARE(fx->office.count(StandIn::SyncData.method), 0);
}

void TestSplash::bannerRotationAndFade_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("single store") << QStringLiteral("0") << QStringLiteral("banner/loadbg");
    QTest::newRow("chain store") << QStringLiteral("1") << QStringLiteral("banner/chain_loadbg");
}

void TestSplash::bannerRotationAndFade()
{
    QFETCH(QString, edition);
    QFETCH(QString, prefix);
    AppProperty::IsManyStores = edition;
    QPointer<LoadDataForm> splash = startSplash();
    QWidget *banner = splash->findChild<QWidget *>(QStringLiteral("widget_pic"));
    const QString active = QStringLiteral("load1.png");
    auto dots = [&] {
        QString d;
        for (const char *name : {"lbl_pic1", "lbl_pic2", "lbl_pic3"})
            d += splash->findChild<QLabel *>(QLatin1String(name))->styleSheet().contains(active) ? '*' : '.';
        return d;
    };
    QVERIFY(banner->styleSheet().contains(prefix + QStringLiteral("1.jpg")));
    QCOMPARE(dots(), QStringLiteral("*.."));
    QCOMPARE(banner->graphicsEffect(), static_cast<QGraphicsEffect *>(nullptr));
    QCOMPARE(activeTimers(splash, 4000).size(), 1);

    const QList<QPair<int, QString>> expected{{2, QStringLiteral(".*.")}, {3, QStringLiteral("..*")},
                                              {1, QStringLiteral("*..")}, {2, QStringLiteral(".*.")}};
    for (const auto &step : expected) {
        QMetaObject::invokeMethod(splash, "timerUpPic");
        QCOMPARE(TestSeam<LoadDataForm>::currentPicture(*splash), step.first);
        QVERIFY(banner->styleSheet().contains(prefix + QString::number(step.first) + QStringLiteral(".jpg")));
        QCOMPARE(dots(), step.second);
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(banner->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.5);
        // The fade timer runs beside the progress and status timers.
        QCOMPARE(activeTimers(splash, 200).size(), 3);
        QList<double> shown;
        for (int tick = 0; tick < 6; ++tick) {
            QMetaObject::invokeMethod(splash, "timerPicFade");
            shown << qRound(effect->opacity() * 10) / 10.0;
        }
        QCOMPARE(shown, (QList<double>{0.5, 0.6, 0.7, 0.8, 0.9, 0.9}));
        QCOMPARE(activeTimers(splash, 200).size(), 2);
    }
}

void TestSplash::minimiseKeepsPolling()
{
    QPointer<LoadDataForm> splash = startSplash();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QVERIFY(WidgetDriver::click(splash, QStringLiteral("pb_minimize")));
    QVERIFY(WidgetDriver::waitFor([&] { return splash->isMinimized(); }, 1000));
    QCOMPARE(activeTimers(splash, 200).size(), 2);
    QVERIFY(TestSeam<LoadDataForm>::synchronisation(*splash)->isRunning());
}

void TestSplash::screenshots_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("file");
    QTest::newRow("single store") << QStringLiteral("0") << QStringLiteral("splash_single.png");
    QTest::newRow("chain store") << QStringLiteral("1") << QStringLiteral("splash_chain.png");
}

// Pictures of the splash halfway through, for a person to look at: only when
// CASHIER_SHOTS_DIR names a folder (run under a real display, e.g. xvfb-run).
void TestSplash::screenshots()
{
    QFETCH(QString, edition);
    QFETCH(QString, file);
    const QString folder = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    AppProperty::IsManyStores = edition;
    QPointer<LoadDataForm> splash = startSplash();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QVERIFY(WidgetDriver::waitFor([] { return AppProperty::synchDataProcess == 10; }));
    AppProperty::synchDataProcess = 46;
    QMetaObject::invokeMethod(splash, "timerUpProcess");
    QMetaObject::invokeMethod(splash, "timeUpTipWord");
    QTest::qWait(300);
    QVERIFY(WidgetDriver::grab(splash, QDir(folder).filePath(file)));
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
