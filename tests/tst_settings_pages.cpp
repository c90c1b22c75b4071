// The account page, the password dialog and the about page, in the settings window's
// nesting (page -> content area -> panel "UI" -> backdrop "setWidget" -> selling window)
// and outside it.
#include "APPConstants.h"
#include "AppProperty.h"
#include "AppStartup.h"
#include "CheckVersionForm.h"
#include "PasswordHash.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "Setting/AboutUsForm.h"
#include "Setting/UpdatePasswordForm.h"
#include "Setting/UserInfoForm.h"
#include "Shift/UserShift.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// The settings window's nesting over a selling window, as the pages rely on it.
struct SettingsNesting
{
    QWidget sale;
    QWidget *backdrop;
    QWidget *panel;
    QWidget *area;

    SettingsNesting()
    {
        sale.setObjectName(QStringLiteral("Sale"));
        sale.resize(1024, 768);
        backdrop = new QWidget(&sale);
        backdrop->setObjectName(QStringLiteral("setWidget"));
        backdrop->resize(1024, 768);
        panel = new QWidget(backdrop);
        panel->setObjectName(QStringLiteral("UI"));
        panel->setGeometry(0, 0, 1024, 768);
        area = new QWidget(panel);
        area->setObjectName(QStringLiteral("contentArea"));
        area->setGeometry(212, 0, 812, 768);
        area->setFocusPolicy(Qt::StrongFocus);
        sale.show();
    }
};

void loginAs(const QString &userLoginName, const QString &sobState = QStringLiteral("1"))
{
    UserLoginInfo *login = AppProperty::userLoginInfo;
    login->ContactId = QStringLiteral("c-1");
    login->ContactName = QStringLiteral("一号店");
    login->UserId = QStringLiteral("u-1001");
    login->UserLoginName = userLoginName;
    login->UserName = QStringLiteral("张三");
    login->SOBState = sobState;
    login->Token = QStringLiteral("tok-1");
    login->TokenHeader = QStringLiteral("X-Auth-Token");
}

void markMerchantLoggedIn()
{
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("insert into sys_local_user (id,contactid,login_name,isroot,is_last_login) "
                             "values (?,?,?,1,1)"),
              {QStringLiteral("r1"), QStringLiteral("c-1"), QStringLiteral("store001")});
}

int lastLoginMarks()
{
    SysDataDBHelper db;
    return db.query(QStringLiteral("select id from sys_local_user where is_last_login=1")).size();
}

// Types the text key by key; characters no key produces (Chinese) are put in directly.
void enter(QWidget *root, const QString &field, const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QVERIFY(WidgetDriver::typeInto(root, field, text));
        return;
    }
    auto *edit = root->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setFocus();
    edit->setText(text);
}

QString label(QWidget *root, const char *name)
{
    return root->findChild<QLabel *>(QLatin1String(name))->text();
}

} // namespace

class TestSettingsPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void accountTexts_data();
    void accountTexts();
    void accountLogoAndShiftButton();
    void logout_data();
    void logout();
    void shiftHandover_data();
    void shiftHandover();
    void passwordRules_data();
    void passwordRules();
    void passwordChange_data();
    void passwordChange();
    void passwordDialogKeys();
    void pagesOutsideTheNesting();
    void aboutPage_data();
    void aboutPage();
    void aboutPageConsultant();
    void screenshots();
};

void TestSettingsPages::init()
{
    AppProperty::resetToDefaults();
    AppProperty::userLoginInfo->clear();
}

void TestSettingsPages::accountTexts_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("userLoginName");
    QTest::addColumn<QString>("mainAccount");
    QTest::addColumn<QString>("workNumber");
    QTest::addColumn<bool>("passwordButton");
    QTest::newRow("employee") << false << "store001:1001" << "store001" << "1001" << true;
    QTest::newRow("no colon") << false << "store001" << "store001" << "" << true;
    QTest::newRow("demo account") << true << "store001:1001" << "演示帐号" << "1001" << false;
}

void TestSettingsPages::accountTexts()
{
    QFETCH(bool, demo);
    QFETCH(QString, userLoginName);
    QFETCH(QString, mainAccount);
    QFETCH(QString, workNumber);
    QFETCH(bool, passwordButton);
    TestHome home;
    home.createLoginDb();
    markMerchantLoggedIn();
    loginAs(userLoginName);
    AppProperty::isDemoUser = demo;
    SettingsNesting settings;
    UserInfoForm page(settings.area);
    QCOMPARE(label(&page, "lblUserLoginName"), mainAccount);
    QCOMPARE(label(&page, "lblgonghao"), workNumber);
    QCOMPARE(label(&page, "lblContactName"), QStringLiteral("一号店"));
    QCOMPARE(!page.findChild<QPushButton *>(QStringLiteral("pb_updatepwd"))->isHidden(), passwordButton);
}

void TestSettingsPages::accountLogoAndShiftButton()
{
    TestHome home;
    home.createLoginDb();
    loginAs(QStringLiteral("store001:1001"), QStringLiteral("3"));
    AppProperty::IsManyStores = QStringLiteral("1");
    SettingsNesting settings;
    {
        UserInfoForm page(settings.area);
        // No root user marked: the form text stays. No logo file: the default picture.
        QCOMPARE(label(&page, "lblUserLoginName"), QStringLiteral("text"));
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("lblLogo"))->styleSheet().contains(QStringLiteral("default.png")));
        auto *shift = page.findChild<QPushButton *>(QStringLiteral("pbjiaoban"));
        QVERIFY(!shift->isEnabled());
        QVERIFY(shift->styleSheet().contains(QStringLiteral("#d7d7d7")));
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("pbLoginOut"))->styleSheet().contains(QStringLiteral("#5bd5f2")));
    }
    QFile logo(home.filePath(QStringLiteral("assets/c-1_logo.png")));
    QVERIFY(logo.open(QIODevice::WriteOnly));
    logo.write("png");
    logo.close();
    UserInfoForm page(settings.area);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblLogo"))->styleSheet(),
             QStringLiteral("border-image:url(") + logo.fileName() + QStringLiteral(");border-radius:42px;"));
}

void TestSettingsPages::logout_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("synchronising");
    QTest::newRow("confirmed, no synchronisation") << 1 << false;
    QTest::newRow("confirmed during a synchronisation") << 1 << true;
    QTest::newRow("refused") << 0 << false;
}

void TestSettingsPages::logout()
{
    QFETCH(int, answer);
    QFETCH(bool, synchronising);
    TestHome home;
    home.createLoginDb();
    markMerchantLoggedIn();
    loginAs(QStringLiteral("store001:1001"));
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::InsertLogo.method, QJsonValue());
    ScriptedDialogs dialogs;
    dialogs.queueConfirmAnswer(answer);
    AppProperty::syschDataProcess = synchronising;
    AppProperty::maxMinValue = 1;
    SettingsNesting settings;
    auto *page = new UserInfoForm(settings.area);
    page->show();
    QVERIFY(WidgetDriver::click(page, QStringLiteral("pbLoginOut")));
    QCOMPARE(dialogs.confirms, QStringList{QStringLiteral("您确认要注销当前账户吗?")});

    if (answer != 1) {
        QCOMPARE(AppProperty::maxMinValue, 0);
        QTRY_VERIFY(settings.area->hasFocus());
        QCOMPARE(lastLoginMarks(), 1);
        QCOMPARE(office.count(StandIn::InsertLogo.method), 0);
        QCOMPARE(home.restarts(), 0);
        return;
    }
    QCOMPARE(lastLoginMarks(), 0);
    QCOMPARE(office.count(StandIn::InsertLogo.method), 1);
    const QJsonObject log = office.requestsFor(StandIn::InsertLogo.method).first().paramsObject();
    QCOMPARE(log.value(QStringLiteral("Action")).toString(), QStringLiteral("注销退出"));
    QCOMPARE(log.value(QStringLiteral("ContactId")).toString(), QStringLiteral("c-1"));
    if (!synchronising) {
        QCOMPARE(home.restarts(), 1);
        return;
    }
    // The restart waits on a 500 ms poll of the synchronisation; its ticks are stepped here.
    QTimer *poll = page->findChild<QTimer *>();
    QVERIFY(poll && poll->isActive() && poll->interval() == 500);
    for (int tick = 0; tick < 2; ++tick)
        QVERIFY(QMetaObject::invokeMethod(poll, "timeout"));
    QCOMPARE(home.restarts(), 0);
    AppProperty::syschDataProcess = false;
    QVERIFY(QMetaObject::invokeMethod(poll, "timeout"));
    QCOMPARE(home.restarts(), 1);
    // The poll stopped with the restart: no tick can restart again.
    QVERIFY(!poll->isActive());
    QCOMPARE(home.restarts(), 1);
}

void TestSettingsPages::shiftHandover_data()
{
    QTest::addColumn<bool>("permitted");
    QTest::newRow("permitted") << true;
    QTest::newRow("no permission") << false;
}

void TestSettingsPages::shiftHandover()
{
    QFETCH(bool, permitted);
    TestHome home;
    home.createLoginDb();
    loginAs(QStringLiteral("store001:1001"));
    if (permitted)
        AppProperty::UserPerm = QJsonArray{AppProperty::Sale};
    ScriptedDialogs dialogs;
    SettingsNesting settings;
    auto *page = new UserInfoForm(settings.area);
    page->show();
    QVERIFY(WidgetDriver::click(page, QStringLiteral("pbjiaoban")));
    UserShift *shift = settings.backdrop->findChild<UserShift *>();
    if (!permitted) {
        QVERIFY(!shift);
        QCOMPARE(dialogs.banners, (QList<QPair<int, QString>>{{2, QStringLiteral("对不起，您无权进行该操作")}}));
        return;
    }
    QVERIFY(shift);
    QCOMPARE(shift->parentWidget(), settings.backdrop);
    QCOMPARE(shift->mode, QStringLiteral("1"));
    QCOMPARE(shift->size(), settings.backdrop->size());
    QVERIFY(shift->isVisible());
    QPointer<UserShift> gone = shift;
    QVERIFY(WidgetDriver::click(shift, QStringLiteral("btnback")));
    QTRY_VERIFY(gone.isNull());
    QTRY_VERIFY(page->hasFocus());
}

void TestSettingsPages::passwordRules_data()
{
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("newTyped");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    QTest::newRow("1 old empty") << "" << "abcdef" << "请填写原密码" << "lineE_oldpwd";
    QTest::newRow("1 old only blanks") << "   " << "abcdef" << "请填写原密码" << "lineE_oldpwd";
    QTest::newRow("2 old of 5") << "12345" << "abcdef" << "原密码长度必须为6~20个字符" << "lineE_oldpwd";
    QTest::newRow("3 old Chinese, before new is looked at") << "abc中文def" << "" << "原密码不允许包含中文格式字符"
                                                             << "lineE_oldpwd";
    QTest::newRow("4 new empty") << "123456" << "" << "请填写新密码" << "lineE_newpwd";
    QTest::newRow("5 new of 5") << "123456" << "abcde" << "新密码长度必须为6~20个字符" << "lineE_newpwd";
    QTest::newRow("5 new of 5 after trimming") << "123456" << "  abcde  " << "新密码长度必须为6~20个字符"
                                               << "lineE_newpwd";
    QTest::newRow("6 blank inside") << "123456" << "abc def" << "密码中间不允许有空格" << "lineE_newpwd";
    QTest::newRow("7 new Chinese") << "123456" << "新密码abcdef" << "新密码不允许包含中文格式字符" << "lineE_newpwd";
    QTest::newRow("old of 6 and new of 20 pass") << "123456" << "abcdefghij0123456789" << "" << "";
    QTest::newRow("blanks around are trimmed") << "  123456 " << "  abcdef  " << "" << "";
    QTest::newRow("new may equal old") << "123456" << "123456" << "" << "";
}

void TestSettingsPages::passwordRules()
{
    QFETCH(QString, oldTyped);
    QFETCH(QString, newTyped);
    QFETCH(QString, message);
    QFETCH(QString, field);
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    installPasswordHandOver();
    office.on(StandIn::EditPassword.method,
              {{QLatin1String(wire::SuccessKey), false}, {QLatin1String(wire::MessageKey), QStringLiteral("原密码错误")}});
    loginAs(QStringLiteral("store001:1001"));
    ScriptedDialogs dialogs;
    SettingsNesting settings;
    auto *dialog = new UpdatePasswordForm(settings.panel);
    dialog->show();
    enter(dialog, QStringLiteral("lineE_oldpwd"), oldTyped);
    enter(dialog, QStringLiteral("lineE_newpwd"), newTyped);
    QVERIFY(WidgetDriver::click(dialog, QStringLiteral("pb_OK")));
    if (message.isEmpty()) {
        QCOMPARE(office.count(StandIn::EditPassword.method), 1);
        const QJsonObject sent = office.requestsFor(StandIn::EditPassword.method).first().paramsObject();
        QCOMPARE(sent.value(QStringLiteral("UserPassword")).toString(), oldTyped.trimmed());
        QCOMPARE(sent.value(QStringLiteral("NewUserPassword")).toString(), newTyped.trimmed());
        return;
    }
    QCOMPARE(office.count(StandIn::EditPassword.method), 0);
    QCOMPARE(dialogs.banners, (QList<QPair<int, QString>>{{2, message}}));
    QTRY_VERIFY(dialog->findChild<QLineEdit *>(field)->hasFocus());
    // The texts stay for the cashier to mend.
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("lineE_newpwd"))->text(), newTyped);
}

void TestSettingsPages::passwordChange_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("alerted");
    QTest::newRow("accepted") << "{\"IsSuccess\":true,\"Message\":\"密码修改成功\"}" << true << true
                              << "密码更改成功" << false;
    QTest::newRow("wrong old password") << "{\"IsSuccess\":false,\"Message\":\"原密码错误\"}" << true << false
                                        << "原密码错误" << false;
    QTest::newRow("text true is not success") << "{\"IsSuccess\":\"true\",\"Message\":\"\"}" << true << false << ""
                                              << false;
    QTest::newRow("back office unreachable") << "" << false << false << "" << true;
}

void TestSettingsPages::passwordChange()
{
    QFETCH(QString, reply);
    QFETCH(bool, reachable);
    QFETCH(bool, changed);
    QFETCH(QString, banner);
    QFETCH(bool, alerted);
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    office.setReachable(reachable);
    installPasswordHandOver();
    office.onText(StandIn::EditPassword.method, reply);
    loginAs(QStringLiteral("store001:1001"));
    AppProperty::Password = PasswordHash::make(QStringLiteral("583027"));
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("insert into sys_local_data (login_name, login_data, pwd_hash) values (?, ?, ?)"),
              {QStringLiteral("store001:1001"), QStringLiteral("{}"), PasswordHash::make(QStringLiteral("583027"))});
    ScriptedDialogs dialogs;
    SettingsNesting settings;
    QPointer<UpdatePasswordForm> dialog = new UpdatePasswordForm(settings.panel);
    dialog->show();
    QVERIFY(WidgetDriver::typeInto(dialog, QStringLiteral("lineE_oldpwd"), QStringLiteral("583027")));
    QVERIFY(WidgetDriver::typeInto(dialog, QStringLiteral("lineE_newpwd"), QStringLiteral("new-pass1")));
    QVERIFY(WidgetDriver::click(dialog, QStringLiteral("pb_OK")));

    if (reachable) {
        QCOMPARE(office.count(StandIn::EditPassword.method), 1);
        const auto request = office.requestsFor(StandIn::EditPassword.method).first();
        QCOMPARE(request.service, QLatin1String(StandIn::Service));
        QCOMPARE(request.route, QLatin1String(StandIn::EditPassword.route));
        const QJsonObject sent = request.paramsObject();
        QCOMPARE(sent.value(QStringLiteral("UserId")).toString(), QStringLiteral("u-1001"));
        QCOMPARE(sent.value(QStringLiteral("UserPassword")).toString(), QStringLiteral("583027"));
        QCOMPARE(sent.value(QStringLiteral("NewUserPassword")).toString(), QStringLiteral("new-pass1"));
        const QJsonObject headers = sent.value(QStringLiteral("Headers")).toObject();
        QCOMPARE(headers.value(QStringLiteral("X-Auth-Token")).toString(), QStringLiteral("tok-1"));
        QCOMPARE(headers.value(QStringLiteral("content-type")).toString(), QStringLiteral("application/json"));
    }
    QCOMPARE(dialogs.alerts.size(), alerted ? 1 : 0);
    if (alerted)
        QCOMPARE(dialogs.alerts.first(), QStringLiteral("网络异常！无法执行密码修改操作，请确认联网状态稍后重试！"));
    QCOMPARE(dialogs.banners, (QList<QPair<int, QString>>{{changed ? 1 : 3, banner}}));

    const QString offlineHash = db.query(QStringLiteral("select pwd_hash from sys_local_data where login_name=?"),
                                         {QStringLiteral("store001:1001")})
                                    .first()
                                    .value(QStringLiteral("pwd_hash"));
    QCOMPARE(PasswordHash::matches(QStringLiteral("new-pass1"), AppProperty::Password), changed);
    QCOMPARE(PasswordHash::matches(QStringLiteral("583027"), AppProperty::Password), !changed);
    QCOMPARE(PasswordHash::matches(QStringLiteral("new-pass1"), offlineHash), changed);
    QCOMPARE(PasswordHash::matches(QStringLiteral("583027"), offlineHash), !changed);
    if (changed)
        QTRY_VERIFY(dialog.isNull());
    else
        QVERIFY(!dialog.isNull());
}

void TestSettingsPages::passwordDialogKeys()
{
    TestHome home;
    ScriptedDialogs dialogs;
    SettingsNesting settings;
    auto *page = new UserInfoForm(settings.area);
    page->show();
    QVERIFY(WidgetDriver::click(page, QStringLiteral("pb_updatepwd")));
    QPointer<UpdatePasswordForm> dialog = settings.panel->findChild<UpdatePasswordForm *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->size(), settings.panel->size());
    QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("content_area"))->pos(),
             QPoint((1024 - 1 - 440) / 2, (768 - 1 - 280) / 2));
    auto *oldField = dialog->findChild<QLineEdit *>(QStringLiteral("lineE_oldpwd"));
    QTRY_VERIFY(oldField->hasFocus());

    // Reveal buttons: visible text at first, dots after one click, text again after two.
    QCOMPARE(oldField->echoMode(), QLineEdit::Normal);
    QVERIFY(WidgetDriver::click(dialog, QStringLiteral("pb_hideoldpwd")));
    QCOMPARE(oldField->echoMode(), QLineEdit::Password);
    QVERIFY(dialog->oldPasswordHidden);
    QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("pb_hideoldpwd"))->styleSheet().contains(QStringLiteral("view.png")));
    QVERIFY(WidgetDriver::click(dialog, QStringLiteral("pb_hideoldpwd")));
    QCOMPARE(oldField->echoMode(), QLineEdit::Normal);
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("lineE_newpwd"))->echoMode(), QLineEdit::Normal);

    // Return in a field confirms (an empty old password is refused).
    QTest::keyClick(oldField, Qt::Key_Return);
    QCOMPARE(dialogs.banners.size(), 1);
    QCOMPARE(dialogs.banners.first().second, QStringLiteral("请填写原密码"));
    // Return while "取消" has the focus closes, and the focus goes back to the page's button.
    auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("pb_Cancel"));
    cancel->setFocus();
    QTRY_VERIFY(cancel->hasFocus());
    QTest::keyClick(cancel, Qt::Key_Return);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(dialogs.banners.size(), 1);
    QTRY_VERIFY(page->findChild<QPushButton *>(QStringLiteral("pb_updatepwd"))->hasFocus());

    // Escape closes too.
    QVERIFY(WidgetDriver::click(page, QStringLiteral("pb_updatepwd")));
    dialog = settings.panel->findChild<UpdatePasswordForm *>();
    QVERIFY(dialog);
    QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("lineE_newpwd")), Qt::Key_Escape);
    QTRY_VERIFY(dialog.isNull());
}

// A page made without the settings window around it must not crash on a missing ancestor.
void TestSettingsPages::pagesOutsideTheNesting()
{
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    ScriptedDialogs dialogs;
    dialogs.queueConfirmAnswer(0);
    AppProperty::UserPerm = QJsonArray{AppProperty::Sale};
    loginAs(QStringLiteral("store001:1001"));
    QWidget lone;
    lone.resize(800, 600);
    auto *page = new UserInfoForm(&lone);
    lone.show();
    QVERIFY(WidgetDriver::click(page, QStringLiteral("pbLoginOut")));
    // The shift screen loads its figures as it opens.
    office.onSuccess(wire::request::QueryTotalSaleDetail.method, QJsonObject{{QStringLiteral("CashAmt"), 0}});
    QVERIFY(WidgetDriver::click(page, QStringLiteral("pbjiaoban")));
    QVERIFY(WidgetDriver::click(page, QStringLiteral("pb_updatepwd")));
    QVERIFY(lone.findChild<UserShift *>());
    auto *dialog = lone.findChild<UpdatePasswordForm *>();
    QVERIFY(dialog);
    QVERIFY(WidgetDriver::click(dialog, QStringLiteral("pb_OK")));
    QCOMPARE(dialogs.banners.size(), 1);

    office.on(StandIn::GetVersion.method, {{QLatin1String(wire::SuccessKey), QStringLiteral("true")},
                                           {QLatin1String(wire::DataKey), QJsonObject{{QStringLiteral("AppState"), 0}}}});
    AboutUsForm about(nullptr);
    about.show();
    QVERIFY(WidgetDriver::click(&about, QStringLiteral("pbVersionUpdate")));
    QTRY_COMPARE(dialogs.banners.size(), 2);
    QCOMPARE(dialogs.banners.last(), qMakePair(1, QStringLiteral("当前已是最新版本")));
}

void TestSettingsPages::aboutPage_data()
{
    QTest::addColumn<QString>("reply");     // broker reply text; "" = unreachable
    QTest::addColumn<int>("confirmAnswer"); // -1 = no question expected
    QTest::addColumn<QString>("alert");
    QTest::addColumn<int>("bannerKind");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("dialogOpens");
    QTest::addColumn<bool>("quits");
    QTest::newRow("unreachable") << "" << -1 << "连接服务器出现问题,暂时无法获取版本信息,请稍候再试。" << 0 << "" << false << false;
    QTest::newRow("unreadable reply") << "oops" << -1 << "连接服务器出现问题,暂时无法获取版本信息,请稍候再试。" << 0 << ""
                                      << false << false;
    QTest::newRow("refused") << "{\"IsSuccess\":\"false\",\"Message\":\"x\"}" << -1 << "" << 2 << "版本更新异常"
                             << false << false;
    QTest::newRow("no newer version") << "{\"IsSuccess\":\"true\",\"Data\":{\"AppState\":1}}" << -1 << "" << 1
                                      << "当前已是最新版本" << false << false;
    QTest::newRow("AppState as text") << "{\"IsSuccess\":\"true\",\"Data\":{\"AppState\":\"2\"}}" << -1 << "" << 1
                                      << "当前已是最新版本" << false << false;
    QTest::newRow("optional, declined") << "{\"IsSuccess\":\"true\",\"Data\":{\"AppState\":2,\"AppDes\":\"有新版本\","
                                           "\"AppVers\":\"2.0\",\"AppUrl\":\"file:///nowhere/setup.run\"}}"
                                        << 0 << "" << 0 << "" << false << false;
    QTest::newRow("optional, accepted") << "{\"IsSuccess\":\"true\",\"Data\":{\"AppState\":2,\"AppDes\":\"有新版本\","
                                           "\"AppVers\":\"2.0\",\"AppUrl\":\"file:///nowhere/setup.run\"}}"
                                        << 1 << "" << 0 << "" << true << false;
    QTest::newRow("forced, declined") << "{\"IsSuccess\":\"true\",\"Data\":{\"AppState\":3,\"AppDes\":\"必须升级\","
                                         "\"AppVers\":\"2.0\",\"AppUrl\":\"file:///nowhere/setup.run\"}}"
                                      << 0 << "" << 0 << "" << false << true;
}

void TestSettingsPages::aboutPage()
{
    QFETCH(QString, reply);
    QFETCH(int, confirmAnswer);
    QFETCH(QString, alert);
    QFETCH(int, bannerKind);
    QFETCH(QString, banner);
    QFETCH(bool, dialogOpens);
    QFETCH(bool, quits);
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    office.setReachable(!reply.isEmpty());
    office.onText(StandIn::GetVersion.method, reply);
    ScriptedDialogs dialogs;
    if (confirmAnswer >= 0)
        dialogs.queueConfirmAnswer(confirmAnswer);
    SettingsNesting settings;
    auto *page = new AboutUsForm(settings.area);
    page->show();
    auto *button = page->findChild<QPushButton *>(QStringLiteral("pbVersionUpdate"));
    QCOMPARE(label(page, "lblversion"), QStringLiteral("V") + APPConstants::Version);

    // Clicked inside the application loop: a forced update's refusal quits it.
    QTimer::singleShot(0, [button] { button->click(); });
    QTimer::singleShot(0, [button] { QVERIFY(!button->isEnabled()); });
    QTimer limit;   // stopped below: a pending one would end a later loop
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    limit.start(600);
    // The dialog of an offer that cannot be downloaded closes again at once: watch for it.
    bool sawDialog = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] { sawDialog = sawDialog || page->findChild<CheckVersionForm *>(); });
    watch.start(0);
    const bool quit = QCoreApplication::exec() == 0;
    watch.stop();
    QCOMPARE(quit, quits);
    QVERIFY(button->isEnabled());
    QCOMPARE(dialogs.alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
    if (bannerKind)
        QCOMPARE(dialogs.banners, (QList<QPair<int, QString>>{{bannerKind, banner}}));
    else
        QVERIFY(dialogs.banners.isEmpty());
    QCOMPARE(dialogs.confirms.size(), confirmAnswer >= 0 ? 1 : 0);
    QCOMPARE(sawDialog, dialogOpens);
    if (!quits && !dialogOpens && dialogs.alerts.isEmpty())
        QTRY_VERIFY(settings.area->hasFocus());
}

void TestSettingsPages::aboutPageConsultant()
{
    TestHome home;
    SettingsNesting settings;
    {
        AboutUsForm page(settings.area);
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("widService"))->isHidden());
    }
    AppProperty::userLoginInfo->ConsultantName = QStringLiteral("李顾问");
    AppProperty::userLoginInfo->ConsultantTel = QStringLiteral("400-000-0000");
    AboutUsForm page(settings.area);
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("widService"))->isHidden());
    QCOMPARE(label(&page, "lblservicename"), QStringLiteral("李顾问"));
    QCOMPARE(label(&page, "lblservicetel"), QStringLiteral("400-000-0000"));
    QCOMPARE(label(&page, "lblTitle"), AppProperty::AppTitle);
}

void TestSettingsPages::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    TestHome home;
    home.createLoginDb();
    markMerchantLoggedIn();
    loginAs(QStringLiteral("store001:1001"));
    AppProperty::userLoginInfo->ConsultantName = QStringLiteral("李顾问");
    AppProperty::userLoginInfo->ConsultantTel = QStringLiteral("400-000-0000");
    SettingsNesting settings;
    settings.backdrop->setStyleSheet(QStringLiteral("#setWidget{background-color:rgba(0,0,0,0.6);}"));
    auto *page = new UserInfoForm(settings.area);
    page->setGeometry(0, 0, 812, 768);
    page->show();
    QTest::qWait(50);
    QVERIFY(settings.sale.grab().save(dir + QStringLiteral("/account_page.png")));
    auto *dialog = new UpdatePasswordForm(settings.panel);
    dialog->show();
    QTest::qWait(50);
    QVERIFY(settings.sale.grab().save(dir + QStringLiteral("/password_dialog.png")));
    delete dialog;
    delete page;
    auto *about = new AboutUsForm(settings.area);
    about->setGeometry(0, 0, 812, 768);
    about->show();
    QTest::qWait(50);
    QVERIFY(settings.sale.grab().save(dir + QStringLiteral("/about_page.png")));
}

QTEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
