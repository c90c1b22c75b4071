// The settings window over a selling window: its tabs and their ring, the keyboard it lends,
// its bottom button; the clearing of the local data on a home of its own; the second-screen
// page and its stored 'adpath' row.
#include "APPConstants.h"
#include "ActionURL.h"
#include "AppProperty.h"
#include "AppStartup.h"
#include "LoadingForm.h"
#include "LogicDataDBHelper.h"
#include "AuxiliaryScreen/CounterScreens.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "Seams.h"
#include "Setting/AboutUsForm.h"
#include "Setting/ClearDataForm.h"
#include "Setting/KeySettingForm.h"
#include "Setting/PrintSettingForm.h"
#include "Setting/SetUpForm.h"
#include "Setting/UserInfoForm.h"
#include "Setting/auxiliaryscreen.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

template <>
struct TestSeam<SetUpForm>
{
    static QString busyText(SetUpForm *f) { return f->busyBox ? f->busyBox->text() : QString(); }
    static void poll(SetUpForm *f) { f->slot_dataSynchronousOver(); }
};

template <>
struct TestSeam<auxiliaryscreen>
{
    // Answers the folder and file dialogs; an empty function puts the real ones back.
    static void answer(std::function<QString()> a) { auxiliaryscreen::dialogAnswer() = std::move(a); }
    static void checkScreen(auxiliaryscreen *p) { p->slot_checkScreen(); }
    static bool previewRuns(auxiliaryscreen *p) { return !p->preview.isNull(); }
};

namespace {

// A selling window with its scan field, made AppProperty::MainWin.
struct Counter
{
    QWidget sale;
    QLineEdit *scan;
    Counter()
    {
        sale.resize(1024, 768);
        scan = new QLineEdit(&sale);
        scan->setObjectName(QStringLiteral("scanBarcode"));
        AppProperty::MainWin = &sale;
        sale.show();
        sale.activateWindow();
        // Offscreen windows may never become active; the keys are checked where they matter.
        if (!QTest::qWaitForWindowActive(&sale))
            qWarning("the stand-in selling window did not become active");
    }
    ~Counter() { AppProperty::MainWin = nullptr; }
};

void loginAs(const QString &sobId = QStringLiteral("sob-1"))
{
    UserLoginInfo *login = AppProperty::userLoginInfo;
    login->ContactId = QStringLiteral("c-1");
    login->ContactName = QStringLiteral("一号店");
    login->UserLoginName = QStringLiteral("store001:1001");
    login->SOBId = sobId;
    login->SOBState = QStringLiteral("1");
}

QString pageClass(SetUpForm *form)
{
    const QList<QWidget *> pages = form->findChild<QWidget *>(QStringLiteral("wid_main"))
                                       ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QStringList names;
    for (QWidget *p : pages)
        names << QString::fromLatin1(p->metaObject()->className());
    return names.join(QLatin1Char(','));
}

QString shotsDir()
{
    const QString dir = qEnvironmentVariableIsSet("SHOTS_DIR") ? qEnvironmentVariable("SHOTS_DIR") : QDir::currentPath();
    QDir().mkpath(dir);
    return dir;
}

QString adRow()
{
    SysDataDBHelper db;
    const auto rows = db.query(QStringLiteral("select value,content from z_ProductState where id='c-1' and name='adpath'"));
    return rows.isEmpty() ? QString()
                          : rows.first().value(QStringLiteral("value")) + QLatin1Char(' ') + rows.first().value(QStringLiteral("content"));
}

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startTab_data();
    void startTab();
    void tabRing_data();
    void tabRing();
    void onePageAtATime();
    void keyboardByTab();
    void bottomButtonAndClose();
    void previewRequest();
    void clearing_data();
    void clearing();
    void clearingWaitsForTheSynchronisation();
    void screenPageChoices_data();
    void screenPageChoices();
    void screenPageState();
    void screenshots_data();
    void screenshots();

private:
    TestHome *home = nullptr;
    ScriptedBackOffice *office = nullptr;
};

void TestSettingsWindow::init()
{
    AppProperty::resetToDefaults();
    AppProperty::userLoginInfo->clear();
    home = new TestHome;
    home->createLoginDb();
    office = new ScriptedBackOffice;
    office->install();
    loginAs();
}

void TestSettingsWindow::cleanup()
{
    TestSeam<auxiliaryscreen>::answer({});
    TestSeam<CounterScreens>::reset();
    delete AppProperty::KeyBoard;
    AppProperty::KeyBoard = nullptr;
    delete office;
    office = nullptr;
    delete home;
    home = nullptr;
}

void TestSettingsWindow::startTab_data()
{
    QTest::addColumn<int>("startTab");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("focused");
    QTest::newRow("0") << 0 << 1 << "KeySettingForm" << "pbkeysetting";
    QTest::newRow("1") << 1 << 1 << "KeySettingForm" << "pbkeysetting";
    QTest::newRow("2") << 2 << 1 << "KeySettingForm" << "pbkeysetting";
    QTest::newRow("3 account") << 3 << 4 << "UserInfoForm" << "pbAccountMan";
    QTest::newRow("7") << 7 << 1 << "KeySettingForm" << "pbkeysetting";
}

void TestSettingsWindow::startTab()
{
    QFETCH(int, startTab);
    QFETCH(int, tab);
    QFETCH(QString, page);
    QFETCH(QString, focused);
    Counter counter;
    auto *form = new SetUpForm(startTab, &counter.sale);
    form->show();
    QCOMPARE(form->shownTab(), tab);
    QCOMPARE(pageClass(form), page);
    QCOMPARE(form->size(), QSize(1024, 768));
    QCOMPARE(form->findChild<QWidget *>(QStringLiteral("UI"))->pos(), QPoint(174, 134));
    QCOMPARE(form->findChild<QWidget *>(QStringLiteral("wid_main"))->size(), QSize(675, 350));
    QCOMPARE(form->findChild<QWidget *>(QStringLiteral("wid_main"))->findChild<QWidget *>(page)->size(), QSize(675, 350));
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // Until the first change of tab the chosen tab wears the file's look under its underline.
    QVERIFY(form->findChild<QPushButton *>(focused)->styleSheet().contains(QLatin1String("#pbkeysetting")));
    delete form;
}

void TestSettingsWindow::tabRing_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QList<int>>("down");
    QTest::addColumn<QList<int>>("up");
    QTest::newRow("single store") << "0" << QList<int>{2, 3, 4, 5, 6, 1} << QList<int>{6, 5, 4, 3, 2, 1};
    QTest::newRow("chain store") << "1" << QList<int>{2, 4, 5, 6, 1} << QList<int>{6, 5, 4, 2, 1};
}

void TestSettingsWindow::tabRing()
{
    QFETCH(QString, edition);
    QFETCH(QList<int>, down);
    QFETCH(QList<int>, up);
    AppProperty::IsManyStores = edition;
    Counter counter;
    auto *form = new SetUpForm(1, &counter.sale);
    form->show();
    QCOMPARE(form->findChild<QWidget *>(QStringLiteral("ScreenBG"))->isVisible(), edition == QLatin1String("0"));
    QCOMPARE(form->findChild<QWidget *>(QStringLiteral("AboutBG"))->x(), edition == QLatin1String("0") ? 420 : 340);
    // From a focused tab button: the filter steps once and the window does not step again.
    for (int tab : down) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(form->shownTab(), tab);
    }
    for (int tab : up) {
        QTest::keyClick(form, Qt::Key_Up);
        QCOMPARE(form->shownTab(), tab);
    }
    delete form;
}

void TestSettingsWindow::onePageAtATime()
{
    Counter counter;
    auto *form = new SetUpForm(1, &counter.sale);
    form->show();
    QPointer<QWidget> first = form->findChild<KeySettingForm *>();
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbkeysetting")), Qt::LeftButton);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(pageClass(form), QStringLiteral("KeySettingForm"));
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbClearData")), Qt::LeftButton);
    QTRY_COMPARE(pageClass(form), QStringLiteral("ClearDataForm"));
    delete form;
}

void TestSettingsWindow::keyboardByTab()
{
    Counter counter;
    createKeyBoard();
    QWidget *keyboard = AppProperty::KeyBoard;
    auto *form = new SetUpForm(1, &counter.sale);
    form->show();
    auto *button = form->findChild<QPushButton *>(QStringLiteral("showKeyBoard"));
    QVERIFY(button->isHidden());
    QCOMPARE(button->pos(), QPoint(50, 668));

    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbPrinterSetting")), Qt::LeftButton);
    QVERIFY(button->isVisible());
    QSignalSpy shown(form, &SetUpForm::keyBoardIsShow);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(keyboard->parentWidget(), &counter.sale);
    QVERIFY(keyboard->isVisible());
    QVERIFY(button->isHidden());

    // The clearing tab leaves the keyboard as it is; any other tab puts it away.
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbClearData")), Qt::LeftButton);
    QVERIFY(keyboard->isVisible());
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbAboutUs")), Qt::LeftButton);
    QVERIFY(!keyboard->isVisible());
    QVERIFY(button->isHidden());

    // Lent again and the window closed: the keyboard does not stay over the selling window.
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbPrinterSetting")), Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(keyboard->parentWidget(), &counter.sale);
    QTest::keyClick(form, Qt::Key_Escape);
    QCOMPARE(keyboard->parentWidget(), nullptr);
    QVERIFY(!keyboard->isVisible());
}

void TestSettingsWindow::bottomButtonAndClose()
{
    ScriptedDialogs dialogs;
    Counter counter;
    QPointer<SetUpForm> form = new SetUpForm(1, &counter.sale);
    form->show();
    auto *bottom = form->findChild<QPushButton *>(QStringLiteral("pushButton"));
    QCOMPARE(bottom->text(), QStringLiteral("网页端后台"));
    QTest::mouseClick(bottom, Qt::LeftButton);
    QCOMPARE(dialogs.openedUrls, QList<QUrl>{QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/Login/Init.htm"))});
    QTRY_VERIFY(counter.sale.isMinimized());
    QVERIFY(!form.isNull());
    counter.sale.showNormal();

    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbClearData")), Qt::LeftButton);
    QCOMPARE(bottom->text(), QStringLiteral("清空"));
    QVERIFY(bottom->styleSheet().contains(QLatin1String("#FF0000")));
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbAccountMan")), Qt::LeftButton);
    QVERIFY(bottom->styleSheet().contains(QLatin1String("#2d9aed")));

    QSignalSpy closed(form.data(), &SetUpForm::signal_close);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("btnback")), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(QApplication::focusWidget(), counter.scan);
    QTRY_VERIFY(form.isNull());
}

void TestSettingsWindow::previewRequest()
{
    Counter counter;
    auto *form = new SetUpForm(1, &counter.sale);
    form->show();
    QSignalSpy relayed(form, &SetUpForm::signal_adchange2sale);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbScreen")), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("B_preview")), Qt::LeftButton);
    QCOMPARE(relayed.count(), 1);
    QCOMPARE(relayed.at(0).at(0).toInt(), 14);
    QCOMPARE(relayed.at(0).at(1).toJsonObject(), QJsonObject());
    delete form;
}

void TestSettingsWindow::clearing_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("sobId");
    QTest::addColumn<bool>("databaseThere");
    QTest::addColumn<QString>("tagValue");    // "" no row
    QTest::addColumn<bool>("cleared");        // confirmed, timers stopped, restarted
    QTest::addColumn<bool>("marked");         // the file recorded and backed up
    QTest::addColumn<QString>("tagAfter");
    QTest::newRow("demo account") << true << 1 << "sob-1" << true << "" << false << false << "";
    QTest::newRow("back") << false << 2 << "sob-1" << true << "" << false << false << "";
    QTest::newRow("no tag row") << false << 1 << "sob-1" << true << "" << true << true << "1 db";
    QTest::newRow("tag row 0") << false << 1 << "sob-1" << true << "0" << true << true << "1 db";
    QTest::newRow("tag row 1 kept") << false << 1 << "sob-1" << true << "1" << true << true << "1 older";
    QTest::newRow("account set outside assets") << false << 1 << "../x" << false << "" << true << false << "";
    QTest::newRow("copy failed") << false << 1 << "sob-1" << false << "" << true << false << "";
}

void TestSettingsWindow::clearing()
{
    QFETCH(bool, demo);
    QFETCH(int, answer);
    QFETCH(QString, sobId);
    QFETCH(bool, databaseThere);
    QFETCH(QString, tagValue);
    QFETCH(bool, cleared);
    QFETCH(bool, marked);
    QFETCH(QString, tagAfter);

    loginAs(sobId);
    AppProperty::isDemoUser = demo;
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("insert into sys_local_user (id,contactid,login_name,isroot,is_last_login) values ('r1','c-1','store001',1,1)"));
    if (!tagValue.isEmpty())
        db.exeSQL(QStringLiteral("insert into ruv_CacheTag (contactid,name,value,remark) values ('c-1','ISCLEARLOCALDATA',?,'older')"),
                  {tagValue});
    const QString database = LogicDataDBHelper::accountSetDbPath();
    const QByteArray bytes("account set bytes \x01\x02", 20);
    if (databaseThere) {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ScriptedDialogs dialogs;
    dialogs.queueConfirmAnswer(answer);
    Counter counter;
    auto *form = new SetUpForm(1, &counter.sale);
    form->show();
    QSignalSpy timersStopped(form, &SetUpForm::signal_closeSaleTimer);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbClearData")), Qt::LeftButton);
    auto *bottom = form->findChild<QPushButton *>(QStringLiteral("pushButton"));
    QTest::mouseClick(bottom, Qt::LeftButton);

    QCOMPARE(dialogs.hasBanner(2, QStringLiteral("当前为演示帐号，不能做此操作。")), demo);
    QCOMPARE(dialogs.confirms.size(), demo ? 0 : 1);
    if (!cleared) {
        QTest::qWait(600);
        QCOMPARE(home->restarts(), 0);
        QCOMPARE(timersStopped.count(), 0);
        QVERIFY(dialogs.alerts.isEmpty());
        delete form;
        return;
    }
    QCOMPARE(TestSeam<SetUpForm>::busyText(form), QStringLiteral("正在清空缓存"));
    // A second press while the clearing is on its way starts nothing more.
    QTest::mouseClick(bottom, Qt::LeftButton);
    QCOMPARE(dialogs.confirms.size(), 1);
    QTRY_COMPARE(home->restarts(), 1);
    QVERIFY(timersStopped.count() >= 1);
    QCOMPARE(dialogs.alerts.size(), 1);
    QCOMPARE(dialogs.alerts.first(), marked ? QStringLiteral("数据已清空，请重新登录以同步数据。")
                                            : QStringLiteral("清空缓存失败：本地数据未能备份，未被清空。请重新登录。"));
    QCOMPARE(db.query(QStringLiteral("select id from sys_local_user where is_last_login=1")).size(), 0);

    const auto tags = db.query(QStringLiteral("select value,remark from ruv_CacheTag where contactid='c-1' and name='ISCLEARLOCALDATA'"));
    QString tag;
    if (!tags.isEmpty())
        tag = tags.first().value(QStringLiteral("value")) + QLatin1Char(' ')
            + (tags.first().value(QStringLiteral("remark")) == database ? QStringLiteral("db")
                                                                        : tags.first().value(QStringLiteral("remark")));
    QCOMPARE(tag, tagAfter);

    const QStringList backups = QDir(home->filePath(QStringLiteral("dbBackup"))).entryList(QDir::Files);
    QCOMPARE(backups.size(), marked ? 1 : 0);
    if (marked) {
        QVERIFY(QRegularExpression(QStringLiteral("^ALL_DB_sob-1") + QRegularExpression::escape(APPConstants::DATA_BASE_VER)
                                   + QStringLiteral("_isclear_\\d{14}\\.db$")).match(backups.first()).hasMatch());
        QFile copy(home->filePath(QStringLiteral("dbBackup/")) + backups.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
    }
    // Nothing written outside the backup folder.
    QVERIFY(!QFileInfo::exists(home->filePath(QStringLiteral("x") + APPConstants::DATA_BASE_VER + QStringLiteral("_isclear_"))));
    delete form;
}

void TestSettingsWindow::clearingWaitsForTheSynchronisation()
{
    SysDataDBHelper db;
    QFile file(LogicDataDBHelper::accountSetDbPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();
    ScriptedDialogs dialogs;
    Counter counter;
    auto *form = new SetUpForm(1, &counter.sale);
    form->show();
    QSignalSpy timersStopped(form, &SetUpForm::signal_closeSaleTimer);
    AppProperty::syschDataProcess = true;
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pbClearData")), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
    // The selling window stops its timers at the confirmation: no new synchronisation starts.
    QCOMPARE(timersStopped.count(), 1);
    QCOMPARE(TestSeam<SetUpForm>::busyText(form), QStringLiteral("正在同步数据"));
    TestSeam<SetUpForm>::poll(form);
    QCOMPARE(TestSeam<SetUpForm>::busyText(form), QStringLiteral("正在同步数据"));
    QCOMPARE(home->restarts(), 0);

    // The synchronisation ends: the next poll schedules the clearing.
    AppProperty::syschDataProcess = false;
    TestSeam<SetUpForm>::poll(form);
    QCOMPARE(TestSeam<SetUpForm>::busyText(form), QStringLiteral("正在清空缓存"));
    // One more synchronisation gets in before the databases are released: wait again.
    AppProperty::syschDataProcess = true;
    QTRY_COMPARE(TestSeam<SetUpForm>::busyText(form), QStringLiteral("正在同步数据"));
    QCOMPARE(home->restarts(), 0);
    AppProperty::syschDataProcess = false;
    QTRY_COMPARE(home->restarts(), 1);
    QCOMPARE(dialogs.alerts, QStringList{QStringLiteral("数据已清空，请重新登录以同步数据。")});
    delete form;
}

void TestSettingsWindow::screenPageChoices_data()
{
    QTest::addColumn<int>("storedKind");
    QTest::addColumn<QString>("option");       // "picchose" or "movchose"
    QTest::addColumn<QString>("answer");       // relative to the home; "" cancels
    QTest::addColumn<int>("kindAfter");
    QTest::addColumn<QString>("rowAfter");     // "<value> <content>", paths relative to the home
    QTest::addColumn<bool>("preview");
    QTest::newRow("folder with an apostrophe") << 1 << "picchose" << "ads/it's spring" << 1 << "1 ads/it's spring" << true;
    QTest::newRow("only gif pictures") << 2 << "picchose" << "gifs" << 1 << "1 AD/pic" << false;
    QTest::newRow("video stored, pictures cancelled") << 2 << "picchose" << "" << 2 << "2 ads/film.mp4" << false;
    QTest::newRow("pictures stored, video cancelled") << 1 << "movchose" << "" << 1 << "1 ads/it's spring" << true;
    QTest::newRow("a video chosen") << 1 << "movchose" << "ads/film.mp4" << 2 << "2 ads/film.mp4" << false;
}

void TestSettingsWindow::screenPageChoices()
{
    QFETCH(int, storedKind);
    QFETCH(QString, option);
    QFETCH(QString, answer);
    QFETCH(int, kindAfter);
    QFETCH(QString, rowAfter);
    QFETCH(bool, preview);

    const QString root = home->path() + QLatin1Char('/');
    QDir().mkpath(root + QStringLiteral("ads/it's spring"));
    QDir().mkpath(root + QStringLiteral("gifs"));
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(root + QStringLiteral("ads/it's spring/a.png")));
    QFile(root + QStringLiteral("gifs/a.gif")).open(QIODevice::WriteOnly);
    AppProperty::ADtype = storedKind;
    AppProperty::QStr_picURL = storedKind == 1 ? root + QStringLiteral("ads/it's spring") : QString();
    AppProperty::QStr_movURL = storedKind == 2 ? root + QStringLiteral("ads/film.mp4") : QString();
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("insert into z_ProductState values('c-1','adpath',?,?)"),
              {storedKind, storedKind == 1 ? AppProperty::QStr_picURL : AppProperty::QStr_movURL});

    TestSeam<auxiliaryscreen>::answer([&] { return answer.isEmpty() ? QString() : root + answer; });
    QWidget area;
    area.resize(675, 350);
    auto *page = new auxiliaryscreen(&area);
    area.show();
    QTest::mouseClick(page->findChild<QPushButton *>(option), Qt::LeftButton);

    QString row = adRow();
    row.replace(root, QString());
    QCOMPARE(row, rowAfter);
    QCOMPARE(AppProperty::ADtype, kindAfter);
    // Exactly one of the two paths holds the choice.
    QCOMPARE(AppProperty::QStr_picURL.isEmpty(), kindAfter == 2);
    QCOMPARE(AppProperty::QStr_movURL.isEmpty(), kindAfter == 1);
    const QString marked = kindAfter == 1 ? QStringLiteral("picRadio") : QStringLiteral("movRadio");
    QVERIFY(page->findChild<QWidget *>(marked)->styleSheet().contains(QLatin1String("gou.png")));
    QCOMPARE(TestSeam<auxiliaryscreen>::previewRuns(page), preview);
    if (kindAfter == 2)
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("previewWidget"))->styleSheet().contains(QLatin1String("movPreview.png")));
}

void TestSettingsWindow::screenPageState()
{
    AppProperty::ADtype = 1;
    AppProperty::QStr_picURL = home->filePath(QStringLiteral("no such folder"));
    QWidget area;
    area.resize(675, 350);
    auto *page = new auxiliaryscreen(&area);
    area.show();
    // A folder without pictures previews nothing.
    QVERIFY(!TestSeam<auxiliaryscreen>::previewRuns(page));

    auto *state = page->findChild<QLabel *>(QStringLiteral("connectText"));
    QCOMPARE(state->text(), QStringLiteral("副屏连接状态"));
    TestSeam<auxiliaryscreen>::checkScreen(page);
    QCOMPARE(state->text(), QStringLiteral("当前未检测到副屏（副屏连接后，系统会自动检测并启用）"));
    TestSeam<CounterScreens>::setTwo();
    TestSeam<auxiliaryscreen>::checkScreen(page);
    QCOMPARE(state->text(), QStringLiteral("副屏已连接"));

    auto *bar = page->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
    QWidget *panel = page->findChild<QWidget *>(QStringLiteral("background"));
    bar->setValue(99);
    QCOMPARE(panel->y(), -200);
    bar->setValue(50);
    QCOMPARE(panel->y(), -101);
    bar->setValue(85);
    QWheelEvent wheel(QPointF(100, 100), page->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page, &wheel);
    QCOMPARE(bar->value(), 99);
    QCOMPARE(panel->y(), -200);

    // The preview request writes nothing.
    QSignalSpy asked(page, &auxiliaryscreen::signal_ADchange);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("B_preview")), Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(adRow(), QString());
}

void TestSettingsWindow::screenshots_data()
{
    QTest::addColumn<QString>("edition");
    QTest::newRow("store") << "0";
    QTest::newRow("chain") << "1";
}

void TestSettingsWindow::screenshots()
{
    QFETCH(QString, edition);
    AppProperty::IsManyStores = edition;
    AppProperty::ADtype = 1;
    AppProperty::QStr_picURL = home->filePath(QStringLiteral("AD/pic"));
    SysDataDBHelper db;
    Counter counter;
    auto *form = new SetUpForm(1, &counter.sale);
    form->show();
    const QString dir = shotsDir();
    const QString prefix = edition == QLatin1String("1") ? QStringLiteral("settings_chain_") : QStringLiteral("settings_store_");
    const QStringList tabs = {"pbkeysetting", "pbPrinterSetting", "pbScreen", "pbAccountMan", "pbClearData", "pbAboutUs"};
    for (const QString &tab : tabs) {
        auto *button = form->findChild<QPushButton *>(tab);
        if (!button->isVisible())
            continue;
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(WidgetDriver::grab(&counter.sale, QDir(dir).filePath(prefix + tab.mid(2) + QStringLiteral(".png"))));
    }
    delete form;
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
