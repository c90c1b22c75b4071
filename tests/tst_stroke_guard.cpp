// The keystroke guard: what a repeat is (marked, or an X server's release and press at one
// time, but never a scanner's second stroke of a key it let go a few milliseconds after
// pressing it), which repeats may act (cursor keys and Backspace in the text field they went
// down in, none of the command keys it was given), and, on a window with fields, that a held
// key edits nothing but what it may, never in a field the keys moved to, that a hold one of
// whose repeats looked like a keystroke stays guarded, and that a scanner's fast strokes of
// one key all arrive, also across the wrap of the window system's clock.
#include "KeyCounter.h"
#include "StrokeGuard.h"
#include "TimedKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>
#include <memory>

using Press = StrokeGuard::Press;
using TimedKeys::Repeats;
Q_DECLARE_METATYPE(StrokeGuard::Press)

class TestStrokeGuard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void judge_data();
    void judge();
    void repeatMayAct_data();
    void repeatMayAct();
    void heldBackspace_data();
    void heldBackspace();
    void heldReturnReturnsOnce_data();
    void heldReturnReturnsOnce();
    void holdMisjudgedOnce_data();
    void holdMisjudgedOnce();
    void heldCommandKeyActsOnce();
    void repeatsNeverFollowTheFocus();
    void releaseOfAPressElsewhereGoesNowhere();
    void scannerStrokesOfOneKey();
    void scannerAcrossTheClocksWrap();

private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
};

namespace {

// The command keys of this test's application: Left, as a store may bind it.
bool leftIsCommand(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Left && key.modifiers() == Qt::NoModifier;
}

// A key time on the window system's 32-bit clock.
ulong onClock(quint64 ms)
{
    return ulong(quint32(ms));
}

} // namespace

void TestStrokeGuard::initTestCase()
{
    StrokeGuard::install(leftIsCommand);
    StrokeGuard::install();   // once is enough; a second call changes nothing
}

void TestStrokeGuard::init()
{
    m_window.reset(new QWidget);
    m_window->resize(400, 120);
    m_first = new QLineEdit(m_window.get());
    m_second = new QLineEdit(m_window.get());
    m_second->move(0, 40);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    m_first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_first);
}

void TestStrokeGuard::cleanup()
{
    m_window.reset();
}

void TestStrokeGuard::judge_data()
{
    QTest::addColumn<bool>("known");          // anything known of the key
    QTest::addColumn<ulong>("pressedAt");
    QTest::addColumn<bool>("released");
    QTest::addColumn<ulong>("releasedAt");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<ulong>("time");
    QTest::addColumn<Press>("expected");

    QTest::newRow("first press") << false << 0ul << false << 0ul << false << 5000ul << Press::Stroke;
    QTest::newRow("marked, key pressed elsewhere") << false << 0ul << false << 0ul << true << 5000ul << Press::Repeat;
    QTest::newRow("marked while down (Windows)") << true << 1000ul << false << 0ul << true << 1500ul << Press::Repeat;
    QTest::newRow("marked while down, no times") << true << 0ul << false << 0ul << true << 0ul << Press::Repeat;
    QTest::newRow("unmarked while down: its release went elsewhere") << true << 1000ul << false << 0ul << false << 1500ul << Press::Stroke;
    QTest::newRow("X server pair, unmarked") << true << 1000ul << true << 1660ul << false << 1660ul << Press::Repeat;
    QTest::newRow("X server pair, marked") << true << 1000ul << true << 1660ul << true << 1660ul << Press::Repeat;
    QTest::newRow("X server pair of a key pressed elsewhere") << true << 0ul << true << 1660ul << false << 1660ul << Press::Repeat;
    QTest::newRow("pressed again by hand") << true << 1000ul << true << 1080ul << false << 1150ul << Press::Stroke;
    QTest::newRow("scanner, same millisecond") << true << 1000ul << true << 1001ul << false << 1001ul << Press::Stroke;
    QTest::newRow("scanner, marked by Qt") << true << 1000ul << true << 1001ul << true << 1003ul << Press::Stroke;
    QTest::newRow("scanner, let go within its hold") << true << 1000ul << true << 1019ul << true << 1019ul << Press::Stroke;
    QTest::newRow("a fast keyboard's repeat (33 ms)") << true << 1000ul << true << 1033ul << true << 1033ul << Press::Repeat;
    QTest::newRow("first repeat, delay under 100 ms") << true << 1000ul << true << 1080ul << false << 1080ul << Press::Repeat;
    QTest::newRow("pair after a repeat taken for a stroke") << true << 1701ul << true << 1740ul << false << 1740ul << Press::Repeat;
    QTest::newRow("scanner across the clock's wrap") << true << 4294967295ul << true << 1ul << true << 2ul << Press::Stroke;
    QTest::newRow("X server pair across the clock's wrap") << true << 4294967290ul << true << 30ul << false << 30ul << Press::Repeat;
    QTest::newRow("no times, unmarked (keys sent inside the program)") << true << 0ul << true << 0ul << false << 0ul << Press::Stroke;
    QTest::newRow("no times, marked") << true << 0ul << true << 0ul << true << 0ul << Press::Repeat;
    QTest::newRow("times of another clock") << true << 90000ul << true << 90001ul << false << 3000ul << Press::Stroke;
    QTest::newRow("press time unknown, X server pair") << true << 0ul << true << 1003ul << false << 1003ul << Press::Repeat;
}

void TestStrokeGuard::judge()
{
    QFETCH(bool, known);
    QFETCH(ulong, pressedAt);
    QFETCH(bool, released);
    QFETCH(ulong, releasedAt);
    QFETCH(bool, marked);
    QFETCH(ulong, time);
    QFETCH(Press, expected);
    StrokeGuard::Hold hold;
    hold.pressedAt = pressedAt;
    hold.released = released;
    hold.releasedAt = releasedAt;
    QCOMPARE(StrokeGuard::judge(known ? &hold : nullptr, marked, time), expected);
}

void TestStrokeGuard::repeatMayAct_data()
{
    QTest::addColumn<QString>("receiver");   // "field", "read-only field", "table", "combo", "spin", "window"
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("shortcutUp");    // Up made one of the store's shortcut keys
    QTest::addColumn<bool>("expected");

    const int none = Qt::NoModifier;
    QTest::newRow("Backspace in a field") << "field" << int(Qt::Key_Backspace) << none << false << true;
    QTest::newRow("Backspace in a read-only field") << "read-only field" << int(Qt::Key_Backspace) << none << false << false;
    QTest::newRow("Left in a read-only field") << "read-only field" << int(Qt::Key_Left) << none << false << true;
    QTest::newRow("Shift+Right in a field") << "field" << int(Qt::Key_Right) << int(Qt::ShiftModifier) << false << true;
    QTest::newRow("Down in a field") << "field" << int(Qt::Key_Down) << none << false << true;
    QTest::newRow("Down in a table") << "table" << int(Qt::Key_Down) << none << false << true;
    QTest::newRow("Down in a combo box's field") << "combo" << int(Qt::Key_Down) << none << false << false;
    QTest::newRow("Up in a spin box's field") << "spin" << int(Qt::Key_Up) << none << false << false;
    QTest::newRow("Up, a shortcut key") << "field" << int(Qt::Key_Up) << none << true << false;
    QTest::newRow("Ctrl+Backspace") << "field" << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << false << false;
    QTest::newRow("Delete (a shortcut key)") << "field" << int(Qt::Key_Delete) << none << false << false;
    QTest::newRow("Return") << "field" << int(Qt::Key_Return) << none << false << false;
    QTest::newRow("Space") << "field" << int(Qt::Key_Space) << none << false << false;
    QTest::newRow("a digit") << "field" << int(Qt::Key_0) << none << false << false;
    QTest::newRow("Escape") << "window" << int(Qt::Key_Escape) << none << false << false;
    QTest::newRow("Backspace on a window") << "window" << int(Qt::Key_Backspace) << none << false << false;
}

void TestStrokeGuard::repeatMayAct()
{
    QFETCH(QString, receiver);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, shortcutUp);
    QFETCH(bool, expected);
    const StrokeGuard::IsShortcut isShortcut = [shortcutUp](const QKeyEvent &k) {
        return k.modifiers() == Qt::NoModifier
               && (k.key() == Qt::Key_Delete || (shortcutUp && k.key() == Qt::Key_Up));
    };
    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *readOnly = new QLineEdit(&window);
    readOnly->setReadOnly(true);
    auto *table = new QTableView(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    auto *spin = new QSpinBox(&window);
    const QMap<QString, QWidget *> receivers{{"field", field}, {"read-only field", readOnly}, {"table", table},
                                             {"combo", combo->lineEdit()}, {"spin", spin->findChild<QLineEdit *>()},
                                             {"window", &window}};
    QVERIFY(receivers.value(receiver));
    const QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
    QCOMPARE(StrokeGuard::repeatMayAct(press, receivers.value(receiver), isShortcut), expected);
    if (!shortcutUp)   // with no command keys given, only what the key and the widget allow
        QCOMPARE(StrokeGuard::repeatMayAct(press, receivers.value(receiver), {}),
                 expected);
}

void TestStrokeGuard::heldBackspace_data()
{
    QTest::addColumn<Repeats>("repeats");
    QTest::newRow("X server") << Repeats::XServer;
    QTest::newRow("marked repeats") << Repeats::Marked;
}

// The cashier holds Backspace to empty a field: every repeat takes a character.
void TestStrokeGuard::heldBackspace()
{
    QFETCH(Repeats, repeats);
    m_first->setText(QStringLiteral("6901234567892"));
    TimedKeys::hold(Qt::Key_Backspace, QStringLiteral("\b"), 10000, 5, repeats);
    QCOMPARE(m_first->text(), QStringLiteral("6901234"));
}

void TestStrokeGuard::heldReturnReturnsOnce_data()
{
    heldBackspace_data();
}

// Return held in a field that acts on it: it acts once; a digit held types once.
void TestStrokeGuard::heldReturnReturnsOnce()
{
    QFETCH(Repeats, repeats);
    QSignalSpy returns(m_first, &QLineEdit::returnPressed);
    TimedKeys::hold(Qt::Key_Return, QStringLiteral("\r"), 20000, 10, repeats);
    QCOMPARE(returns.count(), 1);
    TimedKeys::hold(Qt::Key_5, QStringLiteral("5"), 22000, 10, repeats);
    QCOMPARE(m_first->text(), QStringLiteral("5"));
    // Pressed anew, each keystroke acts.
    TimedKeys::key(Qt::Key_Return, QStringLiteral("\r"), 24000);
    TimedKeys::key(Qt::Key_Return, QStringLiteral("\r"), 24100);
    QCOMPARE(returns.count(), 3);
}

void TestStrokeGuard::holdMisjudgedOnce_data()
{
    QTest::addColumn<quint64>("start");
    QTest::addColumn<int>("delay");   // from the press to the first repeat
    QTest::addColumn<int>("split");   // the repeat whose press comes a millisecond after its release; -1 none
    QTest::addColumn<int>("expected");

    // Split, a repeat is taken for a keystroke (the window system gives nothing to tell it
    // from one) and acts; the repeats after it are repeats again.
    QTest::newRow("a repeat's release and press a millisecond apart") << quint64(60000) << 660 << 3 << 2;
    QTest::newRow("a keyboard repeating 80 ms after the press") << quint64(62000) << 80 << -1 << 1;
    QTest::newRow("held across the clock's wrap") << quint64(4294967295u - 400) << 660 << -1 << 1;
    QTest::newRow("split across the clock's wrap") << quint64(4294967295u - 700) << 660 << 2 << 2;
}

// Return held for 20 repeats, as an X server sends them (a release and a press at one time
// every 40 ms, every third pair marked), times on the window system's 32-bit clock.
void TestStrokeGuard::holdMisjudgedOnce()
{
    QFETCH(quint64, start);
    QFETCH(int, delay);
    QFETCH(int, split);
    QFETCH(int, expected);
    QSignalSpy returns(m_first, &QLineEdit::returnPressed);
    const QString cr = QStringLiteral("\r");
    TimedKeys::send(QEvent::KeyPress, Qt::Key_Return, cr, onClock(start));
    TimedKeys::settle();
    quint64 t = start + quint64(delay);
    for (int i = 0; i < 20; ++i, t += 40) {
        const bool marked = i % 3 == 2 && i != split;
        TimedKeys::send(QEvent::KeyRelease, Qt::Key_Return, cr, onClock(t), marked);
        TimedKeys::send(QEvent::KeyPress, Qt::Key_Return, cr, onClock(i == split ? t + 1 : t), marked);
        TimedKeys::settle();
    }
    TimedKeys::send(QEvent::KeyRelease, Qt::Key_Return, cr, onClock(t));
    TimedKeys::settle();
    QCOMPARE(returns.count(), expected);
}

// The command keys the guard was given never repeat, even where a cursor key would: held
// Left moves the cursor once, held Right on every repeat.
void TestStrokeGuard::heldCommandKeyActsOnce()
{
    m_first->setText(QStringLiteral("6901234567892"));
    TimedKeys::hold(Qt::Key_Left, QString(), 70000, 5);
    QCOMPARE(m_first->cursorPosition(), 12);
    m_first->setCursorPosition(0);
    TimedKeys::hold(Qt::Key_Right, QString(), 72000, 5);
    QCOMPARE(m_first->cursorPosition(), 6);
}

// A Return that moves the keys on to the next field, held: its repeats and its release stay
// out of that field, also a held Backspace's, whose repeats may act only where they began.
void TestStrokeGuard::repeatsNeverFollowTheFocus()
{
    connect(m_first, &QLineEdit::returnPressed, m_second, [this] { m_second->setFocus(); });
    QSignalSpy secondReturns(m_second, &QLineEdit::returnPressed);
    KeyCounter secondKeys(m_second);
    m_second->setText(QStringLiteral("12"));

    TimedKeys::hold(Qt::Key_Return, QStringLiteral("\r"), 30000, 10);
    QCOMPARE(QApplication::focusWidget(), m_second);
    QCOMPARE(secondReturns.count(), 0);
    QCOMPARE(secondKeys.count, 0);

    m_first->setText(QStringLiteral("345"));
    m_first->setFocus();
    TimedKeys::send(QEvent::KeyPress, Qt::Key_Backspace, QStringLiteral("\b"), 32000);
    QCOMPARE(m_first->text(), QStringLiteral("34"));
    m_second->setFocus();   // the program moves the keys while Backspace is down
    TimedKeys::repeatAndLetGo(Qt::Key_Backspace, QStringLiteral("\b"), 32000, 5);
    QCOMPARE(m_second->text(), QStringLiteral("12"));
    QCOMPARE(m_first->text(), QStringLiteral("34"));
    QCOMPARE(secondKeys.count, 0);
}

// The press went to another window (a box that closed with it): the release finds the
// field, which does not get it, nor a marked repeat of it.
void TestStrokeGuard::releaseOfAPressElsewhereGoesNowhere()
{
    KeyCounter keys(m_first);
    {
        QWidget box;
        auto *button = new QLineEdit(&box);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.activateWindow();
        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        TimedKeys::send(QEvent::KeyPress, Qt::Key_Escape, QStringLiteral("\x1b"), 40000);
    }
    m_window->activateWindow();
    m_first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_first);
    TimedKeys::repeatAndLetGo(Qt::Key_Escape, QStringLiteral("\x1b"), 40000, 3, Repeats::Marked);
    QCOMPARE(keys.count, 0);
    TimedKeys::key(Qt::Key_Escape, QStringLiteral("\x1b"), 42000);
    QCOMPARE(keys.count, 2);
}

// A scanner strokes "000111222333" 2 ms apart, each stroke's release at the time of the
// next stroke of the same key; Qt marks some of those presses as repeats. Every digit
// arrives, and the Return once.
void TestStrokeGuard::scannerStrokesOfOneKey()
{
    QSignalSpy returns(m_first, &QLineEdit::returnPressed);
    const QString keys = QStringLiteral("6900011122233\r");
    quint64 t = 50000;
    for (int i = 0; i < keys.size(); ++i) {
        const QChar ch = keys.at(i);
        const int k = ch == QLatin1Char('\r') ? int(Qt::Key_Return) : Qt::Key_0 + ch.digitValue();
        const bool pairBefore = i > 0 && keys.at(i - 1) == ch;
        const bool pairAfter = i + 1 < keys.size() && keys.at(i + 1) == ch;
        TimedKeys::send(QEvent::KeyPress, k, QString(ch), onClock(t), pairBefore && i % 2 == 1);
        TimedKeys::send(QEvent::KeyRelease, k, QString(ch), onClock(t + 1), pairAfter && i % 2 == 0);
        t += pairAfter ? 1 : 2;
    }
    QCOMPARE(m_first->text(), QStringLiteral("6900011122233"));
    QCOMPARE(returns.count(), 1);
}

// The clock wraps while the scanner holds a 0 (pressed at its last millisecond, let go at 1;
// a time of exactly 0 would read as no time): the next 0, which Qt marks, still arrives.
void TestStrokeGuard::scannerAcrossTheClocksWrap()
{
    QSignalSpy returns(m_first, &QLineEdit::returnPressed);
    const QString zero = QStringLiteral("0");
    TimedKeys::send(QEvent::KeyPress, Qt::Key_0, zero, 4294967293ul);
    TimedKeys::send(QEvent::KeyRelease, Qt::Key_0, zero, 4294967294ul);
    TimedKeys::send(QEvent::KeyPress, Qt::Key_0, zero, 4294967295ul);
    TimedKeys::send(QEvent::KeyRelease, Qt::Key_0, zero, 1ul, true);
    TimedKeys::send(QEvent::KeyPress, Qt::Key_0, zero, 1ul, true);
    TimedKeys::send(QEvent::KeyRelease, Qt::Key_0, zero, 2ul);
    TimedKeys::enter(3);
    QCOMPARE(m_first->text(), QStringLiteral("000"));
    QCOMPARE(returns.count(), 1);
}

QTEST_MAIN(TestStrokeGuard)
#include "tst_stroke_guard.moc"
