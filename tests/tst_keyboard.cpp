#include "AppProperty.h"
#include "KeyBoard/KeyBoard.h"
#include "KeyBoard/KeyInjector.h"
#include "KeySeam.h"
#include "TestHome.h"
#include "WidgetDriver.h"

#include <QDir>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Records the key events that reach a widget, as "P" or "R", key, modifiers and text.
class KeyRecorder : public QObject
{
public:
    QStringList events;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(e);
            const QString key = k->key() == Qt::Key_Shift     ? QStringLiteral("Shift")
                                : k->key() == Qt::Key_Control ? QStringLiteral("Ctrl")
                                                              : QKeySequence(k->key()).toString();
            events << QStringLiteral("%1 %2 %3 %4")
                          .arg(e->type() == QEvent::KeyPress ? "P" : "R")
                          .arg(key)
                          .arg(int(k->modifiers()), 0, 16)
                          .arg(QString::fromLatin1(k->text().toUtf8().toHex()));
        }
        return false;
    }
};

// A window that borrows the keyboard the way the program's windows do: a field with the
// focus, optionally a "showKeyBoard" button, the keyboard placed at the bottom.
struct Host {
    std::unique_ptr<QWidget> window{new QWidget};
    QLineEdit *edit = nullptr;
    QPushButton *showButton = nullptr;
    KeyBoard *keyboard = nullptr;

    explicit Host(bool withShowButton = true)
    {
        window->resize(1024, 768);
        edit = new QLineEdit(window.get());
        edit->setObjectName(QStringLiteral("edit"));
        edit->setGeometry(20, 20, 300, 30);
        if (withShowButton) {
            showButton = new QPushButton(window.get());
            showButton->setObjectName(QStringLiteral("showKeyBoard"));
            showButton->setFocusPolicy(Qt::NoFocus);
            showButton->setGeometry(10, 690, 70, 70);
        }
        keyboard = new KeyBoard(nullptr);
        AppProperty::KeyBoard = keyboard;
        keyboard->setParent(window.get());
        keyboard->resize(1024, 315);
        keyboard->move(3, 450);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        edit->setFocus();
        if (showButton) {
            showButton->hide();
        }
        keyboard->show();
    }
    ~Host() { AppProperty::KeyBoard = nullptr; }

    QPushButton *key(const QString &name) const
    {
        return keyboard->findChild<QPushButton *>(QStringLiteral("pushButton_") + name);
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
    void tapAll(const QStringList &names) const
    {
        for (const QString &n : names)
            tap(n);
    }
};

void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestKeyBoard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void keysOfTheForm();
    void typing_data();
    void typing();
    void strokes_data();
    void strokes();
    void backspaceIsNotDelete();
    void caseKey();
    void capsLockPoll();
    void capsLockOnAtStart();
    void slidingOffSendsOnce();
    void hideKey_data();
    void hideKey();
    void areaBackground();
    void screenshot();
};

void TestKeyBoard::init()
{
    TestSeam<KeyInjector>::reset();
    QCoreApplication::processEvents();
}

void TestKeyBoard::keysOfTheForm()
{
    KeyBoard kb;
    const QList<QPushButton *> keys = kb.findChildren<QPushButton *>();
    QCOMPARE(keys.size(), 60);
    QSet<int> codes;
    int letters = 0;
    for (QPushButton *k : keys) {
        QVERIFY2(k->property("keyboardCode").isValid(), qPrintable(k->objectName()));
        const int code = k->property("keyboardCode").toInt();
        QVERIFY2(!codes.contains(code), qPrintable(k->objectName()));
        codes.insert(code);
        QCOMPARE(k->focusPolicy(), Qt::NoFocus);
        QCOMPARE(k->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(k->graphicsEffect());
        if (code >= 'A' && code <= 'Z') {
            ++letters;
            QCOMPARE(k->objectName(), QStringLiteral("pushButton_") + QChar(code).toLower());
            QCOMPARE(k->text(), QString(QChar(code).toLower()));
        }
    }
    QCOMPARE(letters, 26);
    QVERIFY(!codes.contains(1005) && !codes.contains(1006));
    auto *upper = kb.findChild<QPushButton *>(QStringLiteral("pushButton_upper"));
    QCOMPARE(upper->text(), QStringLiteral("大写"));
    QCOMPARE(upper->property("upperOrLower").toInt(), 1);
    // The character keys share the key sheet; the six others keep their own.
    const QString sheet = kb.findChild<QPushButton *>(QStringLiteral("pushButton_q"))->styleSheet();
    QVERIFY(sheet.contains(QLatin1String("#434350")));
    int withKeySheet = 0;
    for (QPushButton *k : keys)
        withKeySheet += k->styleSheet() == sheet;
    QCOMPARE(withKeySheet, 54);
    QVERIFY(kb.findChild<QPushButton *>(QStringLiteral("pushButton_delete"))->styleSheet()
                .contains(QLatin1String(":/images/resource/images/delete.png")));
    QVERIFY(QFile::exists(QStringLiteral(":/images/resource/images/minumKeyboard.png")));
}

void TestKeyBoard::typing_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Ab1.?") << QStringList{"upper", "a", "upper", "b", "1", "point", "question"}
                           << QString() << "Ab1.?";
    QTest::newRow("shifted row") << QStringList{"exclamate", "at", "wellno", "dollar", "percent",
                                                "asterisk", "left_k", "right_k"}
                                 << QString() << "!@#$%*()";
    QTest::newRow("plain punctuation")
        << QStringList{"backslash", "minus", "plus", "stop", "semicolon", "quotation", "comma", "slash"}
        << QString() << "\\-+:;\",/";
    QTest::newRow("digits") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}
                            << QString() << "1234567890";
    QTest::newRow("backspace") << QStringList{"x", "y", "delete", "z"} << QString() << "xz";
    QTest::newRow("money validator")
        << QStringList{"1", "2", "a", "point", "5", "point", "0", "7", "9"}
        << "^\\d*\\.?\\d{0,2}$" << "12.50";
    QTest::newRow("ime chord types nothing") << QStringList{"a", "zh_cn", "b"} << QString() << "ab";
}

void TestKeyBoard::typing()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, validator);
    QFETCH(QString, expected);

    Host host;
    if (!validator.isEmpty())
        host.edit->setValidator(new QRegularExpressionValidator(QRegularExpression(validator), host.edit));
    for (const QString &k : keys) {
        host.tap(k);
        QCOMPARE(QApplication::focusWidget(), host.edit);
    }
    QCOMPARE(host.edit->text(), expected);
    QVERIFY(host.keyboard->isVisible());
}

void TestKeyBoard::strokes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("events");
    // modifiers in hex: Shift 2000000, Ctrl 4000000, keypad 20000000
    QTest::newRow("!") << "exclamate"
                       << QStringList{"P Shift 2000000 ", "P ! 2000000 21", "R Shift 0 ", "R ! 0 21"};
    QTest::newRow(":") << "stop"
                       << QStringList{"P Shift 2000000 ", "P : 2000000 3a", "R Shift 0 ", "R : 0 3a"};
    QTest::newRow("\"") << "quotation"
                        << QStringList{"P Shift 2000000 ", "P \" 2000000 22", "R Shift 0 ", "R \" 0 22"};
    QTest::newRow("ime chord") << "zh_cn"
                               << QStringList{"P Shift 2000000 ", "P Ctrl 6000000 ",
                                              "R Shift 4000000 ", "R Ctrl 0 "};
    QTest::newRow("numpad 7") << "7" << QStringList{"P 7 20000000 37", "R 7 20000000 37"};
    QTest::newRow("numpad point") << "point" << QStringList{"P . 20000000 2e", "R . 20000000 2e"};
    QTest::newRow("numpad plus") << "plus" << QStringList{"P + 20000000 2b", "R + 20000000 2b"};
    QTest::newRow("numpad minus") << "minus" << QStringList{"P - 20000000 2d", "R - 20000000 2d"};
    QTest::newRow("confirm") << "confirm" << QStringList{"P Return 0 0d", "R Return 0 0d"};
    QTest::newRow("backspace") << "delete" << QStringList{"P Backspace 0 08", "R Backspace 0 08"};
    QTest::newRow("tab") << "tab" << QStringList{"P Tab 0 09", "R Tab 0 09"};
    QTest::newRow("backslash") << "backslash" << QStringList{"P \\ 0 5c", "R \\ 0 5c"};
    QTest::newRow("letter") << "k" << QStringList{"P K 0 6b", "R K 0 6b"};
    QTest::newRow("hide sends nothing") << "hide" << QStringList{};
}

void TestKeyBoard::strokes()
{
    QFETCH(QString, key);
    QFETCH(QStringList, events);

    Host host;
    // A second field after the first, so that Tab has somewhere to go.
    auto *next = new QLineEdit(host.window.get());
    next->setGeometry(20, 60, 300, 30);
    next->show();
    host.edit->setFocus();
    KeyRecorder recorder;
    host.edit->installEventFilter(&recorder);
    // Tab moves the focus on, so its release reaches the next field.
    next->installEventFilter(&recorder);
    QSignalSpy returned(host.edit, &QLineEdit::returnPressed);
    host.tap(key);
    if (key == QLatin1String("tab"))
        QCOMPARE(QApplication::focusWidget(), next);
    QCOMPARE(recorder.events, events);
    QCOMPARE(returned.count(), key == QLatin1String("confirm") ? 1 : 0);
}

void TestKeyBoard::backspaceIsNotDelete()
{
    Host host;
    host.edit->setText(QStringLiteral("ab"));
    host.edit->setCursorPosition(1);
    host.tap(QStringLiteral("delete"));
    QCOMPARE(host.edit->text(), QStringLiteral("b"));
}

void TestKeyBoard::caseKey()
{
    Host host;
    const QList<QPushButton *> keys = host.keyboard->findChildren<QPushButton *>();
    QMap<QString, QString> othersBefore;
    for (QPushButton *k : keys)
        if (k->property("keyboardCode").toInt() < 'A' || k->property("keyboardCode").toInt() > 'Z')
            othersBefore.insert(k->objectName(), k->text());
    othersBefore.remove(QStringLiteral("pushButton_upper"));

    host.tap(QStringLiteral("a"));
    host.tap(QStringLiteral("upper"));
    QVERIFY(KeyInjector::capsLock());
    QCOMPARE(host.key(QStringLiteral("upper"))->text(), QStringLiteral("小写"));
    QCOMPARE(host.key(QStringLiteral("upper"))->property("upperOrLower").toInt(), 0);
    for (char c = 'a'; c <= 'z'; ++c)
        QCOMPARE(host.key(QString(QChar(c)))->text(), QString(QChar(c).toUpper()));
    host.tap(QStringLiteral("a"));
    // The poll (each second; one tick stepped here) finds the state it already took over and
    // changes nothing.
    QTimer *casePoll = nullptr;
    for (QTimer *timer : host.keyboard->findChildren<QTimer *>())
        if (timer->interval() == 1000 && timer->isActive())
            casePoll = timer;
    QVERIFY(casePoll);
    QVERIFY(QMetaObject::invokeMethod(casePoll, "timeout"));
    QCOMPARE(host.key(QStringLiteral("q"))->text(), QStringLiteral("Q"));

    host.tap(QStringLiteral("upper"));
    QVERIFY(!KeyInjector::capsLock());
    QCOMPARE(host.key(QStringLiteral("upper"))->text(), QStringLiteral("大写"));
    QCOMPARE(host.key(QStringLiteral("upper"))->property("upperOrLower").toInt(), 1);
    QCOMPARE(host.key(QStringLiteral("m"))->text(), QStringLiteral("m"));
    host.tap(QStringLiteral("a"));
    QCOMPARE(host.edit->text(), QStringLiteral("aAa"));

    for (auto it = othersBefore.cbegin(); it != othersBefore.cend(); ++it)
        QCOMPARE(host.keyboard->findChild<QPushButton *>(it.key())->text(), it.value());
}

void TestKeyBoard::capsLockPoll()
{
    Host host;
    // Caps Lock turned on by other means than the case key.
    KeyInjector::toggleCapsLock();
    QTRY_COMPARE_WITH_TIMEOUT(host.key(QStringLiteral("g"))->text(), QStringLiteral("G"), 1500);
    QCOMPARE(host.key(QStringLiteral("upper"))->text(), QStringLiteral("小写"));
    KeyInjector::toggleCapsLock();
    QTRY_COMPARE_WITH_TIMEOUT(host.key(QStringLiteral("g"))->text(), QStringLiteral("g"), 1500);
    QCOMPARE(host.key(QStringLiteral("upper"))->text(), QStringLiteral("大写"));
}

void TestKeyBoard::capsLockOnAtStart()
{
    KeyInjector::toggleCapsLock();
    KeyBoard kb;
    auto *z = kb.findChild<QPushButton *>(QStringLiteral("pushButton_z"));
    QCOMPARE(z->text(), QStringLiteral("z"));
    QTRY_COMPARE_WITH_TIMEOUT(z->text(), QStringLiteral("Z"), 1500);
}

void TestKeyBoard::slidingOffSendsOnce()
{
    Host host;
    QPushButton *a = host.key(QStringLiteral("a"));
    const QPoint inside = a->rect().center();
    const QPoint outside(a->width() + 40, a->height() / 2);

    sendMouse(a, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    QVERIFY(!a->graphicsEffect()->isEnabled());
    QCoreApplication::processEvents();
    QCOMPARE(host.edit->text(), QString());     // nothing on press

    sendMouse(a, QEvent::MouseMove, outside, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(a->graphicsEffect()->isEnabled());
    QCOMPARE(host.edit->text(), QStringLiteral("a"));

    sendMouse(a, QEvent::MouseMove, inside, Qt::LeftButton);
    QVERIFY(!a->graphicsEffect()->isEnabled());
    sendMouse(a, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    QCoreApplication::processEvents();
    QVERIFY(a->graphicsEffect()->isEnabled());
    QCOMPARE(host.edit->text(), QStringLiteral("aa"));
    QCOMPARE(QApplication::focusWidget(), host.edit);
}

void TestKeyBoard::hideKey_data()
{
    QTest::addColumn<bool>("withShowButton");
    QTest::newRow("host with showKeyBoard") << true;
    QTest::newRow("host without showKeyBoard") << false;
}

void TestKeyBoard::hideKey()
{
    QFETCH(bool, withShowButton);
    Host host(withShowButton);
    QSignalSpy packed(host.keyboard, &KeyBoard::packUpKeyBoard);
    QVERIFY(host.keyboard->isVisible());
    host.tap(QStringLiteral("hide"));
    QVERIFY(!host.keyboard->isVisible());
    QCOMPARE(packed.count(), 1);
    if (withShowButton)
        QVERIFY(host.showButton->isVisible());
    QCOMPARE(QApplication::focusWidget(), host.edit);
    QCOMPARE(host.edit->text(), QString());
}

void TestKeyBoard::areaBackground()
{
    Host host;
    QWidget *chars = host.keyboard->findChild<QWidget *>(QStringLiteral("charArea"));
    QWidget *numbers = host.keyboard->findChild<QWidget *>(QStringLiteral("numberArea"));
    QVERIFY(chars->styleSheet().contains(QLatin1String("rgba(255,255,255,.3)")));
    host.keyboard->setAreaBackground();
    QCOMPARE(chars->styleSheet(), QStringLiteral("background:#bed8ed;border:0px;"));
    QCOMPARE(numbers->styleSheet(), QStringLiteral("background:#bed8ed;border:0px;"));
    // Detached between hosts, it keeps the look and survives the host.
    host.keyboard->setParent(nullptr);
    KeyBoard *kb = host.keyboard;
    host.window.reset();
    QCOMPARE(chars->styleSheet(), QStringLiteral("background:#bed8ed;border:0px;"));
    delete kb;
}

// A picture of the keyboard as a cashier sees it at the bottom of a window; written to
// $SHOTS_DIR (or the working folder) as keyboard.png.
void TestKeyBoard::screenshot()
{
    Host host;
    host.window->setStyleSheet(QStringLiteral("background:#eef3f8;"));
    host.keyboard->setAreaBackground();
    QCOMPARE(host.keyboard->size(), QSize(1024, 315));
    // Every key fits the keyboard's width.
    for (QPushButton *k : host.keyboard->findChildren<QPushButton *>()) {
        const QRect r(k->mapTo(host.keyboard, QPoint(0, 0)), k->size());
        QVERIFY2(host.keyboard->rect().contains(r), qPrintable(k->objectName()));
    }
    QCoreApplication::processEvents();
    const QPixmap picture = host.window->grab(QRect(host.keyboard->pos(), host.keyboard->size()));
    QCOMPARE(picture.size(), QSize(1024, 315));
    const QString dir = qEnvironmentVariableIsSet("SHOTS_DIR") ? qEnvironmentVariable("SHOTS_DIR")
                                                               : QDir::currentPath();
    QDir().mkpath(dir);
    QVERIFY(picture.save(QDir(dir).filePath(QStringLiteral("keyboard.png"))));
}

QTEST_MAIN(TestKeyBoard)
#include "tst_keyboard.moc"
