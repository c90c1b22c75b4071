// End to end on the embedded back office, through the real windows: the keypad over the
// selling window and its switch, the settings window opened over the selling window as its
// settings button opens it (tabs, shortcut settings, restore, clearing the local data), and
// the first-login help with the wizard over it.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "Sale/Checkout.h"
#include "Help/NewWizardForm.h"
#include "LockScreen.h"
#include "Seams.h"
#include "Shift/UserShift.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "KeyBoard/ShortCutsForm.h"
#include "KeyBoard/NumberKeyboard.h"
#include "KeySeam.h"
#include "LoginMark.h"
#include "LogicDataDBHelper.h"
#include "Sale/Sale.h"
#include "Setting/SetUpForm.h"
#include "SysDataDBHelper.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QJsonArray>
#include <QMenu>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Lines of the cart: the table keeps empty rows below them.
int cartLines()
{
    const QAbstractItemModel *model =
        WidgetDriver::findIn<QTableView>(AppProperty::MainWin, QStringLiteral("selectedProduct"))->model();
    int lines = 0;
    while (lines < model->rowCount() && !model->index(lines, 1).data().toString().isEmpty())
        ++lines;
    return lines;
}

QLineEdit *scanField(Sale *sale)
{
    return sale->findChild<QLineEdit *>(QStringLiteral("scanBarcode"));
}

// Clicks "pbDropDown" and, in the menu it runs, the action named; the menu's actions as
// they were shown ("text shortcut"; the separator "|").
QStringList chooseFromMenu(Sale *sale, const QString &action)
{
    QStringList shown;
    // Looks for the menu until it is up: on a loaded machine it may come after the first look.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, &shown, action] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        for (QAction *a : menu->actions())
            shown << (a->isSeparator() ? QStringLiteral("|") : a->text() + ' ' + a->shortcut().toString());
        for (QAction *a : menu->actions())
            if (a->text() == action) {
                menu->hide();
                a->trigger();
                return;
            }
        menu->hide();
    });
    poll.start();
    WidgetDriver::click(sale, "pbDropDown");
    poll.stop();
    // Offscreen no window manager hands the counter its activation back after the popup.
    if (!QApplication::activeWindow())
        QApplication::setActiveWindow(sale);
    return shown;
}

// The settings window as the selling window opens it: the account tab from the store's
// name, the shortcut keys from the menu's "设置".
SetUpForm *openSettings(Sale *sale, int startTab)
{
    if (startTab == 3)
        WidgetDriver::click(sale, "pbCompanyName");
    else
        chooseFromMenu(sale, QStringLiteral("设置"));
    return sale->findChild<SetUpForm *>();
}

QStringList storedKeyRows()
{
    SysDataDBHelper db;
    QStringList rows;
    for (const auto &row : db.query(QStringLiteral("select value,content from z_ProductState where id=? and name='CustomKey' "
                                                   "order by value+0"),
                                    {AppProperty::userLoginInfo->ContactId}))
        rows << row.value(QStringLiteral("value")) + QLatin1Char(' ') + row.value(QStringLiteral("content"));
    return rows;
}

int officeBills(EmbeddedOffice &office)
{
    FilePeek db(office.office().databasePath());
    return db.value(QStringLiteral("SELECT COUNT(*) FROM sale_bill")).toInt();
}

void pressKey(int key)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyPress(target, Qt::Key(key));
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key(key));
}

} // namespace

class TestE2eSettings : public QObject
{
    Q_OBJECT
private slots:
    void init() { TestSeam<KeyInjector>::reset(); }
    void keypadTypesAndItsSwitchHolds();
    void settingsTabsAndShortcutKeys_data();
    void settingsTabsAndShortcutKeys();
    void firstLoginHelpUnderTheWizard();
    void clearingTheLocalData();
    // Last: its close box quits the application, after which no event loop of the process
    // runs again.
    void lockMenuAndCloseBox();

private:
};

void TestE2eSettings::keypadTypesAndItsSwitchHolds()
{
    CounterFixture till;
    Sale *sale = till.logIn(QStringLiteral("store001"));
    QVERIFY(sale);
    QCOMPARE(AppProperty::defaultOpenNumberKeyBpard == 1, false);

    // A barcode typed on the keypad's own keys lands in the cart.
    QVERIFY(WidgetDriver::click(sale, QStringLiteral("ScanProduct_Key")));
    auto *entry = sale->findChild<QLineEdit *>(QStringLiteral("NumberLineEdit"));
    QTRY_COMPARE(QApplication::focusWidget(), entry);
    for (const QChar digit : QStringLiteral("6902345678903")) {
        auto *key = sale->findChild<QPushButton *>(QStringLiteral("Number_") + digit);
        QTest::mousePress(key, Qt::LeftButton);
        QTest::mouseRelease(key, Qt::LeftButton);
    }
    QTRY_COMPARE(entry->text(), QStringLiteral("6902345678903"));
    QVERIFY(WidgetDriver::click(sale, QStringLiteral("Number_confirm")));
    QTRY_COMPARE(cartLines(), 1);

    // A keypad just built draws and flips the stored value, not a first guess of its own.
    {
        NumberKeyboard fresh(sale);
        fresh.show();
        auto *onOff = fresh.findChild<QPushButton *>(QStringLiteral("openBoard"));
        QVERIFY(onOff->styleSheet().contains(QLatin1String("close.png")));
        onOff->click();
        QCOMPARE(AppProperty::defaultOpenNumberKeyBpard, 1);
        QVERIFY(onOff->styleSheet().contains(QLatin1String("open.png")));
        onOff->click();
        QCOMPARE(AppProperty::defaultOpenNumberKeyBpard, 0);
        QVERIFY(onOff->styleSheet().contains(QLatin1String("close.png")));
    }

    // The switch: open by default, stored in the back office.
    QVERIFY(WidgetDriver::click(sale, QStringLiteral("ScanProduct_Key")));
    QVERIFY(WidgetDriver::click(sale, QStringLiteral("openBoard")));
    QCOMPARE(AppProperty::defaultOpenNumberKeyBpard, 1);
    QVERIFY(!till.dialogs.hasBanner(3, QStringLiteral("设置失败")));
    QVERIFY(sale->findChild<QPushButton *>(QStringLiteral("openBoard"))->styleSheet().contains(QLatin1String("open.png")));
    QVERIFY(WidgetDriver::click(sale, QStringLiteral("btn_cancel")));
    till.logOut();

    // The next login reads the stored setting: a press in the scan field opens the keypad.
    AppProperty::defaultOpenNumberKeyBpard = 0;
    clearLastLoginMark();
    sale = till.logIn(QStringLiteral("store001"));
    QVERIFY(sale);
    QCOMPARE(AppProperty::defaultOpenNumberKeyBpard, 1);
    QTest::mouseClick(scanField(sale), Qt::LeftButton);
    QTRY_VERIFY(sale->findChild<QLineEdit *>(QStringLiteral("NumberLineEdit"))->isVisible());
}

void TestE2eSettings::settingsTabsAndShortcutKeys_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QList<int>>("ring");
    QTest::newRow("single store") << "store001" << QList<int>{5, 6, 1, 2, 3, 4};
    QTest::newRow("branch of a chain") << "branch001" << QList<int>{5, 6, 1, 2, 4};
}

void TestE2eSettings::settingsTabsAndShortcutKeys()
{
    QFETCH(QString, account);
    QFETCH(QList<int>, ring);
    CounterFixture till;
    Sale *sale = till.logIn(account);
    QVERIFY(sale);

    // From the store-name button: the account tab, then Down from "pbkeysetting" round the ring.
    QPointer<SetUpForm> form = openSettings(sale, 3);
    QVERIFY(form);
    QCOMPARE(form->shownTab(), 4);
    QCOMPARE(QApplication::focusWidget(), form->findChild<QPushButton *>(QStringLiteral("pbkeysetting")));
    for (int tab : ring) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(form->shownTab(), tab);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(form.isNull());
    QCOMPARE(QApplication::focusWidget(), scanField(sale));

    // From the settings button: the shortcut keys.
    form = openSettings(sale, 1);
    auto button = [&](int i) {
        return form->findChild<QPushButton *>(QStringLiteral("pbKey%1").arg(i, 2, 10, QLatin1Char('0')));
    };
    QWidget *outside = form->findChild<QWidget *>(QStringLiteral("KeyWidget"));
    // F2 on the return clashes with the barcode entry; typing again keeps F7.
    till.dialogs.queueConfirmAnswer(2);
    QTest::mouseClick(button(15), Qt::LeftButton);
    pressKey(Qt::Key_F2);
    QTest::mouseClick(outside, Qt::LeftButton, {}, QPoint(600, 20));
    QCOMPARE(till.dialogs.confirms.size(), 1);
    QCOMPARE(button(15)->text(), QStringLiteral("F7"));
    QCOMPARE(AppProperty::mykey.at(15).name, QStringLiteral("F7"));
    // The checkout on F10.
    QTest::mouseClick(button(9), Qt::LeftButton);
    pressKey(Qt::Key_F10);
    QTest::mouseClick(outside, Qt::LeftButton, {}, QPoint(600, 20));
    QCOMPARE(AppProperty::mykey.at(9).name, QStringLiteral("F10"));
    QVERIFY(till.dialogs.hasBanner(1, QStringLiteral("修改成功")));
    QTest::keyClick(form.data(), Qt::Key_Escape);
    QTRY_VERIFY(form.isNull());
    QCOMPARE(sale->findChild<QLabel *>(QStringLiteral("checkoutKey"))->text(), QStringLiteral("(F10)"));
    till.logOut();

    // Still F10 at the next start.
    AppProperty::mykey = ShortCutKeyTable::defaults();
    clearLastLoginMark();
    sale = till.logIn(account);
    QVERIFY(sale);
    QCOMPARE(AppProperty::mykey.at(9).name, QStringLiteral("F10"));
    QCOMPARE(sale->findChild<QLabel *>(QStringLiteral("checkoutKey"))->text(), QStringLiteral("(F10)"));

    // F10 settles now: Space opens no checkout; F10 opens it, captioned "(F10)", and F10 in
    // its amount field saves one bill.
    const int billsBefore = officeBills(till.office);
    SellingCounter::scan(QStringLiteral("6902345678903"));
    scanField(sale)->setFocus();
    pressKey(Qt::Key_Space);
    QCoreApplication::processEvents();
    QVERIFY(!sale->findChild<Checkout *>());
    scanField(sale)->clear();
    pressKey(Qt::Key_F10);
    QPointer<Checkout> checkout;
    QTRY_VERIFY((checkout = sale->findChild<Checkout *>()) && checkout->isVisible());
    QCOMPARE(checkout->findChild<QPushButton *>(QStringLiteral("pushButton_cash_checkout"))->text(),
             QStringLiteral("结算\n(F10)"));
    QTRY_VERIFY(QApplication::focusWidget() == checkout->findChild<QLineEdit *>(QStringLiteral("txPayType1")));
    pressKey(Qt::Key_F10);
    QTRY_COMPARE(officeBills(till.office), billsBefore + 1);
    QTRY_VERIFY(checkout.isNull() || !checkout->isVisible());
    pressKey(Qt::Key_F10);   // nothing left to settle
    QCoreApplication::processEvents();
    QCOMPARE(officeBills(till.office), billsBefore + 1);

    // "还原设置": the 22 default rows.
    form = openSettings(sale, 1);
    till.dialogs.queueConfirmAnswer(1);
    QVERIFY(WidgetDriver::click(form, QStringLiteral("DefaultSet")));
    QStringList expected;
    const auto defaults = ShortCutKeyTable::defaults();
    for (int i = 0; i < defaults.size(); ++i)
        expected << QString::number(i) + QLatin1Char(' ') + ShortCutKeyTable::rowText(defaults.at(i));
    QCOMPARE(storedKeyRows(), expected);
    QVERIFY(WidgetDriver::click(form, QStringLiteral("btnback")));
    QTRY_VERIFY(form.isNull());
    QCOMPARE(sale->findChild<QLabel *>(QStringLiteral("checkoutKey"))->text(), QStringLiteral("(空格键)"));
}

void TestE2eSettings::firstLoginHelpUnderTheWizard()
{
    CounterFixture till;
    Sale *sale = till.logIn(QStringLiteral("store001"));
    QVERIFY(sale);
    // 1001's first login on this counter.
    QVERIFY(AppProperty::isFirstLogin);
    // Half a second after the window opened: the help, and the wizard over it.
    QCOMPARE(TestSeam<SaleTimers>::step(SaleTimers::FirstLoginHelp), 1);
    QPointer<ShortCutsForm> help = sale->findChild<ShortCutsForm *>();
    QPointer<NewWizardForm> wizard = sale->findChild<NewWizardForm *>();
    QVERIFY(help && wizard);
    QCOMPARE(QApplication::focusWidget(), wizard.data());
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        sale->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/first_login_wizard_over_help.png");
    QCOMPARE(wizard->shownNav(), AppProperty::userLoginInfo->SOBState == QLatin1String("1") ? 2 : 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(wizard.isNull());
    QCOMPARE(QApplication::focusWidget(), help.data());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(help.isNull());
    QCOMPARE(QApplication::focusWidget(), scanField(sale));

    // F1: the help, once however often it is pressed; again after it closed.
    QTest::keyClick(scanField(sale), Qt::Key_F1);
    help = sale->findChild<ShortCutsForm *>();
    QVERIFY(help);
    scanField(sale)->setFocus();
    QTest::keyClick(scanField(sale), Qt::Key_F1);
    QCOMPARE(sale->findChildren<ShortCutsForm *>().size(), 1);
    QTest::keyClick(help.data(), Qt::Key_Escape);
    QTRY_VERIFY(help.isNull());
    QTest::keyClick(scanField(sale), Qt::Key_F1);
    QCOMPARE(sale->findChildren<ShortCutsForm *>().size(), 1);

    // The wizard's button.
    QVERIFY(WidgetDriver::click(sale, "pb_newwizard"));
    QVERIFY(sale->findChild<NewWizardForm *>());
}

// The menu's lock, once however often it is asked for, with the entries' keys; the close box
// by account set, permission and cart.
void TestE2eSettings::lockMenuAndCloseBox()
{
    CounterFixture till;
    Sale *sale = till.logIn(QStringLiteral("store001"));
    QVERIFY(sale);
    QStringList shown = chooseFromMenu(sale, QStringLiteral("锁屏"));
    QCOMPARE(shown, QStringList({"锁屏 Ctrl+L", "开钱箱 Ctrl+Q", "|", "设置 "}));
    QPointer<LockScreen> lock = sale->findChild<LockScreen *>();
    QVERIFY(lock);
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        sale->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/lock_from_menu.png");
    scanField(sale)->setFocus();
    QTest::keyClick(scanField(sale), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(sale->findChildren<LockScreen *>().size(), 1);
    delete lock;   // unlocked
    QTest::keyClick(scanField(sale), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(sale->findChildren<LockScreen *>().size(), 1);
    delete sale->findChild<LockScreen *>();
    // Entries without a key: the menu shows none.
    AppProperty::mykey[ShortCutKeyTable::LockScreenEntry].name = ShortCutKeyTable::unassignedName();
    AppProperty::mykey[ShortCutKeyTable::CashDrawerEntry].name = ShortCutKeyTable::unassignedName();
    shown = chooseFromMenu(sale, QString());
    QCOMPARE(shown, QStringList({"锁屏 ", "开钱箱 ", "|", "设置 "}));
    AppProperty::mykey = ShortCutKeyTable::defaults();

    // The close box with the account set open: a cart refuses, an empty one hands over.
    SellingCounter::scan("6902345678903");
    QVERIFY(!sale->close());
    QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("当前交易未结束，不能退出系统！")));
    QVERIFY(!sale->findChild<UserShift *>());
    QTest::keyClick(scanField(sale), Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(WidgetDriver::click(sale, "close"));
    QPointer<UserShift> shift = sale->findChild<UserShift *>();
    QVERIFY(shift);
    delete shift;
    // A cashier who may not sell, or an account set that is not open: the program ends.
    AppProperty::UserPerm = QJsonArray{"QueryProduct"};
    QVERIFY(!sale->close());
    QVERIFY(!sale->findChild<UserShift *>());
    AppProperty::userLoginInfo->SOBState = QStringLiteral("0");
    QVERIFY(sale->close());
}

void TestE2eSettings::clearingTheLocalData()
{
    CounterFixture till;
    Sale *sale = till.logIn(QStringLiteral("store001"));
    QVERIFY(sale);
    const QString database = LogicDataDBHelper::accountSetDbPath();
    QVERIFY(QFileInfo::exists(database));

    QPointer<SetUpForm> form = openSettings(sale, 1);
    QVERIFY(WidgetDriver::click(form, QStringLiteral("pbClearData")));
    QVERIFY(WidgetDriver::click(form, QStringLiteral("pushButton")));
    QTRY_COMPARE(till.home.restarts(), 1);
    QCOMPARE(till.dialogs.alerts, QStringList{QStringLiteral("数据已清空，请重新登录以同步数据。")});
    const QStringList backups =
        QDir(till.home.filePath(QStringLiteral("dbBackup"))).entryList({QStringLiteral("*_isclear_*")}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    till.logOut();

    // The restart is an account login, which deletes the recorded file before it logs in and
    // synchronises afresh; the backup stays.
    SysDataDBHelper db;
    QCOMPARE(db.query(QStringLiteral("select id from sys_local_user where is_last_login=1")).size(), 0);
    QCOMPARE(db.query(QStringLiteral("select value from ruv_CacheTag where name='ISCLEARLOCALDATA'")).size(), 1);
    sale = till.logIn(QStringLiteral("store001"));
    QVERIFY(sale);
    QCOMPARE(db.query(QStringLiteral("select value from ruv_CacheTag where name='ISCLEARLOCALDATA'")).size(), 0);
    QCOMPARE(QDir(till.home.filePath(QStringLiteral("dbBackup"))).entryList({QStringLiteral("*_isclear_*")}, QDir::Files), backups);
}

QTEST_MAIN(TestE2eSettings)
#include "tst_e2e_settings.moc"
