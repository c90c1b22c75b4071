// The shortcut help page and the shortcut settings page: what they show of the shortcut
// table, how a capture edits an entry and its stored row, clashes, the restore.
#include "AppProperty.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "KeyBoard/ShortCutsForm.h"
#include "ScriptedDialogs.h"
#include "Setting/KeySettingForm.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UserLoginInfo.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest>

namespace {

// A selling window that records the keys that reach it.
class Owner : public QWidget
{
public:
    QList<int> keys;
protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

// The settings window's nesting the page's notices rely on: area -> panel -> backdrop.
struct Nesting
{
    QWidget backdrop;
    QWidget *panel;
    QWidget *area;
    Nesting()
    {
        backdrop.resize(1024, 768);
        panel = new QWidget(&backdrop);
        panel->setGeometry(174, 134, 675, 500);
        area = new QWidget(panel);
        area->setGeometry(0, 85, 675, 350);
        backdrop.show();
    }
};

QString storedRow(int index)
{
    SysDataDBHelper db;
    const auto rows = db.query(QStringLiteral("select content from z_ProductState where id=? and name='CustomKey' and value=?"),
                               {AppProperty::userLoginInfo->ContactId, index});
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("content"));
}

int bannerCount(const ScriptedDialogs &dialogs, int kind)
{
    int n = 0;
    for (const auto &b : dialogs.banners)
        n += b.first == kind;
    return n;
}

int keyOf(const QString &name)
{
    static const QMap<QString, int> keys = {
        {"Ctrl", Qt::Key_Control}, {"Alt", Qt::Key_Alt}, {"Shift", Qt::Key_Shift}, {"Return", Qt::Key_Return},
        {"Backspace", Qt::Key_Backspace}, {"J", Qt::Key_J}, {"F2", Qt::Key_F2}, {"F7", Qt::Key_F7},
        {"Zero", 0}};
    return keys.value(name, -1);
}

} // namespace

class TestShortcutSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void helpPageShowsTheTable_data();
    void helpPageShowsTheTable();
    void helpPageClosesOnAnyKey_data();
    void helpPageClosesOnAnyKey();
    void editing_data();
    void editing();
    void restoreDefaults_data();
    void restoreDefaults();
    void tracePanel();

private:
    TestHome *home = nullptr;
};

void TestShortcutSettings::init()
{
    AppProperty::resetToDefaults();
    home = new TestHome;
    home->createLoginDb();
    AppProperty::userLoginInfo->ContactId = QStringLiteral("c-1");
    SysDataDBHelper db;
    ShortCutKeyTable::resetToDefaults(db);
}

void TestShortcutSettings::cleanup()
{
    delete home;
    home = nullptr;
}

void TestShortcutSettings::helpPageShowsTheTable_data()
{
    QTest::addColumn<QString>("helpName");
    QTest::addColumn<QString>("drawerName");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("helpCell");
    QTest::addColumn<QString>("drawerCell");
    QTest::newRow("defaults") << "F1" << "Ctrl+Q" << "按任意键退出,按F1键重新打开" << "F1" << "Ctrl+Q";
    QTest::newRow("help unassigned") << "NULL" << "Alt+F12" << "" << "无" << "Alt+F12";
    // Only the exact text "NULL" reads as unassigned.
    QTest::newRow("null in lower case") << "null" << "NULL" << "按任意键退出,按null键重新打开" << "null" << "无";
}

void TestShortcutSettings::helpPageShowsTheTable()
{
    QFETCH(QString, helpName);
    QFETCH(QString, drawerName);
    QFETCH(QString, footer);
    QFETCH(QString, helpCell);
    QFETCH(QString, drawerCell);
    AppProperty::mykey[ShortCutKeyTable::HelpEntry].name = helpName;
    AppProperty::mykey[ShortCutKeyTable::CashDrawerEntry].name = drawerName;

    Owner owner;
    owner.resize(1024, 768);
    auto *page = new ShortCutsForm(&owner);
    QCOMPARE(page->size(), QSize(1024, 768));
    QCOMPARE(page->findChild<QWidget *>(QStringLiteral("verticalWidget"))->pos(), QPoint(211, 143));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("SCF_tips"))->text(), footer);

    QAbstractItemModel *left = page->findChild<QTableView *>(QStringLiteral("tbkey1"))->model();
    QAbstractItemModel *right = page->findChild<QTableView *>(QStringLiteral("tbkey2"))->model();
    for (QAbstractItemModel *m : {left, right}) {
        QCOMPARE(m->rowCount(), 12);
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("功能"));
        QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("快捷键"));
        QCOMPARE(m->index(0, 0).data(Qt::FontRole).value<QFont>().weight(), 87);
        QCOMPARE(m->index(5, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    }
    QCOMPARE(left->index(1, 0).data().toString(), QStringLiteral("条码扫描"));
    QCOMPARE(left->index(1, 1).data().toString(), QStringLiteral("F2"));
    QCOMPARE(left->index(10, 1).data().toString(), QStringLiteral("空格键"));
    QCOMPARE(left->index(11, 0).data().toString(), QStringLiteral("快捷键帮助"));
    QCOMPARE(left->index(11, 1).data().toString(), helpCell);
    QCOMPARE(right->index(1, 0).data().toString(), QStringLiteral("新增会员"));
    QCOMPARE(right->index(11, 0).data().toString(), QStringLiteral("开钱箱"));
    QCOMPARE(right->index(11, 1).data().toString(), drawerCell);
}

void TestShortcutSettings::helpPageClosesOnAnyKey_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("escape") << int(Qt::Key_Escape);
    QTest::newRow("lone ctrl") << int(Qt::Key_Control);
    QTest::newRow("help key again") << int(Qt::Key_F1);
    QTest::newRow("close button") << 0;
}

void TestShortcutSettings::helpPageClosesOnAnyKey()
{
    QFETCH(int, key);
    Owner owner;
    owner.resize(1024, 768);
    owner.show();
    QPointer<ShortCutsForm> page = new ShortCutsForm(&owner);
    bool existedAtSignal = false;
    connect(page.data(), &ShortCutsForm::formIsClose, [&] { existedAtSignal = !page.isNull(); });
    QSignalSpy closed(page.data(), &ShortCutsForm::formIsClose);
    page->show();
    if (key)
        QTest::keyClick(page.data(), Qt::Key(key));
    else
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("pbclose")), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(existedAtSignal);
    QVERIFY(owner.keys.isEmpty());
    QTRY_VERIFY(page.isNull());
}

// Steps: "c<N>" clicks the key button of entry N, "o" clicks the page outside the buttons,
// "p<Key>" and "r<Key>" press and release a key.
void TestShortcutSettings::editing_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("confirmAnswer");
    QTest::addColumn<bool>("dropRow");       // the entry's row is missing: nothing can be written
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("row");        // the stored row afterwards
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<int>("successBanners");
    QTest::addColumn<int>("failureBanners");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<int>("confirms");

    QTest::newRow("ctrl+J on the member card warns and stores")
        << "c1 pCtrl pJ o" << 1 << false << 1 << "Ctrl+J" << "name:Ctrl+J/modifier:67108864/key:74" << "Ctrl+J" << 1 << 0 << 1 << 0;
    QTest::newRow("ctrl+J on deleting a line: no warning")
        << "c5 pCtrl pJ o" << 1 << false << 5 << "Ctrl+J" << "name:Ctrl+J/modifier:67108864/key:74" << "Ctrl+J" << 1 << 0 << 0 << 0;
    QTest::newRow("backspace clears without notice")
        << "c3 pBackspace o" << 1 << false << 3 << "NULL" << "name:NULL/modifier:0/key:0" << "无" << 0 << 0 << 0 << 0;
    QTest::newRow("its own key again stores nothing")
        << "c0 pF2 o" << 1 << false << 0 << "F2" << "name:F2/modifier:0/key:16777265" << "F2" << 0 << 0 << 0 << 0;
    QTest::newRow("a lone ctrl let go stores nothing")
        << "c5 pCtrl rCtrl o" << 1 << false << 5 << "Delete" << "name:Delete/modifier:0/key:16777223" << "Delete" << 0 << 0 << 0 << 0;
    QTest::newRow("outside while ctrl is held is ignored")
        << "c5 pCtrl o pJ o" << 1 << false << 5 << "Ctrl+J" << "name:Ctrl+J/modifier:67108864/key:74" << "Ctrl+J" << 1 << 0 << 0 << 0;
    QTest::newRow("another button while ctrl is held keeps the edit")
        << "c5 pCtrl c6 pJ o" << 1 << false << 5 << "Ctrl+J" << "name:Ctrl+J/modifier:67108864/key:74" << "Ctrl+J" << 1 << 0 << 0 << 0;
    QTest::newRow("shift and return change nothing")
        << "c4 pShift pReturn o" << 1 << false << 4 << "Ctrl+E" << "name:Ctrl+E/modifier:67108864/key:69" << "Ctrl+E" << 0 << 0 << 0 << 0;
    QTest::newRow("key code 0 is no modifier")
        << "c4 pZero pJ o" << 1 << false << 4 << "J" << "name:J/modifier:0/key:74" << "J" << 1 << 0 << 0 << 0;
    QTest::newRow("clash, type again keeps F7 on the return")
        << "c15 pF2 o" << 2 << false << 15 << "F7" << "name:F7/modifier:0/key:16777270" << "F7" << 0 << 0 << 0 << 1;
    QTest::newRow("clash, replace moves F2 to the return")
        << "c15 pF2 o" << 1 << false << 15 << "F2" << "name:F2/modifier:0/key:16777265" << "F2" << 1 << 0 << 0 << 1;
    QTest::newRow("row missing: the entry goes back")
        << "c1 pJ o" << 1 << true << 1 << "Ctrl+H" << "" << "Ctrl+H" << 0 << 1 << 0 << 0;
}

void TestShortcutSettings::editing()
{
    QFETCH(QString, steps);
    QFETCH(int, confirmAnswer);
    QFETCH(bool, dropRow);
    QFETCH(int, entry);
    QFETCH(QString, name);
    QFETCH(QString, row);
    QFETCH(QString, buttonText);
    QFETCH(int, successBanners);
    QFETCH(int, failureBanners);
    QFETCH(int, alerts);
    QFETCH(int, confirms);

    if (dropRow) {
        SysDataDBHelper db;
        db.exeSQL(QStringLiteral("delete from z_ProductState where name='CustomKey' and value=?"), {entry});
    }
    ScriptedDialogs dialogs;
    dialogs.queueConfirmAnswer(confirmAnswer);
    Nesting nesting;
    auto *page = new KeySettingForm(nesting.area);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(&nesting.backdrop));
    auto button = [&](int i) {
        return page->findChild<QPushButton *>(QStringLiteral("pbKey%1").arg(i, 2, 10, QLatin1Char('0')));
    };
    QWidget *outside = page->findChild<QWidget *>(QStringLiteral("KeyWidget"));

    for (const QString &step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("o")) {
            QTest::mouseClick(outside, Qt::LeftButton, {}, QPoint(600, 20));
        } else if (step.startsWith(QLatin1Char('c'))) {
            QTest::mouseClick(button(step.mid(1).toInt()), Qt::LeftButton);
        } else {
            const int key = keyOf(step.mid(1));
            QVERIFY2(key >= 0, qPrintable(step));
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
            QKeyEvent event(step.startsWith(QLatin1Char('p')) ? QEvent::KeyPress : QEvent::KeyRelease, key,
                            Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        }
    }

    QCOMPARE(AppProperty::mykey.at(entry).name, name);
    QCOMPARE(storedRow(entry), row);
    QCOMPARE(button(entry)->text(), buttonText);
    QCOMPARE(bannerCount(dialogs, 1), successBanners);
    QCOMPARE(bannerCount(dialogs, 3), failureBanners);
    QCOMPARE(dialogs.alerts.size(), alerts);
    QCOMPARE(dialogs.confirms.size(), confirms);
    if (successBanners)
        QVERIFY(dialogs.hasBanner(1, QStringLiteral("修改成功")));
    // A key or name ending in "+" never reaches the table.
    for (const AppProperty::ShortCutKey &k : qAsConst(AppProperty::mykey))
        QVERIFY2(k.name == QLatin1String("NULL")
                     || (!k.name.endsWith(QLatin1Char('+')) && !k.name.startsWith(QLatin1String("NULL"))),
                 qPrintable(k.name));

    if (steps == QLatin1String("c15 pF2 o")) {
        if (confirmAnswer == 2) {
            QVERIFY(button(15)->styleSheet().contains(QLatin1String("#000000")));
            QCOMPARE(AppProperty::mykey.at(0).name, QStringLiteral("F2"));
        } else {
            // The entry that gave up its key is stored unassigned and is the one in edit now.
            QCOMPARE(AppProperty::mykey.at(0).name, QStringLiteral("NULL"));
            QCOMPARE(storedRow(0), QStringLiteral("name:NULL/modifier:0/key:0"));
            QCOMPARE(button(0)->text(), QStringLiteral("无"));
            QVERIFY(button(0)->styleSheet().contains(QLatin1String("#cccccc")));
        }
    }
}

void TestShortcutSettings::restoreDefaults_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << 1;
    QTest::newRow("no") << 2;
}

void TestShortcutSettings::restoreDefaults()
{
    QFETCH(int, answer);
    SysDataDBHelper db;
    AppProperty::mykey[13] = {0, Qt::Key_F11, QStringLiteral("F11")};
    QVERIFY(ShortCutKeyTable::storeEntry(db, 13));
    // Row 2 holds something else while its entry carries the default: a restore that wrote
    // rows it need not write would show here.
    QVERIFY(ShortCutKeyTable::storeRowText(db, 2, QStringLiteral("name:Ctrl+W/modifier:67108864/key:87 ")));

    ScriptedDialogs dialogs;
    dialogs.queueConfirmAnswer(answer);
    Nesting nesting;
    auto *page = new KeySettingForm(nesting.area);
    page->show();
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("DefaultSet")), Qt::LeftButton);

    QCOMPARE(dialogs.confirms, QStringList{QStringLiteral("您是否要将所有快捷键恢复成系统默认值？")});
    const bool yes = answer == 1;
    QCOMPARE(AppProperty::mykey.at(13).name, yes ? QStringLiteral("F5") : QStringLiteral("F11"));
    QCOMPARE(storedRow(13), yes ? QStringLiteral("name:F5/modifier:0/key:16777268")
                                : QStringLiteral("name:F11/modifier:0/key:16777274"));
    QCOMPARE(storedRow(2), QStringLiteral("name:Ctrl+W/modifier:67108864/key:87 "));
    QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("pbKey13"))->text(),
             yes ? QStringLiteral("F5") : QStringLiteral("F11"));
    QCOMPARE(dialogs.hasBanner(1, QStringLiteral("快捷键已还原为系统默认值")), yes);
}

void TestShortcutSettings::tracePanel()
{
    Nesting nesting;
    auto *page = new KeySettingForm(nesting.area);
    page->show();
    auto *trace = page->findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    QKeyEvent altScroll(QEvent::KeyPress, Qt::Key_ScrollLock, Qt::AltModifier);
    QApplication::sendEvent(page, &altScroll);
    QVERIFY(trace->isHidden());
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("pbKey07")), Qt::LeftButton);
    QApplication::sendEvent(page, &altScroll);
    QVERIFY(trace->isVisible());
    QVERIFY(trace->toPlainText().contains(QStringLiteral("slot_press NO=-1 KeyName=NULL")));
}

QTEST_MAIN(TestShortcutSettings)
#include "tst_shortcut_settings.moc"
