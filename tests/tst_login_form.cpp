// The login window as the cashier meets it: modes and editions, input checks, the
// remembered account name, keys, dragging, the on-screen keyboard, closing, and the
// start-up housekeeping (pruning, version offer, usage upload).
#include "ActionURL.h"
#include "AppProperty.h"
#include "CheckVersionForm.h"
#include "GetVersionLogic.h"
#include "KeyBoard/KeyBoard.h"
#include "LoginForm.h"
#include "LoginCounter.h"
#include "LogCapture.h"
#include "ScriptedBackOffice.h"
#include "Seams.h"
#include "Settle.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTextCodec>
#include <QTimer>
#include <QUuid>
#include <QtTest>

namespace {

void markMerchant(const QString &dbPath, const QString &contactName)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("insert into sys_local_user(id,contactid,login_name,isroot,is_last_login) "
                              "values('u','c1','store001',1,1)"));
        q.prepare(QStringLiteral("insert into sys_local_data(login_name,login_data) values('store001',?)"));
        q.addBindValue(QStringLiteral("{\"ContactName\":\"%1\"}").arg(contactName));
        q.exec();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString tipOf(QWidget *form, const QString &field)
{
    auto *tip = form->findChild<QLabel *>(field + QStringLiteral("_tip"));
    return tip && !tip->isHidden() ? tip->text() : QString();
}

// Runs call inside the application's event loop and tells whether it ended the program
// (QCoreApplication::quit). The application loop is used, not a local one: after a quit a
// local loop would not run at all.
// Whether the call ends the program's loop within waitMs. A quit ends the wait at once, so a
// case that should quit is given time enough for a loaded machine; one that should not waits
// the short while its answer takes.
bool quitsTheProgram(const std::function<void()> &call, int waitMs = 300)
{
    QTimer::singleShot(0, call);
    // A timer of its own: one left pending after a quit would end the next loop early.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    limit.start(waitMs);
    return QCoreApplication::exec() == 0;
}

} // namespace

class TestLoginForm : public QObject
{
    Q_OBJECT
private slots:
    void accountMode();
    void employeeMode();
    void editionSheets_data();
    void editionSheets();
    void syncFailureMessage();
    void inputChecks_data();
    void inputChecks();
    void typingUserNameEmptiesPassword();
    void rememberedNameInLocaleCodePage();
    void returnKey_data();
    void returnKey();
    void dragOnlyFromTitleBar_data();
    void dragOnlyFromTitleBar();
    void keyboardFromFields();
    void closeAsksFirst();
    void storeLogo();
    void pruning();
    void versionOffer_data();
    void versionOffer();
    void uploadDeletesConfirmedRows_data();
    void uploadDeletesConfirmedRows();
};

void TestLoginForm::accountMode()
{
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    QFile f(home.filePath(QStringLiteral("rememberlastname.ruv")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("store001\n");
    f.close();

    LoginForm form(0, nullptr);
    auto *user = form.findChild<QLineEdit *>(QStringLiteral("userName"));
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(form), 1);
    QCOMPARE(user->text(), QStringLiteral("store001"));
    QCOMPARE(user->placeholderText(), QStringLiteral("填写帐号"));
    QCOMPARE(user->maxLength(), 100);
    QCOMPARE(form.focusWidget(), form.findChild<QWidget *>(QStringLiteral("password")));
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("pbFirstLogin"))->isHidden());
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("btnLoginOut"))->isHidden());
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("lblcontactname"))->isHidden());
    QVERIFY(!form.findChild<QWidget *>(QStringLiteral("resetPwd"))->isHidden());
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("showKeyBoard"))->isHidden());
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lbllogintitle"))->text(), QStringLiteral("帐号登录"));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form.size(), QSize(1024, 768));
    QCOMPARE(form.windowTitle(), AppProperty::AppTitle);
}

void TestLoginForm::employeeMode()
{
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    markMerchant(loginDb, QStringLiteral("一号店"));

    LoginForm form(0, nullptr);
    auto *user = form.findChild<QLineEdit *>(QStringLiteral("userName"));
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(form), 2);
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lbllogintitle"))->text(), QStringLiteral("员工登录"));
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lblcontactname"))->text(), QStringLiteral("一号店"));
    QCOMPARE(user->placeholderText(), QStringLiteral("填写工号"));
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("resetPwd"))->isHidden());
    QVERIFY(!form.findChild<QWidget *>(QStringLiteral("pbFirstLogin"))->isHidden());
    QVERIFY(!form.findChild<QWidget *>(QStringLiteral("btnLoginOut"))->isHidden());
    QCOMPARE(form.focusWidget(), static_cast<QWidget *>(user));
    QVERIFY(WidgetDriver::typeInto(&form, QStringLiteral("userName"), QStringLiteral("100123")));
    QCOMPARE(user->text(), QStringLiteral("1001"));
    user->clear();
    QVERIFY(!form.checkInput());
    QCOMPARE(tipOf(&form, QStringLiteral("userName")), QStringLiteral("员工工号不允许为空"));
}

void TestLoginForm::editionSheets_data()
{
    QTest::addColumn<QString>("isManyStores");
    QTest::addColumn<QString>("buttonColour");
    QTest::addColumn<QString>("header");
    QTest::newRow("single store") << "0" << "#54ACF0" << "background-color: #337cc9;";
    QTest::newRow("chain store") << "1" << "#23c499" << "#topwidget{background:#3e4852}";
}

void TestLoginForm::editionSheets()
{
    QFETCH(QString, isManyStores);
    QFETCH(QString, buttonColour);
    QFETCH(QString, header);
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    AppProperty::IsManyStores = isManyStores;
    LoginForm form(0, nullptr);
    QVERIFY(form.styleSheet().contains(buttonColour));
    QCOMPARE(form.findChild<QWidget *>(QStringLiteral("topwidget"))->styleSheet(), header);
    QVERIFY(dialogs.alerts.isEmpty());
}

void TestLoginForm::syncFailureMessage()
{
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    {
        LoginForm plain(0, nullptr);
        // The start's own steps have run once the version check, due with them, answered.
        QSignalSpy versionAnswered(plain.findChild<GetVersionLogic *>(), &GetVersionLogic::checkVersionResult);
        QTRY_COMPARE(versionAnswered.count(), 1);
        QVERIFY(dialogs.alerts.isEmpty());
    }
    LoginForm failed(1, nullptr);
    QVERIFY(dialogs.alerts.isEmpty());
    QTRY_COMPARE(dialogs.alerts, QStringList{QStringLiteral("网络异常，数据同步失败，请于联网状态下重新登录同步数据。")});
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(failed), 1);
}

void TestLoginForm::inputChecks_data()
{
    QTest::addColumn<bool>("employee");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("field");   // where the tip shows; empty = accepted
    QTest::addColumn<QString>("tip");

    QTest::newRow("account ok") << false << "store001" << "888888" << "" << "";
    QTest::newRow("account empty") << false << "   " << "888888" << "userName" << "帐号不允许为空";
    QTest::newRow("account half colon") << false << "store:1" << "888888" << "userName" << "帐号格式不正确";
    QTest::newRow("account full colon") << false << "store：1" << "888888" << "userName" << "帐号格式不正确";
    QTest::newRow("password empty") << false << "store001" << "  " << "password" << "密码不允许为空！";
    QTest::newRow("password 5") << false << "store001" << "12345" << "password" << "密码必须为6-20位字符！";
    QTest::newRow("password 6") << false << "store001" << "123456" << "" << "";
    QTest::newRow("password 20") << false << "store001" << QString(20, 'a') << "" << "";
    QTest::newRow("password 21") << false << "store001" << QString(21, 'a') << "password" << "密码必须为6-20位字符！";
    QTest::newRow("password blanks around") << false << "store001" << " 12345 " << "password" << "密码必须为6-20位字符！";
    QTest::newRow("employee ok") << true << "1001" << "583027" << "" << "";
    QTest::newRow("employee empty") << true << "" << "583027" << "userName" << "员工工号不允许为空";
    QTest::newRow("employee colon") << true << "10:1" << "583027" << "userName" << "员工工号格式不正确";
}

void TestLoginForm::inputChecks()
{
    QFETCH(bool, employee);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, field);
    QFETCH(QString, tip);
    LoginCounter counter;
    auto &[home, dialogs, office, db] = counter;
    if (employee)
        markMerchant(db, QStringLiteral("一号店"));
    LoginForm form(0, nullptr);
    form.findChild<QLineEdit *>(QStringLiteral("userName"))->setText(user);
    form.findChild<QLineEdit *>(QStringLiteral("password"))->setText(password);

    QCOMPARE(form.checkInput(), field.isEmpty());
    if (field.isEmpty()) {
        QVERIFY(tipOf(&form, QStringLiteral("userName")).isEmpty());
        QVERIFY(tipOf(&form, QStringLiteral("password")).isEmpty());
        return;
    }
    QCOMPARE(tipOf(&form, field), tip);
    QVERIFY(form.findChild<QLineEdit *>(field)->styleSheet().contains(QStringLiteral("border-bottom:1px solid #F00")));
    // A refused input sends nothing.
    QVERIFY(QMetaObject::invokeMethod(&form, "login"));
    QVERIFY(settleRequests());
    QCOMPARE(office.count(StandIn::Login.method), 0);
    QVERIFY(!TestSeam<LoginForm>::isLoginBusy(form));
}

void TestLoginForm::typingUserNameEmptiesPassword()
{
    LoginCounter counter;
    [[maybe_unused]] auto &[home, dialogs, office, loginDb] = counter;
    LoginForm form(0, nullptr);
    auto *user = form.findChild<QLineEdit *>(QStringLiteral("userName"));
    auto *password = form.findChild<QLineEdit *>(QStringLiteral("password"));
    password->setText(QStringLiteral("secret1"));
    user->setText(QStringLiteral("s"));
    QVERIFY(password->text().isEmpty());
    // Deleting the whole name empties the password as well, and keeps the error style.
    form.checkInput();
    password->setText(QStringLiteral("secret1"));
    user->clear();
    QVERIFY(password->text().isEmpty());
    QVERIFY(!form.checkInput());
    QVERIFY(user->styleSheet().contains(QStringLiteral("#F00")));
    user->setText(QStringLiteral("a"));
    QVERIFY(!user->styleSheet().contains(QStringLiteral("#F00")));
}

void TestLoginForm::rememberedNameInLocaleCodePage()
{
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    QTextCodec *before = QTextCodec::codecForLocale();
    QTextCodec *gbk = QTextCodec::codecForName("cp936");
    QVERIFY(gbk);
    QTextCodec::setCodecForLocale(gbk);
    const QString name = QStringLiteral("测试商户001");
    {
        LoginForm form(0, nullptr);
        LogCapture log;
        QVERIFY(form.readBossNameFromFile().isEmpty());
        // The log names the file that was looked for.
        QVERIFY(log.contains(QStringLiteral("can not find file! \"%1\"")
                                 .arg(home.filePath(QStringLiteral("rememberlastname.ruv")))));
        form.writeBossNameToFile(name);
        form.writeBossNameToFile(QStringLiteral("  ") + name + QStringLiteral("  "));
    }
    QFile file(home.filePath(QStringLiteral("rememberlastname.ruv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("  ") + gbk->fromUnicode(name) + QByteArray("  \n"));
    file.close();
    LoginForm again(0, nullptr);
    QCOMPARE(again.readBossNameFromFile(), name);
    QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("userName"))->text(), name);
    QTextCodec::setCodecForLocale(before);
}

void TestLoginForm::returnKey_data()
{
    QTest::addColumn<bool>("employee");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("urls");
    QTest::addColumn<int>("requests");
    QTest::newRow("logout button") << true << "btnLoginOut" << "您确认要注销当前账户吗?" << 0 << 0;
    QTest::newRow("password field") << true << "password" << "" << 0 << 1;
    QTest::newRow("forgot password") << false << "resetPwd" << "" << 1 << 0;
}

void TestLoginForm::returnKey()
{
    QFETCH(bool, employee);
    QFETCH(QString, focus);
    QFETCH(QString, confirm);
    QFETCH(int, urls);
    QFETCH(int, requests);
    TestHome home;
    ScriptedDialogs dialogs;
    dialogs.queueConfirmAnswer(0);
    ScriptedBackOffice office;
    office.install();
    office.onFailure(StandIn::Login.method, QStringLiteral("密码错误"));
    const QString db = home.createLoginDb();
    if (employee)
        markMerchant(db, QStringLiteral("一号店"));
    LoginForm form(0, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    form.findChild<QLineEdit *>(QStringLiteral("userName"))->setText(QStringLiteral("1001"));
    form.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("583027"));
    QWidget *target = form.findChild<QWidget *>(focus);
    target->setFocusPolicy(Qt::StrongFocus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(settleRequests());
    QCOMPARE(dialogs.confirms, confirm.isEmpty() ? QStringList() : QStringList{confirm});
    QCOMPARE(dialogs.openedUrls.size(), urls);
    if (urls)
        QCOMPARE(dialogs.openedUrls.first(),
                 QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/userbehavior/forgotPassword.htm")));
    QCOMPARE(office.count(StandIn::Login.method), requests);
    QCOMPARE(home.restarts(), 0);
}

void TestLoginForm::dragOnlyFromTitleBar_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("moves");
    QTest::newRow("y 99") << 99 << true;
    QTest::newRow("y 100") << 100 << false;
}

void TestLoginForm::dragOnlyFromTitleBar()
{
    QFETCH(int, y);
    QFETCH(bool, moves);
    LoginCounter counter;
    [[maybe_unused]] auto &[home, dialogs, office, loginDb] = counter;
    LoginForm form(0, nullptr);
    form.move(10, 20);
    const QPoint start = form.pos();
    const QPoint local(500, y);
    QMouseEvent press(QEvent::MouseButtonPress, local, start + local, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
    QMouseEvent move(QEvent::MouseMove, local + QPoint(30, 40), start + local + QPoint(30, 40), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local, start + local + QPoint(30, 40), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &release);
    QCOMPARE(form.pos(), moves ? start + QPoint(30, 40) : start);
}

void TestLoginForm::keyboardFromFields()
{
    LoginCounter counter;
    [[maybe_unused]] auto &[home, dialogs, office, loginDb] = counter;
    LoginForm form(0, nullptr);
    auto *keyboard = new KeyBoard();
    AppProperty::KeyBoard = keyboard;
    keyboard->setParent(&form);
    keyboard->resize(1024, 315);
    keyboard->move(3, 450);
    keyboard->hide();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget *button = form.findChild<QWidget *>(QStringLiteral("showKeyBoard"));
    QVERIFY(keyboard->isHidden());

    QTest::mouseClick(form.findChild<QWidget *>(QStringLiteral("password")), Qt::LeftButton);
    QVERIFY(keyboard->isVisible());
    QVERIFY(button->isHidden());

    // The keyboard's own hide key brings the button back.
    QSignalSpy packed(keyboard, SIGNAL(packUpKeyBoard()));
    QTest::mouseClick(keyboard->findChild<QWidget *>(QStringLiteral("pushButton_hide")), Qt::LeftButton);
    QCOMPARE(packed.count(), 1);
    QVERIFY(keyboard->isHidden());
    QVERIFY(!button->isHidden());
    QVERIFY(WidgetDriver::click(&form, QStringLiteral("showKeyBoard")));
    QVERIFY(keyboard->isVisible());
    QVERIFY(button->isHidden());
    keyboard->setParent(nullptr);
    delete keyboard;
    AppProperty::KeyBoard = nullptr;
}

void TestLoginForm::closeAsksFirst()
{
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    LoginForm form(0, nullptr);
    auto *close = form.findChild<QPushButton *>(QStringLiteral("closebtn"));
    dialogs.queueConfirmAnswer(0);
    QVERIFY(!quitsTheProgram([close] { close->click(); }));
    QCOMPARE(dialogs.confirms, QStringList{QStringLiteral("确定要退出系统吗？")});
    dialogs.queueConfirmAnswer(1);
    QVERIFY(quitsTheProgram([close] { close->click(); }, 20000));
}

void TestLoginForm::storeLogo()
{
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    markMerchant(loginDb, QStringLiteral("一号店"));
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(home.filePath(QStringLiteral("assets/c1_logo.png")), "PNG"));

    // What the cashier sees: the colour in the middle of the logo as drawn.
    auto drawn = [](QLabel *icon) {
        return icon->grab().toImage().pixelColor(icon->width() / 2, icon->height() / 2);
    };
    auto isColour = [](const QColor &c, const QColor &want) {
        return qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40
               && qAbs(c.blue() - want.blue()) < 40;
    };

    // Employee mode shows the store's converted logo at once.
    LoginForm form(0, nullptr);
    form.show();
    auto *icon = form.findChild<QLabel *>(QStringLiteral("lblicon"));
    QVERIFY(icon->isVisible());
    QVERIFY2(isColour(drawn(icon), Qt::red), qPrintable(drawn(icon).name()));

    // A finished download (saved without suffix) becomes a PNG and replaces the logo.
    QImage blue(24, 24, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString download = home.filePath(QStringLiteral("assets/c2_logo"));
    QVERIFY(blue.save(download, "JPG"));
    QVERIFY(QMetaObject::invokeMethod(&form, "resetHeadImage", Q_ARG(QString, download)));
    QVERIFY(!QFile::exists(download));
    QVERIFY(QImage(download + QStringLiteral(".png")).size() == QSize(24, 24));
    QVERIFY2(isColour(drawn(icon), Qt::blue), qPrintable(drawn(icon).name()));

    // A download that is no picture keeps its file and shows the default logo.
    const QString broken = home.filePath(QStringLiteral("assets/c3_logo"));
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    QVERIFY(QMetaObject::invokeMethod(&form, "resetHeadImage", Q_ARG(QString, broken)));
    QVERIFY(QFile::exists(broken));
    QVERIFY(icon->styleSheet().contains(home.filePath(QStringLiteral("assets/default_logo.png"))));
}

void TestLoginForm::pruning()
{
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    QDir homeDir(home.path());
    homeDir.mkpath(QStringLiteral("logs"));
    homeDir.mkpath(QStringLiteral("temp"));
    auto touch = [&](const QString &relative) {
        QFile f(home.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    for (int day = 1; day <= 10; ++day)
        touch(QStringLiteral("logs/2026-01-%1.log").arg(day, 2, 10, QLatin1Char('0')));
    touch(QStringLiteral("logs/2025-12-01_ERROR.log"));
    touch(QStringLiteral("logs/2026-01-09_ERROR.log"));
    for (int i = 1; i <= 5; ++i)
        touch(QStringLiteral("temp/barcode_%1.bmp").arg(i));
    touch(QStringLiteral("temp/barcode_9.png"));
    touch(QStringLiteral("temp/zz_other.bmp"));
    touch(QStringLiteral("temp/a.txt"));

    LoginForm form(0, nullptr);

    QStringList expectedLogs;
    for (int day = 4; day <= 10; ++day)
        expectedLogs << QStringLiteral("2026-01-%1.log").arg(day, 2, 10, QLatin1Char('0'));
    expectedLogs << QStringLiteral("2025-12-01_ERROR.log") << QStringLiteral("2026-01-09_ERROR.log");
    QStringList logs = QDir(home.filePath(QStringLiteral("logs"))).entryList(QDir::Files);
    // The log handler may have started today's file meanwhile; only the prepared ones count.
    logs = logs.filter(QRegularExpression(QStringLiteral("^202(5-12|6-01)-")));
    expectedLogs.sort();
    logs.sort();
    QCOMPARE(logs, expectedLogs);

    QStringList temps = QDir(home.filePath(QStringLiteral("temp"))).entryList(QDir::Files);
    temps.sort();
    QCOMPARE(temps, (QStringList{"a.txt", "barcode_3.bmp", "barcode_4.bmp", "barcode_5.bmp", "barcode_9.png",
                                 "zz_other.bmp"}));
}

void TestLoginForm::versionOffer_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("dialog");    // 0 none, 1 optional update, 2 forced update
    QTest::addColumn<bool>("quits");

    // The installer address leads nowhere: an accepted offer's download fails at once,
    // which ends a forced update and leaves an optional one behind without a word.
    auto offer = [](const QJsonValue &state) {
        return QJsonObject{{wire::SuccessKey, true},
                           {wire::DataKey, QJsonObject{{"AppState", state}, {"AppDes", "发现新版本，是否更新？"},
                                                {"AppVers", "2.0.0"}, {"AppUrl", "file:///nowhere/setup.run"}}}};
    };
    QTest::newRow("forced, declined") << offer(3) << 0 << true << 0 << true;
    QTest::newRow("forced, accepted") << offer(3) << 1 << true << 2 << true;
    QTest::newRow("optional, accepted") << offer(2) << 1 << true << 1 << false;
    QTest::newRow("optional, declined") << offer(2) << 0 << true << 0 << false;
    QTest::newRow("no update") << offer(1) << 0 << false << 0 << false;
    QTest::newRow("state as text") << offer(QStringLiteral("3")) << 0 << false << 0 << false;
    QJsonObject textSuccess = offer(3);
    textSuccess[wire::SuccessKey] = QStringLiteral("true");
    QTest::newRow("success as text") << textSuccess << 0 << false << 0 << false;
    QJsonObject failed = offer(3);
    failed[wire::SuccessKey] = false;
    QTest::newRow("failed") << failed << 0 << false << 0 << false;
}

void TestLoginForm::versionOffer()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, dialog);
    QFETCH(bool, quits);
    LoginCounter counter;
    auto &[home, dialogs, office, loginDb] = counter;
    LoginForm form(0, nullptr);
    // Shown, as in the program: closing the update dialog is then not closing the last window.
    form.show();
    // The window's own version check answers first.
    QSignalSpy versionAnswered(form.findChild<GetVersionLogic *>(), &GetVersionLogic::checkVersionResult);
    QTRY_COMPARE(versionAnswered.count(), 1);
    dialogs.clear();
    dialogs.queueConfirmAnswer(answer);
    int seen = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (auto *update = form.findChild<CheckVersionForm *>())
            seen = update->forced ? 2 : 1;
    });
    watch.start(0);
    const bool quit = quitsTheProgram(
        [&form, reply] { QMetaObject::invokeMethod(&form, "checkVersionResult1", Q_ARG(QJsonObject, reply)); },
        quits ? 20000 : 300);
    watch.stop();
    QCOMPARE(quit, quits);
    QCOMPARE(dialogs.confirms, asked ? QStringList{QStringLiteral("发现新版本，是否更新？")} : QStringList());
    QCOMPARE(seen, dialog);
}

void TestLoginForm::uploadDeletesConfirmedRows_data()
{
    QTest::addColumn<QJsonValue>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("left");

    const QStringList all{"id1", "id2", "id3"};
    QTest::newRow("two confirmed") << QJsonValue(true) << "'id1','id3'" << QStringList{"id2"};
    QTest::newRow("not successful") << QJsonValue(false) << "'id1','id3'" << all;
    QTest::newRow("success as text") << QJsonValue(QStringLiteral("true")) << "'id1'" << all;
    QTest::newRow("empty list") << QJsonValue(true) << "" << all;
    QTest::newRow("not an id list") << QJsonValue(true) << "id1) or (1=1" << all;
    QTest::newRow("quote trick") << QJsonValue(true) << "'x') or ('1'='1'" << all;
}

void TestLoginForm::uploadDeletesConfirmedRows()
{
    QFETCH(QJsonValue, success);
    QFETCH(QString, message);
    QFETCH(QStringList, left);
    LoginCounter counter;
    auto &[home, dialogs, office, path] = counter;
    LoginForm form(0, nullptr);
    // The start's own usage upload has come and gone.
    QVERIFY(settleRequests());
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.exec(QStringLiteral("delete from DataStatisticsLog"));
        for (const char *id : {"id1", "id2", "id3"})
            QVERIFY(q.exec(QStringLiteral("insert into DataStatisticsLog(ID,BehaviorType) values('%1',1)").arg(QLatin1String(id))));

        QJsonObject reply{{wire::MessageKey, message}};
        reply.insert(wire::SuccessKey, success);
        QVERIFY(QMetaObject::invokeMethod(&form, "slot_uploadDataStatisLog", Q_ARG(QJsonObject, reply)));

        QStringList ids;
        QVERIFY(q.exec(QStringLiteral("select ID from DataStatisticsLog order by ID")));
        while (q.next())
            ids << q.value(0).toString();
        QCOMPARE(ids, left);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QTEST_MAIN(TestLoginForm)
#include "tst_login_form.moc"
