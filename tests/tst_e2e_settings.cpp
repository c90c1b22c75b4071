// End to end on the embedded back office, through the real windows: the keypad over the
// selling window and its switch, the settings window opened over the selling window as its
// settings button opens it (tabs, shortcut settings, restore, clearing the local data), and
// the first-login help with the wizard over it.
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "Help/NewWizardForm.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "KeyBoard/ShortCutsForm.h"
#include "KeySeam.h"
#include "LoginMark.h"
#include "LogicDataDBHelper.h"
#include "Sale/Sale.h"
#include "ScriptedDialogs.h"
#include "SellingCounter.h"
#include "Setting/SetUpForm.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"

#include <QAbstractItemModel>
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

// The settings window as the selling window's settings button opens it.
SetUpForm *openSettings(Sale *sale, int startTab)
{
    auto *form = new SetUpForm(startTab, sale);
    form->setFocus();
    form->show();
    QObject::connect(form, SIGNAL(signal_close()), sale, SLOT(slot_checkoutKeyChange()));
    QObject::connect(form, &SetUpForm::signal_close, scanField(sale), [sale] { scanField(sale)->setFocus(); });
    QObject::connect(form, SIGNAL(signal_closeSaleTimer()), sale, SLOT(slot_closeTimer()));
    return form;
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

private:
    SellingCounter m_counter;
};

void TestE2eSettings::keypadTypesAndItsSwitchHolds()
{
    TestHome home;
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    Sale *sale = m_counter.logIn(home, QStringLiteral("store001"));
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

    // The switch: open by default, stored in the back office.
    QVERIFY(WidgetDriver::click(sale, QStringLiteral("ScanProduct_Key")));
    QVERIFY(WidgetDriver::click(sale, QStringLiteral("openBoard")));
    QCOMPARE(AppProperty::defaultOpenNumberKeyBpard, 1);
    QVERIFY(!dialogs.hasBanner(3, QStringLiteral("设置失败")));
    QVERIFY(sale->findChild<QPushButton *>(QStringLiteral("openBoard"))->styleSheet().contains(QLatin1String("open.png")));
    QVERIFY(WidgetDriver::click(sale, QStringLiteral("btn_cancel")));
    m_counter.logOut();

    // The next login reads the stored setting: a press in the scan field opens the keypad.
    AppProperty::defaultOpenNumberKeyBpard = 0;
    clearLastLoginMark();
    sale = m_counter.logIn(home, QStringLiteral("store001"));
    QVERIFY(sale);
    QCOMPARE(AppProperty::defaultOpenNumberKeyBpard, 1);
    QTest::mouseClick(scanField(sale), Qt::LeftButton);
    QTRY_VERIFY(sale->findChild<QLineEdit *>(QStringLiteral("NumberLineEdit"))->isVisible());
    m_counter.logOut();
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
    TestHome home;
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    Sale *sale = m_counter.logIn(home, account);
    QVERIFY(sale);

    // From the store-name button: the account tab, then Down from "pbkeysetting" round the ring.
    QPointer<SetUpForm> form = openSettings(sale, 3);
    QCOMPARE(form->shownTab(), 4);
    form->findChild<QPushButton *>(QStringLiteral("pbkeysetting"))->setFocus();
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
    dialogs.queueConfirmAnswer(2);
    QTest::mouseClick(button(15), Qt::LeftButton);
    pressKey(Qt::Key_F2);
    QTest::mouseClick(outside, Qt::LeftButton, {}, QPoint(600, 20));
    QCOMPARE(dialogs.confirms.size(), 1);
    QCOMPARE(button(15)->text(), QStringLiteral("F7"));
    QCOMPARE(AppProperty::mykey.at(15).name, QStringLiteral("F7"));
    // The checkout on F10.
    QTest::mouseClick(button(9), Qt::LeftButton);
    pressKey(Qt::Key_F10);
    QTest::mouseClick(outside, Qt::LeftButton, {}, QPoint(600, 20));
    QCOMPARE(AppProperty::mykey.at(9).name, QStringLiteral("F10"));
    QVERIFY(dialogs.hasBanner(1, QStringLiteral("修改成功")));
    QTest::keyClick(form.data(), Qt::Key_Escape);
    QTRY_VERIFY(form.isNull());
    QCOMPARE(sale->findChild<QLabel *>(QStringLiteral("checkoutKey"))->text(), QStringLiteral("(F10)"));
    m_counter.logOut();

    // Still F10 at the next start.
    AppProperty::mykey = ShortCutKeyTable::defaults();
    clearLastLoginMark();
    sale = m_counter.logIn(home, account);
    QVERIFY(sale);
    QCOMPARE(AppProperty::mykey.at(9).name, QStringLiteral("F10"));
    QCOMPARE(sale->findChild<QLabel *>(QStringLiteral("checkoutKey"))->text(), QStringLiteral("(F10)"));

    // "还原设置": the 22 default rows.
    form = openSettings(sale, 1);
    dialogs.queueConfirmAnswer(1);
    QVERIFY(WidgetDriver::click(form, QStringLiteral("DefaultSet")));
    QStringList expected;
    const auto defaults = ShortCutKeyTable::defaults();
    for (int i = 0; i < defaults.size(); ++i)
        expected << QString::number(i) + QLatin1Char(' ') + ShortCutKeyTable::rowText(defaults.at(i));
    QCOMPARE(storedKeyRows(), expected);
    QVERIFY(WidgetDriver::click(form, QStringLiteral("btnback")));
    QTRY_VERIFY(form.isNull());
    QCOMPARE(sale->findChild<QLabel *>(QStringLiteral("checkoutKey"))->text(), QStringLiteral("(空格键)"));
    m_counter.logOut();
}

void TestE2eSettings::firstLoginHelpUnderTheWizard()
{
    TestHome home;
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    Sale *sale = m_counter.logIn(home, QStringLiteral("store001"));
    QVERIFY(sale);
    // 1001's first login on this counter.
    QVERIFY(AppProperty::isFirstLogin);
    // What the selling window's first-login step opens: the help, and the wizard over it.
    QPointer<ShortCutsForm> help = new ShortCutsForm(sale);
    help->show();
    help->setFocus();
    QPointer<NewWizardForm> wizard = new NewWizardForm(sale);
    wizard->show();
    wizard->setFocus();
    QCOMPARE(wizard->shownNav(), AppProperty::userLoginInfo->SOBState == QLatin1String("1") ? 2 : 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(wizard.isNull());
    QCOMPARE(QApplication::focusWidget(), help.data());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(help.isNull());
    scanField(sale)->setFocus();
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("scanBarcode"));
    m_counter.logOut();
}

void TestE2eSettings::clearingTheLocalData()
{
    TestHome home;
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    Sale *sale = m_counter.logIn(home, QStringLiteral("store001"));
    QVERIFY(sale);
    const QString database = LogicDataDBHelper::accountSetDbPath();
    QVERIFY(QFileInfo::exists(database));

    QPointer<SetUpForm> form = openSettings(sale, 1);
    QVERIFY(WidgetDriver::click(form, QStringLiteral("pbClearData")));
    QVERIFY(WidgetDriver::click(form, QStringLiteral("pushButton")));
    QTRY_COMPARE(home.restarts(), 1);
    QCOMPARE(dialogs.alerts, QStringList{QStringLiteral("数据已清空，请重新登录以同步数据。")});
    const QStringList backups =
        QDir(home.filePath(QStringLiteral("dbBackup"))).entryList({QStringLiteral("*_isclear_*")}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    m_counter.logOut();

    // The restart is an account login, which deletes the recorded file before it logs in and
    // synchronises afresh; the backup stays.
    SysDataDBHelper db;
    QCOMPARE(db.query(QStringLiteral("select id from sys_local_user where is_last_login=1")).size(), 0);
    QCOMPARE(db.query(QStringLiteral("select value from ruv_CacheTag where name='ISCLEARLOCALDATA'")).size(), 1);
    sale = m_counter.logIn(home, QStringLiteral("store001"));
    QVERIFY(sale);
    QCOMPARE(db.query(QStringLiteral("select value from ruv_CacheTag where name='ISCLEARLOCALDATA'")).size(), 0);
    QCOMPARE(QDir(home.filePath(QStringLiteral("dbBackup"))).entryList({QStringLiteral("*_isclear_*")}, QDir::Files), backups);
    m_counter.logOut();
}

QTEST_MAIN(TestE2eSettings)
#include "tst_e2e_settings.moc"
