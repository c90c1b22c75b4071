#include "AppProperty.h"
#include "Common.h"
#include "KeyBoard/KeyInjector.h"
#include "KeySeam.h"
#include "KeyBoard/NumberKeyboard.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDir>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// A window that hosts the keypad as the selling window and the return window do, and
// records the presses and keys that reach it itself.
class HostWindow : public QWidget
{
public:
    int mousePresses = 0;
    QList<int> keys;

protected:
    void mousePressEvent(QMouseEvent *) override { ++mousePresses; }
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

struct Host {
    std::unique_ptr<HostWindow> window{new HostWindow};
    QLineEdit *scanField = nullptr;
    NumberKeyboard *keypad = nullptr;
    QLineEdit *entry = nullptr;

    // mainWindow: the host is the selling window (AppProperty::MainWin) with "scanBarcode";
    // otherwise a return window with "scanBarcodeOrBillNo".
    explicit Host(bool mainWindow = true, QSize size = QSize(1024, 768))
    {
        window->resize(size);
        scanField = new QLineEdit(window.get());
        scanField->setObjectName(mainWindow ? QStringLiteral("scanBarcode")
                                            : QStringLiteral("scanBarcodeOrBillNo"));
        scanField->setGeometry(20, 20, 300, 30);
        if (mainWindow)
            AppProperty::MainWin = window.get();
        keypad = new NumberKeyboard(window.get());
        keypad->hide();
        entry = keypad->findChild<QLineEdit *>(QStringLiteral("NumberLineEdit"));
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        scanField->setFocus();
    }
    ~Host() { AppProperty::MainWin = nullptr; }

    // What a host does to open the keypad for a field.
    void open(const QString &title = QStringLiteral("扫描商品"))
    {
        keypad->show();
        keypad->resizeToParent(window.get());
        entry->setFocus();
        keypad->setTitle(title);
    }

    QPushButton *key(const QString &name) const
    {
        return keypad->findChild<QPushButton *>(name);
    }
    // A touch on the key: down, up, and the strokes delivered.
    void tap(const QString &name) const
    {
        QPushButton *k = key(name);
        QVERIFY2(k, qPrintable(name));
        QTest::mousePress(k, Qt::LeftButton);
        QTest::mouseRelease(k, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

QString keyName(const QString &typed)
{
    if (typed == QLatin1String("."))
        return QStringLiteral("Number_point");
    if (typed == QLatin1String("<"))
        return QStringLiteral("Number_del");
    return QStringLiteral("Number_") + typed;
}

} // namespace

class TestNumberKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keysOfTheForm_data();
    void keysOfTheForm();
    void coversTheHost();
    void typing_data();
    void typing();
    void holdingAKeySendsNothing();
    void confirm_data();
    void confirm();
    void escape_data();
    void escape();
    void closeKeepsTheText_data();
    void closeKeepsTheText();
    void keysStopAtTheKeypad();
    void veilSwallowsPresses();
    void switchAtStart_data();
    void switchAtStart();
    void switchSaves_data();
    void switchSaves();
    void editionLooks_data();
    void editionLooks();
};

void TestNumberKeyboard::init()
{
    TestSeam<KeyInjector>::reset();
    AppProperty::IsManyStores = QStringLiteral("0");
    AppProperty::defaultOpenNumberKeyBpard = 1;
    AppProperty::OpenKeyboardId = QStringLiteral("77");
    QCoreApplication::processEvents();
}

void TestNumberKeyboard::cleanup()
{
    AppProperty::IsManyStores = QStringLiteral("0");
    AppProperty::defaultOpenNumberKeyBpard = 0;
    AppProperty::OpenKeyboardId.clear();
}

void TestNumberKeyboard::keysOfTheForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QSize>("size");

    for (int d = 1; d <= 9; ++d)
        QTest::newRow(qPrintable(QString::number(d)))
            << QStringLiteral("Number_%1").arg(d) << QString::number(d) << 96 + d << QSize(60, 60);
    QTest::newRow("0") << "Number_0" << "0" << 96 << QSize(128, 60);
    QTest::newRow("point") << "Number_point" << "." << 110 << QSize(60, 60);
    QTest::newRow("backspace") << "Number_del" << "" << 8 << QSize(60, 60);
    QTest::newRow("confirm") << "Number_confirm" << QStringLiteral("确\n认") << 13 << QSize(60, 196);
}

void TestNumberKeyboard::keysOfTheForm()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QSize, size);

    Host host;
    host.open();
    QPushButton *k = host.key(name);
    QVERIFY(k);
    QCOMPARE(k->text(), text);
    QCOMPARE(k->property("keyboardCode").toInt(), code);
    QCOMPARE(k->focusPolicy(), Qt::NoFocus);
    QCOMPARE(k->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(k->size(), size);
    QCOMPARE(k->minimumSize(), size);
    // The eleven character keys wear the key sheet, the two others their own.
    const bool characterKey = name != QLatin1String("Number_del") && name != QLatin1String("Number_confirm");
    QCOMPARE(k->styleSheet().contains(QLatin1String("#434350")), characterKey);
    QCOMPARE(k->styleSheet().contains(QLatin1String("#647bae")), !characterKey);
}

void TestNumberKeyboard::coversTheHost()
{
    Host host;
    QCOMPARE(host.keypad->geometry(), QRect(0, 0, 1024, 768));
    auto *panel = host.keypad->findChild<QWidget *>(QStringLiteral("mainWidget"));
    auto *veil = host.keypad->findChild<QWidget *>(QStringLiteral("mainForm"));
    QCOMPARE(panel->size(), QSize(331, 471));
    QCOMPARE(panel->pos(), QPoint(346, 148));
    QCOMPARE(veil->geometry(), QRect(0, 0, 1024, 768));
    QCOMPARE(host.entry->size(), QSize(289, 45));
    QCOMPARE(host.keypad->findChild<QLabel *>(QStringLiteral("numberKeyBoardTitle"))->text(),
             QStringLiteral("商品关键词"));

    // The host grew (maximised): the selling window refits before opening.
    host.window->resize(1280, 800);
    host.open(QStringLiteral("无码收银"));
    QCOMPARE(host.keypad->geometry(), QRect(0, 0, 1280, 800));
    QCOMPARE(veil->size(), QSize(1280, 800));
    QCOMPARE(panel->pos(), QPoint(474, 165));
    QCOMPARE(host.keypad->findChild<QLabel *>(QStringLiteral("numberKeyBoardTitle"))->text(),
             QStringLiteral("无码收银"));
    // Every key lies inside the panel.
    for (QPushButton *k : panel->findChildren<QPushButton *>()) {
        const QRect r(k->mapTo(panel, QPoint(0, 0)), k->size());
        QVERIFY2(panel->rect().contains(r), qPrintable(k->objectName()));
    }

    QCoreApplication::processEvents();
    const QString dir = qEnvironmentVariableIsSet("SHOTS_DIR") ? qEnvironmentVariable("SHOTS_DIR")
                                                               : QDir::currentPath();
    QDir().mkpath(dir);
    QVERIFY(WidgetDriver::grab(host.window.get(), QDir(dir).filePath(QStringLiteral("numberkeyboard.png"))));
}

void TestNumberKeyboard::typing_data()
{
    QTest::addColumn<QString>("keys");     // "<" is backspace
    QTest::addColumn<int>("limit");        // host's limit: 0 none, n digits with two decimals
    QTest::addColumn<QString>("expected");

    QTest::newRow("digits") << "1234567890" << 0 << "1234567890";
    QTest::newRow("point") << "12.5" << 0 << "12.5";
    QTest::newRow("backspace") << "12<3" << 0 << "13";
    QTest::newRow("backspace on empty") << "<<1" << 0 << "1";
    QTest::newRow("limit 6 digits") << "1234567" << 6 << "123456";
    QTest::newRow("limit two decimals") << "1.234" << 6 << "1.23";
    QTest::newRow("limit one point") << "1..5" << 6 << "1.5";
}

void TestNumberKeyboard::typing()
{
    QFETCH(QString, keys);
    QFETCH(int, limit);
    QFETCH(QString, expected);

    Host host;
    host.open();
    if (limit)
        Common::setLineEditInputNumber(host.entry, limit);
    for (const QChar c : keys)
        host.tap(keyName(c));
    QCOMPARE(host.entry->text(), expected);
    // The keys never took the focus from the entry line.
    QCOMPARE(QApplication::focusWidget(), host.entry);
    QVERIFY(host.keypad->isVisible());
}

void TestNumberKeyboard::holdingAKeySendsNothing()
{
    Host host;
    host.open();
    QPushButton *seven = host.key(QStringLiteral("Number_7"));
    QTest::mousePress(seven, Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(host.entry->text(), QString());
    QTest::mouseRelease(seven, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(host.entry->text(), QStringLiteral("7"));
}

void TestNumberKeyboard::confirm_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("how");

    QTest::newRow("key") << "12.5" << "key";
    QTest::newRow("Return") << "3" << "return";
    QTest::newRow("Enter") << "690" << "enter";
    QTest::newRow("empty") << "" << "key";
}

void TestNumberKeyboard::confirm()
{
    QFETCH(QString, keys);
    QFETCH(QString, how);

    Host host;
    host.open();
    Common::setLineEditInputNumber(host.entry, 9);
    for (const QChar c : keys)
        host.tap(keyName(c));

    // The host's slot runs while the keypad is still up with the text in place.
    QStringList received;
    QObject::connect(host.keypad, &NumberKeyboard::inputMessage, host.window.get(), [&](const QString &text) {
        received << text;
        QVERIFY(host.keypad->isVisible());
        QCOMPARE(host.entry->text(), text);
    });
    if (how == QLatin1String("key"))
        host.tap(QStringLiteral("Number_confirm"));
    else
        QTest::keyClick(host.entry, how == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Enter,
                        how == QLatin1String("enter") ? Qt::KeypadModifier : Qt::NoModifier);

    QCOMPARE(received, QStringList{keys});
    QCOMPARE(host.entry->text(), QString());
    QVERIFY(!host.entry->validator());
    QVERIFY(!host.keypad->isVisible());
}

void TestNumberKeyboard::escape_data()
{
    QTest::addColumn<bool>("mainWindow");
    QTest::newRow("selling window") << true;
    QTest::newRow("return window") << false;
}

void TestNumberKeyboard::escape()
{
    QFETCH(bool, mainWindow);
    Host host(mainWindow);
    host.open();
    Common::setLineEditInputNumber(host.entry, 6);
    host.tap(QStringLiteral("Number_4"));
    QSignalSpy sent(host.keypad, &NumberKeyboard::inputMessage);

    QTest::keyClick(host.entry, Qt::Key_Escape);

    QCOMPARE(sent.count(), 0);
    QVERIFY(!host.keypad->isVisible());
    QCOMPARE(host.entry->text(), QString());
    QVERIFY(!host.entry->validator());
    QCOMPARE(QApplication::focusWidget(), host.scanField);
    QVERIFY(host.window->keys.isEmpty());
}

void TestNumberKeyboard::closeKeepsTheText_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("close") << "close";
    QTest::newRow("cancel") << "btn_cancel";
}

void TestNumberKeyboard::closeKeepsTheText()
{
    QFETCH(QString, button);
    Host host;
    host.open();
    Common::setLineEditInputNumber(host.entry, 6);
    host.tap(QStringLiteral("Number_8"));
    host.tap(QStringLiteral("Number_1"));
    QSignalSpy sent(host.keypad, &NumberKeyboard::inputMessage);

    QTest::mouseClick(host.key(button), Qt::LeftButton);

    QVERIFY(!host.keypad->isVisible());
    QCOMPARE(sent.count(), 0);
    QCOMPARE(host.entry->text(), QStringLiteral("81"));
    QVERIFY(host.entry->validator());
    // Next time the same text is there.
    host.open();
    QCOMPARE(host.entry->text(), QStringLiteral("81"));
}

void TestNumberKeyboard::keysStopAtTheKeypad()
{
    Host host;
    host.open();
    // Keys the entry line passes on (a function key, a shortcut) end at the keypad.
    QTest::keyClick(host.entry, Qt::Key_F5);
    QTest::keyClick(host.entry, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(host.entry, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(host.keypad->isVisible());
    QVERIFY(host.window->keys.isEmpty());
}

void TestNumberKeyboard::veilSwallowsPresses()
{
    Host host;
    host.open();
    auto *veil = host.keypad->findChild<QWidget *>(QStringLiteral("mainForm"));
    auto *panel = host.keypad->findChild<QWidget *>(QStringLiteral("mainWidget"));
    QTest::mouseClick(veil, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 420));
    QCOMPARE(host.window->mousePresses, 0);
    QVERIFY(host.keypad->isVisible());
    QCOMPARE(host.entry->text(), QString());
}

void TestNumberKeyboard::switchAtStart_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("0 off") << 0 << false;
    QTest::newRow("1 on") << 1 << true;
    QTest::newRow("2 on") << 2 << true;
}

void TestNumberKeyboard::switchAtStart()
{
    QFETCH(int, value);
    QFETCH(bool, on);

    AppProperty::defaultOpenNumberKeyBpard = 1;
    Host host;
    auto *sw = host.key(QStringLiteral("openBoard"));
    // The host loads the store setting after building the keypad: the keypad shows it when it
    // opens, and again after it changed while the keypad was hidden.
    AppProperty::defaultOpenNumberKeyBpard = value;
    host.open();
    QCOMPARE(sw->styleSheet().contains(QLatin1String("open.png")), on);
    QCOMPARE(sw->styleSheet().contains(QLatin1String("close.png")), !on);
    host.keypad->hide();
    AppProperty::defaultOpenNumberKeyBpard = on ? 0 : 1;
    host.open();
    QCOMPARE(sw->styleSheet().contains(QLatin1String("open.png")), !on);
}

void TestNumberKeyboard::switchSaves_data()
{
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<bool>("saved");

    QTest::newRow("text true") << R"({"IsSuccess":"true","Data":"","Message":""})" << true;
    QTest::newRow("text false") << R"({"IsSuccess":"false","Message":"该设置不能在前台修改"})" << false;
    QTest::newRow("json true") << R"({"IsSuccess":true})" << true;
    // A reply that does not say the setting was stored changes nothing for the hosts.
    QTest::newRow("json false") << R"({"IsSuccess":false})" << false;
    QTest::newRow("no key") << R"({"Data":""})" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not json") << "<html>502</html>" << false;
}

void TestNumberKeyboard::switchSaves()
{
    QFETCH(QString, replyText);
    QFETCH(bool, saved);

    ScriptedBackOffice office;
    office.install();
    office.onText(wire::request::SaveSysConfig.method, replyText);
    ScriptedDialogs dialogs;

    Host host;
    host.open();
    auto *sw = host.key(QStringLiteral("openBoard"));
    QVERIFY(sw->styleSheet().contains(QLatin1String("open.png")));

    QTest::mouseClick(sw, Qt::LeftButton);

    QCOMPARE(office.count(wire::request::SaveSysConfig.method), 1);
    const ScriptedBackOffice::Request request = office.requests().constLast();
    QCOMPARE(request.service, QLatin1String(wire::request::SaveSysConfig.service));
    QCOMPARE(request.route, QLatin1String(wire::request::SaveSysConfig.route));
    const QJsonObject params = request.paramsObject();
    QCOMPARE(params.value(QStringLiteral("ConfigValue")), QJsonValue(0));
    QCOMPARE(params.value(QStringLiteral("ConfigCode")).toString(), QLatin1String(wire::OpenKeyboardSetting));
    QCOMPARE(params.value(QStringLiteral("Id")).toString(), QStringLiteral("77"));

    // The switch shows the value in force: the new one after a save, the old one otherwise.
    QCOMPARE(sw->styleSheet().contains(QLatin1String("close.png")), saved);
    QCOMPARE(AppProperty::defaultOpenNumberKeyBpard, saved ? 0 : 1);
    QCOMPARE(dialogs.hasBanner(3, QStringLiteral("设置失败")), !saved);
    QCOMPARE(QApplication::focusWidget(), host.entry);

    // A second press asks again for the opposite of what is in force.
    dialogs.clear();
    QTest::mouseClick(sw, Qt::LeftButton);
    QCOMPARE(office.requests().constLast().paramsObject().value(QStringLiteral("ConfigValue")),
             QJsonValue(saved ? 1 : 0));
    QCOMPARE(sw->styleSheet().contains(QLatin1String("open.png")), true);
    QCOMPARE(AppProperty::defaultOpenNumberKeyBpard, 1);
}

void TestNumberKeyboard::editionLooks_data()
{
    QTest::addColumn<QString>("manyStores");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("closePicture");
    QTest::addColumn<QString>("shot");
    QTest::newRow("single store") << "0" << "#337cc9" << "popCloseNormal.png" << "numberkeyboard_store.png";
    QTest::newRow("chain store") << "1" << "#23c499" << "Cexit1.png" << "numberkeyboard_chain.png";
}

void TestNumberKeyboard::editionLooks()
{
    QFETCH(QString, manyStores);
    QFETCH(QString, colour);
    QFETCH(QString, closePicture);
    QFETCH(QString, shot);

    AppProperty::IsManyStores = manyStores;
    ScriptedDialogs dialogs;
    Host host;
    host.open(QStringLiteral("折扣"));
    QVERIFY(dialogs.alerts.isEmpty());
    for (const char *name : {"TitleWidget1", "TitleWidget2", "close", "NumberLineEdit", "btn_cancel"}) {
        const QString sheet = host.keypad->findChild<QWidget *>(QLatin1String(name))->styleSheet();
        QVERIFY2(sheet.contains(colour) && sheet.contains(closePicture), name);
    }
    for (const char *path : {":/qss/resource/qss/keyboard/key.qss", ":/images/resource/images/open.png",
                             ":/images/resource/images/close.png", ":/images/resource/images/delete.png"})
        QVERIFY2(QFile::exists(QLatin1String(path)), path);

    host.tap(QStringLiteral("Number_9"));
    host.tap(QStringLiteral("Number_point"));
    host.tap(QStringLiteral("Number_5"));
    const QString dir = qEnvironmentVariableIsSet("SHOTS_DIR") ? qEnvironmentVariable("SHOTS_DIR")
                                                               : QDir::currentPath();
    QDir().mkpath(dir);
    QVERIFY(WidgetDriver::grab(host.window.get(), QDir(dir).filePath(shot)));
}

QTEST_MAIN(TestNumberKeyboard)
#include "tst_numberkeyboard.moc"
