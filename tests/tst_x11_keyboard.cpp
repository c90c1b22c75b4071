// The on-screen keyboard on a real X server (run by run-on-xvfb.sh): its strokes go
// through XTest and come back from the server as the keyboard's own key events, and the
// case key follows the X keyboard's Caps Lock, also when a hardware key toggles it.
#include "AppProperty.h"
#include "KeyBoard/KeyBoard.h"
#include "KeyBoard/KeyInjector.h"
#include "KeySeam.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease

namespace {

// Native scan codes of the key presses that reach a widget: an X server's events carry
// the key code, key events posted inside the program carry none.
class PressRecorder : public QObject
{
public:
    QList<quint32> scanCodes;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            scanCodes << static_cast<QKeyEvent *>(e)->nativeScanCode();
        return false;
    }
};

// A hardware key of the X keyboard, pressed and released.
void pressHardwareKey(KeySym sym)
{
    Display *display = XOpenDisplay(nullptr);
    QVERIFY(display);
    const KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XCloseDisplay(display);
}

QString letterCaption(KeyBoard *keyboard)
{
    return keyboard->findChild<QPushButton *>(QStringLiteral("pushButton_a"))->text();
}

} // namespace

class TestX11KeyBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typesThroughTheXServer();
    void caseKeyTogglesTheXCapsLock();
    void hardwareCapsLockTurnsTheCaptions();

private:
    void tap(const QString &key);

    std::unique_ptr<QWidget> window;
    QLineEdit *edit = nullptr;
    KeyBoard *keyboard = nullptr;
};

void TestX11KeyBoard::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the X11 platform (the test runs through run-on-xvfb.sh)");
    QVERIFY2(KeyInjector::usesXTest(), "the X server offers XTest, so the keyboard must use it");
}

void TestX11KeyBoard::init()
{
    window.reset(new QWidget);
    window->resize(1024, 768);
    edit = new QLineEdit(window.get());
    edit->setGeometry(20, 20, 300, 30);
    keyboard = new KeyBoard(window.get());
    AppProperty::KeyBoard = keyboard;
    keyboard->resize(1024, 315);
    keyboard->move(3, 450);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    edit->setFocus();
    keyboard->show();
    QTRY_VERIFY(edit->hasFocus());
}

void TestX11KeyBoard::cleanup()
{
    // Leave the X keyboard as it was found.
    if (KeyInjector::capsLock())
        pressHardwareKey(XK_Caps_Lock);
    QTRY_VERIFY(!KeyInjector::capsLock());
    TestSeam<KeyInjector>::reset();
    AppProperty::KeyBoard = nullptr;
    window.reset();
}

void TestX11KeyBoard::tap(const QString &key)
{
    QPushButton *button = keyboard->findChild<QPushButton *>(QStringLiteral("pushButton_") + key);
    QVERIFY2(button, qPrintable(key));
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
}

void TestX11KeyBoard::typesThroughTheXServer()
{
    PressRecorder recorder;
    edit->installEventFilter(&recorder);
    // A letter, a shifted character, keypad digits and point, punctuation, Backspace.
    for (const char *key : {"q", "exclamate", "1", "point", "0", "semicolon", "z", "delete"})
        tap(QLatin1String(key));
    QTRY_COMPARE(edit->text(), QStringLiteral("q!1.0;"));
    QVERIFY(edit->hasFocus());
    QVERIFY(!recorder.scanCodes.isEmpty());
    for (quint32 code : qAsConst(recorder.scanCodes))
        QVERIFY2(code != 0, "a key event that did not come from the X server");
}

void TestX11KeyBoard::caseKeyTogglesTheXCapsLock()
{
    tap(QStringLiteral("upper"));
    QTRY_VERIFY(KeyInjector::capsLock());
    QCOMPARE(letterCaption(keyboard), QStringLiteral("A"));
    tap(QStringLiteral("a"));
    QTRY_COMPARE(edit->text(), QStringLiteral("A"));
    // The poll (each second; one tick stepped here) finds the state it already shows and
    // changes nothing.
    QTimer *casePoll = nullptr;
    for (QTimer *timer : keyboard->findChildren<QTimer *>())
        if (timer->interval() == 1000 && timer->isActive())
            casePoll = timer;
    QVERIFY(casePoll);
    QVERIFY(QMetaObject::invokeMethod(casePoll, "timeout"));
    QCOMPARE(letterCaption(keyboard), QStringLiteral("A"));

    tap(QStringLiteral("upper"));
    QTRY_VERIFY(!KeyInjector::capsLock());
    tap(QStringLiteral("a"));
    QTRY_COMPARE(edit->text(), QStringLiteral("Aa"));
    QCOMPARE(letterCaption(keyboard), QStringLiteral("a"));
}

void TestX11KeyBoard::hardwareCapsLockTurnsTheCaptions()
{
    QCOMPARE(letterCaption(keyboard), QStringLiteral("a"));
    pressHardwareKey(XK_Caps_Lock);
    // The poll runs every 1000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(letterCaption(keyboard), QStringLiteral("A"), 1500);
    QCOMPARE(keyboard->findChild<QPushButton *>(QStringLiteral("pushButton_upper"))->text(),
             QStringLiteral("小写"));
    tap(QStringLiteral("b"));
    QTRY_COMPARE(edit->text(), QStringLiteral("B"));

    pressHardwareKey(XK_Caps_Lock);
    QTRY_COMPARE_WITH_TIMEOUT(letterCaption(keyboard), QStringLiteral("a"), 1500);
}

QTEST_MAIN(TestX11KeyBoard)
#include "tst_x11_keyboard.moc"
