// The offline paths, reached for real: the embedded back office made unreachable (by the
// installation setting or by the test) makes the network check false and every request
// fail, the merchant account logs in offline against its stored record, the splash takes
// its offline branch, and the store's settings are still read from the synchronised data.
#include "AppProperty.h"
#include "AppStartup.h"
#include "CheckUpdateData.h"
#include "Common.h"
#include "EmbeddedBackOffice.h"
#include "EmbeddedOffice.h"
#include "HttpClient.h"
#include "LoginForm.h"
#include "LoginMark.h"
#include "MainControl.h"
#include "ScriptedBackOffice.h"
#include "Seams.h"
#include "ScriptedDialogs.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "loaddataform.h"
#include "Wire.h"

#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

class TestOffline : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void settingMakesTheOfficeUnreachable_data();
    void settingMakesTheOfficeUnreachable();
    void requestObjectsFailOffline();
    void offlineLoginAndSplashThroughTheWindows();
};

namespace {

const QString offlineText = QStringLiteral("网络连接失败，请检查网络");

QJsonObject printSettingRequest()
{
    return ServerReply::post(wire::request::GetSettingByUserIdAndType, {{QStringLiteral("ContactId"), QStringLiteral("x")}});
}

void closeAllWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows << top;
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    QCoreApplication::processEvents();
}

} // namespace

void TestOffline::cleanup()
{
    closeAllWindows();
    MainControl::setChannel({});
    AppProperty::resetToDefaults();
}

void TestOffline::settingMakesTheOfficeUnreachable_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("online");
    QTest::newRow("no setting") << QString() << true;
    QTest::newRow("Offline=false") << "false" << true;
    QTest::newRow("Offline=true") << "true" << false;
}

void TestOffline::settingMakesTheOfficeUnreachable()
{
    QFETCH(QString, setting);
    QFETCH(bool, online);
    TestHome home;
    if (!setting.isNull()) {
        QSettings ini(home.filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("BackOffice/Offline"), setting);
    }
    std::unique_ptr<EmbeddedBackOffice> office = installEmbeddedBackOffice(home.path());

    QCOMPARE(HttpClient::getNetIsConnection(), online);
    QCOMPARE(ServerReply::isSuccess(printSettingRequest()), online);
    if (!online)
        QCOMPARE(printSettingRequest().value(wire::MessageKey).toString(), offlineText);

    // A test can take it down and bring it back as well.
    office->setReachable(!online);
    QCOMPARE(HttpClient::getNetIsConnection(), !online);
    QCOMPARE(ServerReply::isSuccess(printSettingRequest()), !online);
    MainControl::setChannel({});
}

void TestOffline::requestObjectsFailOffline()
{
    TestHome home;
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    office.office().setReachable(false);
    CheckUpdateData check;
    QSignalSpy answered(&check, &CheckUpdateData::checkUpdateDataResult);
    check.getCheckUpdateData(QStringLiteral("sob"), QStringLiteral("2026-01-01"), QStringLiteral("user"));
    QVERIFY(answered.wait(5000));
    const QJsonObject answer = answered.first().first().toJsonObject();
    QVERIFY(!ServerReply::isBoolSuccess(answer));
    QVERIFY(!answer.value(wire::MessageKey).toString().isEmpty());
}

void TestOffline::offlineLoginAndSplashThroughTheWindows()
{
    TestHome home;
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    home.createLoginDb(true);

    // Online first: the merchant login stores its record and the synchronisation fills the
    // account set.
    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    QPointer<LoginForm> account = qobject_cast<LoginForm *>(AppProperty::LoginWin);
    QVERIFY(WidgetDriver::typeInto(account, QStringLiteral("userName"), QStringLiteral("store001")));
    QVERIFY(WidgetDriver::typeInto(account, QStringLiteral("password"), QStringLiteral("888888")));
    QVERIFY(WidgetDriver::click(account, QStringLiteral("login_btn")));
    QVERIFY(WidgetDriver::waitFor([&] {
        auto *next = qobject_cast<LoginForm *>(AppProperty::LoginWin);
        return next && next != account.data() && TestSeam<LoginForm>::currentLoginType(*next) == 2;
    }, 15000));
    QVERIFY(AppProperty::syschDataProcessState);

    // The network goes down. The settings still come from the synchronised data.
    office.office().setReachable(false);
    QVERIFY(!HttpClient::getNetIsConnection());
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("PointRule")), QStringLiteral("10"));
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("IsAlipay")), QStringLiteral("1"));
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("NoSuchCode")), QString());

    // The merchant account logs in again, now offline (as after a logout).
    closeAllWindows();
    dialogs.clear();
    clearLastLoginMark();
    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    account = qobject_cast<LoginForm *>(AppProperty::LoginWin);
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(*account), 1);

    // A wrong password is refused offline too.
    QVERIFY(WidgetDriver::typeInto(account, QStringLiteral("userName"), QStringLiteral("store001")));
    QVERIFY(WidgetDriver::typeInto(account, QStringLiteral("password"), QStringLiteral("000000")));
    QVERIFY(WidgetDriver::click(account, QStringLiteral("login_btn")));
    QVERIFY(WidgetDriver::waitFor([&] { return !TestSeam<LoginForm>::isLoginBusy(*account); }));
    QVERIFY(dialogs.hasBanner(2, offlineText));
    QCOMPARE(AppProperty::LoginWin, account.data());

    // The right one goes on to the splash, whose offline branch hands back at once to the
    // employee login.
    QVERIFY(WidgetDriver::typeInto(account, QStringLiteral("password"), QStringLiteral("888888")));
    QVERIFY(WidgetDriver::click(account, QStringLiteral("login_btn")));
    QVERIFY(WidgetDriver::waitFor([&] {
        auto *next = qobject_cast<LoginForm *>(AppProperty::LoginWin);
        return next && next != account.data();
    }));
    QVERIFY(dialogs.alerts.contains(QStringLiteral("网络链接出现问题，系统将切换到离线状态。")));
    auto *employee = qobject_cast<LoginForm *>(AppProperty::LoginWin);
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(*employee), 2);
    QCOMPARE(TestSeam<LoginForm>::rememberedLoginName(*employee), QStringLiteral("store001"));
}

QTEST_MAIN(TestOffline)
#include "tst_offline.moc"
