// The keystroke guard: what a repeat is (marked, or an X server's release and press at one
// time, but never a scanner's second stroke of a key a few milliseconds on), which repeats
// may act (cursor keys and Backspace in the text field they went down in, no shortcut key),
// and, on a window with fields, that a held key edits nothing but what it may, never in a
// field the keys moved to, and that a scanner's fast strokes of one key all arrive.
#include "AppProperty.h"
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
    void repeatsNeverFollowTheFocus();
    void releaseOfAPressElsewhereGoesNowhere();
    void scannerStrokesOfOneKey();

private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
};

void TestStrokeGuard::initTestCase()
{
    StrokeGuard::install();
    StrokeGuard::install();   // once is enough; a second call adds nothing
}

void TestStrokeGuard::init()
{
    AppProperty::mykey = AppProperty::defaultShortCutKeys();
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
    QTest::newRow("at the repeat delay") << true << 1000ul << true << 1100ul << true << 1100ul << Press::Repeat;
    QTest::newRow("no times, unmarked (keys sent inside the program)") << true << 0ul << true << 0ul << false << 0ul << Press::Stroke;
    QTest::newRow("no times, marked") << true << 0ul << true << 0ul << true << 0ul << Press::Repeat;
    QTest::newRow("times of another clock") << true << 90000ul << true << 90001ul << false << 3000ul << Press::Stroke;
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
    if (shortcutUp)
        AppProperty::mykey[0] = {0, Qt::Key_Up, QStringLiteral("Up")};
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
    QCOMPARE(StrokeGuard::repeatMayAct(press, receivers.value(receiver)), expected);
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
    ulong t = 50000;
    for (int i = 0; i < keys.size(); ++i) {
        const QChar ch = keys.at(i);
        const int k = ch == QLatin1Char('\r') ? int(Qt::Key_Return) : Qt::Key_0 + ch.digitValue();
        const bool pairBefore = i > 0 && keys.at(i - 1) == ch;
        const bool pairAfter = i + 1 < keys.size() && keys.at(i + 1) == ch;
        TimedKeys::send(QEvent::KeyPress, k, QString(ch), t, pairBefore && i % 2 == 1);
        TimedKeys::send(QEvent::KeyRelease, k, QString(ch), t + 1, pairAfter && i % 2 == 0);
        t += pairAfter ? 1 : 2;
    }
    QCOMPARE(m_first->text(), QStringLiteral("6900011122233"));
    QCOMPARE(returns.count(), 1);
}

QTEST_MAIN(TestStrokeGuard)
#include "tst_stroke_guard.moc"
