// Keys held down on a real X server (run by run-on-xvfb.sh), whose own key repeat sends a
// release and a press for every repeat, which Qt marks as repeated only now and then: with
// the program's keystroke guard a held Return acts once and its repeats stay out of the
// field it moved the keys to, a held Esc closes the window laid over the till and not the
// till's own Esc, a held Backspace still empties a field, a hold one of whose repeats the
// server splits over a millisecond stays guarded after it, and a scanner's strokes sent back
// to back (the same key twice within one millisecond) and the keypad's "00" all arrive.
#include "AppStartup.h"
#include "KeyBoard/KeyInjector.h"
#include "KeyCounter.h"
#include "KeySeam.h"
#include "TillWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QWindow>
#include <QtTest>
#include <memory>

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease

namespace {

// The X keyboard, as a person or a scanner works it.
class XKeyboard
{
public:
    XKeyboard() : display(XOpenDisplay(nullptr)) {}
    ~XKeyboard()
    {
        if (display)
            XCloseDisplay(display);
    }
    bool open() const { return display != nullptr; }

    // The server's own repeat of held keys, on or off.
    void autoRepeat(bool on)
    {
        if (on)
            XAutoRepeatOn(display);
        else
            XAutoRepeatOff(display);
        XSync(display, False);
    }

    void press(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
        XFlush(display);
    }
    // Held for ms while the program runs on, then let go.
    void hold(KeySym sym, int ms)
    {
        press(sym, true);
        QTest::qWait(ms);
        press(sym, false);
    }
    // Strokes sent back to back, as a scanner's.
    void burst(const QList<KeySym> &syms)
    {
        for (KeySym sym : syms) {
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, CurrentTime);
        }
        XFlush(display);
    }

private:
    Display *display;
};

// Presses of a key as the X server delivers them to the window, before anything judges them.
class WindowPresses : public QObject
{
public:
    explicit WindowPresses(int key) : key(key) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched->isWindowType() && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == key)
            ++count;
        return false;
    }

private:
    int key;
};

// The times of a key's presses and releases as the X server delivers them to the window: a
// press unmarked and not at the time of the release before it is, to every rule, a keystroke.
class WindowTimes : public QObject
{
public:
    explicit WindowTimes(int key) : key(key) { qApp->installEventFilter(this); }
    int presses = 0;
    int pressesApartFromTheirRelease = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (!watched->isWindowType() || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease))
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != key)
            return false;
        if (e->type() == QEvent::KeyRelease) {
            releasedAt = k->timestamp();
        } else {
            if (presses > 0 && !k->isAutoRepeat() && k->timestamp() != releasedAt)
                ++pressesApartFromTheirRelease;
            ++presses;
        }
        return false;
    }

private:
    int key;
    ulong releasedAt = 0;
};

const int HoldMs = 1300;   // past the server's repeat delay (660 ms): about 15 repeats

} // namespace

class TestX11HeldKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void heldReturnActsOnce();
    void heldEscClosesTheWindowOverTheTill();
    void heldBackspaceEmptiesAField();
    void repeatSplitOverAMillisecond();
    void scannerAndKeypadStrokes();

private:
    void waitForKeysQuiet();

    std::unique_ptr<TillWindow> m_till;
    QLineEdit *m_scan = nullptr;
    QLineEdit *m_discount = nullptr;
    XKeyboard m_keyboard;
};

void TestX11HeldKeys::initTestCase()
{
    QVERIFY(m_keyboard.open());
    installStrokeGuard();
}

void TestX11HeldKeys::init()
{
    TestSeam<KeyInjector>::reset();
    m_till.reset(new TillWindow);
    m_scan = m_till->scan;
    m_discount = new QLineEdit(&m_till->window);
    m_discount->setObjectName("discountRateOrAmt");
    m_discount->move(0, 40);
    QVERIFY(m_till->open());
}

void TestX11HeldKeys::cleanup()
{
    m_till.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Until nothing more comes from the server.
void TestX11HeldKeys::waitForKeysQuiet()
{
    QTest::qWait(300);
}

// Return in the barcode field scans and, like the till's empty-field Return, moves the keys
// on to the discount field: held, the field scans once and the discount field gets nothing.
void TestX11HeldKeys::heldReturnActsOnce()
{
    QSignalSpy scans(m_scan, &QLineEdit::returnPressed);
    connect(m_scan, &QLineEdit::returnPressed, m_discount, [this] { m_discount->setFocus(); });
    KeyCounter discountKeys(m_discount);
    WindowPresses presses(Qt::Key_Return);

    m_keyboard.hold(XK_Return, HoldMs);
    waitForKeysQuiet();
    if (presses.count < 2)
        QSKIP("this X server does not repeat a held key");
    QCOMPARE(scans.count(), 1);
    QCOMPARE(discountKeys.count, 0);
    QCOMPARE(QApplication::focusWidget(), m_discount);

    // The next Return is a keystroke of its own.
    QSignalSpy discountReturns(m_discount, &QLineEdit::returnPressed);
    m_keyboard.burst({XK_Return});
    QTRY_COMPARE(discountReturns.count(), 1);
}

// A window laid over the till that closes on Esc, as the pay window and the settlement
// dialog do; the till's own Esc (the shift handover) counts. Esc held: the window closes,
// the till's Esc never comes; pressed anew, it does.
void TestX11HeldKeys::heldEscClosesTheWindowOverTheTill()
{
    KeyCounter handovers(m_scan, Qt::Key_Escape, KeyCounter::Presses);

    struct Overlay : QWidget {
        QLineEdit *field;
        QLineEdit *back;
        Overlay(QWidget *till, QLineEdit *back) : QWidget(till), field(new QLineEdit(this)), back(back)
        {
            setGeometry(till->rect());
        }
        void keyPressEvent(QKeyEvent *e) override
        {
            if (e->key() == Qt::Key_Escape) {
                back->setFocus();
                deleteLater();
            }
        }
    };
    QPointer<Overlay> overlay = new Overlay(&m_till->window, m_scan);
    overlay->show();
    overlay->field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), overlay->field);
    WindowPresses presses(Qt::Key_Escape);

    m_keyboard.hold(XK_Escape, HoldMs);
    waitForKeysQuiet();
    if (presses.count < 2)
        QSKIP("this X server does not repeat a held key");
    QVERIFY(overlay.isNull());
    QCOMPARE(QApplication::focusWidget(), m_scan);
    QCOMPARE(handovers.count, 0);

    m_keyboard.burst({XK_Escape});
    QTRY_COMPARE(handovers.count, 1);
}

// Backspace held in a field takes one character after the other.
void TestX11HeldKeys::heldBackspaceEmptiesAField()
{
    m_scan->setText(QStringLiteral("6901234567892"));
    WindowPresses presses(Qt::Key_Backspace);
    m_keyboard.hold(XK_BackSpace, HoldMs);
    waitForKeysQuiet();
    if (presses.count < 2)
        QSKIP("this X server does not repeat a held key");
    QCOMPARE(m_scan->text().size(), qMax(0, 13 - presses.count));
}

// Return held, its repeats sent as an X server sends them (a release and a press, here every
// 60 ms) through XTest, the server's own repeat off; the release and the press of the third
// repeat a few milliseconds apart, as the server's clock may split a pair. That repeat is a
// keystroke to every rule and scans again; the repeats after it do not.
void TestX11HeldKeys::repeatSplitOverAMillisecond()
{
    QSignalSpy scans(m_scan, &QLineEdit::returnPressed);
    WindowTimes times(Qt::Key_Return);
    m_keyboard.autoRepeat(false);
    m_keyboard.press(XK_Return, true);
    QTest::qWait(700);
    for (int i = 0; i < 20; ++i) {
        m_keyboard.press(XK_Return, false);
        if (i == 2)
            QThread::msleep(3);
        m_keyboard.press(XK_Return, true);
        QTest::qWait(60);
    }
    m_keyboard.press(XK_Return, false);
    waitForKeysQuiet();
    m_keyboard.autoRepeat(true);
    QCOMPARE(times.presses, 21);
    QVERIFY(times.pressesApartFromTheirRelease >= 1);
    QCOMPARE(scans.count(), 1 + times.pressesApartFromTheirRelease);
}

// A scanner's code with runs of one digit, sent back to back with its Return, arrives whole
// and scans once; the keypad's "00" (two strokes of the keypad's 0 through XTest) types two
// zeros.
void TestX11HeldKeys::scannerAndKeypadStrokes()
{
    QSignalSpy scans(m_scan, &QLineEdit::returnPressed);
    QList<KeySym> code;
    for (const QChar ch : QStringLiteral("6900011122233"))
        code << KeySym(XK_0 + ch.digitValue());
    m_keyboard.burst(code + QList<KeySym>{XK_Return});
    QTRY_COMPARE(scans.count(), 1);
    QCOMPARE(m_scan->text(), QStringLiteral("6900011122233"));

    m_discount->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_discount);
    QVERIFY(KeyInjector::usesXTest());
    KeyInjector::sendVirtualKey(KeyInjector::VkNumpad0);
    KeyInjector::sendVirtualKey(KeyInjector::VkNumpad0);
    QTRY_COMPARE(m_discount->text(), QStringLiteral("00"));
}

QTEST_MAIN(TestX11HeldKeys)
#include "tst_x11_held_keys.moc"
