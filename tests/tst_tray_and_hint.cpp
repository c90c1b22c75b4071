// The tray menu with its About window, and the login window's first-login hint.
#include "AboutForm.h"
#include "ActionURL.h"
#include "AppProperty.h"
#include "AppStartup.h"
#include "FirstLoginTipForm.h"
#include "LoginCounter.h"
#include "LoginForm.h"
#include "ScriptedDialogs.h"
#include "SystemTray.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace {

bool quitsTheProgram(const std::function<void()> &call)
{
    QTimer::singleShot(0, call);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    limit.start(300);
    return QCoreApplication::exec() == 0;
}

// A window that notes its close requests and refuses them, as the selling window may.
class ClosingWindow : public QWidget
{
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closeRequests;
        event->ignore();
    }
};

} // namespace

class TestTrayAndHint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void menu();
    void quitEntry_data();
    void quitEntry();
    void showEntryRestoresMinimisedWindow();
    void goneWindowIsNotTouched();
    void aboutWindowIsReused();
    void webEntries();
    void firstLoginHint_data();
    void firstLoginHint();
    void hintSettings();
    void screenshots();
};

void TestTrayAndHint::init()
{
    AppProperty::resetToDefaults();
}

void TestTrayAndHint::menu()
{
    SystemTray tray;
    QMenu *menu = tray.contextMenu();
    QVERIFY(menu);
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries, (QStringList{"显示", "登录网页", "-", "-", "退出"}));
    for (QAction *action : menu->actions())
        if (!action->isSeparator()) {
            QCOMPARE(action->parent(), &tray);
            QVERIFY(!action->icon().isNull());
        }
    QCOMPARE(tray.toolTip(), AppProperty::AppTitle);
    QVERIFY(!tray.icon().isNull());
}

void TestTrayAndHint::quitEntry_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("quits");
    QTest::newRow("nobody logged in, no main window") << "login only" << true;
    QTest::newRow("selling window open") << "main window" << false;
    QTest::newRow("logged in, main window gone") << "logged in" << false;
}

void TestTrayAndHint::quitEntry()
{
    QFETCH(QString, state);
    QFETCH(bool, quits);
    SystemTray tray;
    QWidget login;
    AppProperty::LoginWin = &login;
    ClosingWindow main;
    if (state == QLatin1String("main window")) {
        AppProperty::MainWin = &main;
        main.show();
    }
    if (state == QLatin1String("logged in"))
        AppProperty::userLoginInfo->setLoginStatus(true);
    tray.setVisible(QSystemTrayIcon::isSystemTrayAvailable());
    QAction *quit = tray.contextMenu()->actions().last();
    const bool quit_ = quitsTheProgram([quit] { quit->trigger(); });
    QCOMPARE(quit_, quits);
    if (state == QLatin1String("main window")) {
        // Only the window's own close handling runs.
        QCOMPARE(main.closeRequests, 1);
        QVERIFY(main.isVisible());
    }
    if (state == QLatin1String("logged in"))
        QVERIFY(login.isVisible());
    if (quits)
        QVERIFY(!tray.isVisible());
}

void TestTrayAndHint::showEntryRestoresMinimisedWindow()
{
    SystemTray tray;
    QWidget login;
    login.showMinimized();
    AppProperty::LoginWin = &login;
    QAction *show = tray.contextMenu()->actions().first();
    show->trigger();
    QTRY_VERIFY(!login.isMinimized());
    // A window that is not minimised stays as it is.
    login.showMaximized();
    show->trigger();
    QVERIFY(login.isMaximized());

    QWidget main;
    main.showMinimized();
    AppProperty::MainWin = &main;
    AppProperty::userLoginInfo->setLoginStatus(true);
    show->trigger();
    QTRY_VERIFY(!main.isMinimized());
}

// The splash is deleted after its hand-over while AppProperty::MainWin may still name it.
void TestTrayAndHint::goneWindowIsNotTouched()
{
    SystemTray tray;
    auto *splash = new QWidget;
    splash->show();
    AppProperty::MainWin = splash;
    QWidget login;
    AppProperty::LoginWin = &login;
    delete splash;
    QCOMPARE(SystemTray::liveWindow(AppProperty::MainWin), nullptr);
    QCOMPARE(SystemTray::liveWindow(&login), &login);
    tray.trayClick();
    // Nobody logged in, the main window gone: the exit quits.
    QVERIFY(quitsTheProgram([&tray] { tray.client_logout(); }));
}

void TestTrayAndHint::aboutWindowIsReused()
{
    SystemTray tray;
    tray.show_about();
    QPointer<QWidget> about = AppProperty::AboutWin;
    QVERIFY(qobject_cast<AboutForm *>(about));
    QVERIFY(about->isVisible());
    QCOMPARE(about->size(), QSize(512, 250));
    QCOMPARE(about->windowTitle(), AppProperty::AppTitle);
    QVERIFY(about->findChild<QLabel *>(QStringLiteral("lblVersion"))->text().startsWith(QStringLiteral("主程序版本:")));
    QVERIFY(WidgetDriver::click(about, QStringLiteral("btn")));
    QVERIFY(!about->isVisible());
    tray.show_about();
    QCOMPARE(AppProperty::AboutWin, about.data());
    QVERIFY(about->isVisible());
    delete about;
}

void TestTrayAndHint::webEntries()
{
    ScriptedDialogs dialogs;
    SystemTray tray;
    tray.contextMenu()->actions().at(1)->trigger();
    tray.help_link();
    QCOMPARE(dialogs.openedUrls.size(), 2);
    QCOMPARE(dialogs.openedUrls.first().toString(), ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/"));
    QVERIFY(dialogs.openedUrls.last().toString().startsWith(ActionURL::BS_URL));
}

void TestTrayAndHint::firstLoginHint_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("opensWeb");
    QTest::newRow("网页端后台") << "pbGoWeb" << true;
    QTest::newRow("取消") << "pbCancel" << false;
    QTest::newRow("close") << "pushButton" << false;
}

void TestTrayAndHint::firstLoginHint()
{
    QFETCH(QString, button);
    QFETCH(bool, opensWeb);
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    LoginForm form(0, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(WidgetDriver::click(&form, QStringLiteral("pbFirstLogin")));
    QPointer<FirstLoginTipForm> hint = form.findChild<FirstLoginTipForm *>();
    QVERIFY(hint);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->size(), form.size());
    QCOMPARE(hint->findChild<QWidget *>(QStringLiteral("content_area"))->pos(),
             QPoint((form.width() - 1 - 600) / 2, (form.height() - 1 - 280) / 2));
    QCOMPARE(hint->findChild<QLabel *>(QStringLiteral("label_3"))->text(),
             QStringLiteral("员工工号:1001            初始密码:583027"));

    // A click beside the panel reaches nothing below.
    auto *loginButton = form.findChild<QPushButton *>(QStringLiteral("login_btn"));
    const QPoint onLogin = loginButton->mapTo(&form, loginButton->rect().center());
    QWidget *hit = form.childAt(onLogin);
    QVERIFY(hit == hint || hint->isAncestorOf(hit));

    QVERIFY(WidgetDriver::click(hint, button));
    QTRY_VERIFY(hint.isNull());
    QCOMPARE(dialogs.openedUrls.size(), opensWeb ? 1 : 0);
    if (opensWeb)
        QCOMPARE(dialogs.openedUrls.first(), QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/Login/Init.htm")));
    QVERIFY(form.isVisible());
}

void TestTrayAndHint::hintSettings()
{
    TestHome home;
    {
        QSettings ini(home.filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("App/FirstLoginWorkNo"), QStringLiteral("0001"));
        ini.setValue(QStringLiteral("App/FirstLoginPassword"), QStringLiteral("246810"));
    }
    AppProperty::loadSettings(home.path());
    QWidget window;
    window.resize(1024, 768);
    FirstLoginTipForm hint(&window);
    QCOMPARE(hint.findChild<QLabel *>(QStringLiteral("label_3"))->text(),
             QStringLiteral("员工工号:0001            初始密码:246810"));
    AppProperty::FirstLoginWorkNo = QStringLiteral("1001");
    AppProperty::FirstLoginPassword = QStringLiteral("583027");
}

void TestTrayAndHint::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    LoginCounter counter;
    LoginForm form(0, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(WidgetDriver::click(&form, QStringLiteral("pbFirstLogin")));
    QTest::qWait(100);
    QVERIFY(form.grab().save(dir + QStringLiteral("/first_login_hint.png")));
    AboutForm about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(about.grab().save(dir + QStringLiteral("/about_window.png")));
}

QTEST_MAIN(TestTrayAndHint)
#include "tst_tray_and_hint.moc"
