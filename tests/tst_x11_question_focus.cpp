// Question and message boxes on a real X server with no window manager (run by
// run-on-xvfb.sh): each one takes the keyboard as it opens, so that a key pressed on the
// X keyboard answers the box instead of typing into the window beneath. Shown modally
// (Common::confirm) and shown without exec (Common::confirm4class, Common::alert4class).
#include "Common.h"
#include "KolvarineAlert.h"
#include "KolvarineConfirm.h"
#include "TillWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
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

// A key of the X keyboard, pressed and released: it goes wherever the X server sends the
// keyboard, which is what this test is about.
void pressHardwareKey(KeySym sym)
{
    Display *display = XOpenDisplay(nullptr);
    QVERIFY(display);
    const KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XCloseDisplay(display);
}

} // namespace

class TestX11QuestionFocus : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void questionWithoutExec();
    void modalQuestion();
    void alertWithoutExec();
    void keyboardBackAfterTheBox();
    void answeredAsItOpens();

private:
    std::unique_ptr<TillWindow> m_till;
    QLineEdit *m_scan = nullptr;
};

void TestX11QuestionFocus::init()
{
    m_till.reset(new TillWindow);
    m_scan = m_till->scan;
    QVERIFY(m_till->open());
}

void TestX11QuestionFocus::cleanup()
{
    m_till.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The F9 question over a bill in progress: shown without exec, Return on the keyboard
// takes its first answer.
void TestX11QuestionFocus::questionWithoutExec()
{
    QPointer<KolvarineConfirm> box = Common::confirm4class(QStringLiteral("当前单据还未结算，确定取单吗？"),
                                                           QStringLiteral("调换取单"), QStringLiteral("直接取单"));
    QVERIFY(box);
    QSignalSpy ok(box.data(), &KolvarineConfirm::ok_sig);
    QSignalSpy cancel(box.data(), &KolvarineConfirm::cancel_sig);
    box->show();
    QTRY_VERIFY(box->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), box->findChild<QPushButton *>("confirm_btn"));
    pressHardwareKey(XK_Return);
    QTRY_COMPARE(ok.count(), 1);
    QCOMPARE(cancel.count(), 0);
    QCOMPARE(m_scan->text(), QString());
    QTRY_VERIFY(!box);
}

// The F8 kind: Common::confirm runs the box modally and answers 1 for its first button.
void TestX11QuestionFocus::modalQuestion()
{
    bool tookKeyboard = false;
    QTimer::singleShot(0, this, [&tookKeyboard] {
        tookKeyboard = QTest::qWaitFor([] {
            QWidget *box = QApplication::activeModalWidget();
            return box && box->isActiveWindow()
                   && QApplication::focusWidget() == box->findChild<QPushButton *>("confirm_btn");
        });
        if (tookKeyboard)
            pressHardwareKey(XK_Return);
        else if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->reject();      // never leave the test hanging in the box
    });
    const int answer = Common::confirm(QStringLiteral("确定挂单吗？"));
    QVERIFY(tookKeyboard);
    QCOMPARE(answer, 1);
    QCOMPARE(m_scan->text(), QString());
}

void TestX11QuestionFocus::alertWithoutExec()
{
    QPointer<KolvarineAlert> box = Common::alert4class(QStringLiteral("请选择商品"));
    QVERIFY(box);
    QSignalSpy ok(box.data(), &KolvarineAlert::ok_sig);
    QTRY_VERIFY(box->isActiveWindow());
    pressHardwareKey(XK_Return);
    QTRY_COMPARE(ok.count(), 1);
    QTRY_VERIFY(!box);
}

// Once a modal box is answered, the next key of the X keyboard reaches the till beneath, and
// the till is the active window (its window shortcuts work).
void TestX11QuestionFocus::keyboardBackAfterTheBox()
{
    QTimer::singleShot(0, this, [] {
        const bool ready = QTest::qWaitFor([] {
            QWidget *box = QApplication::activeModalWidget();
            return box && box->isActiveWindow();
        });
        if (ready)
            pressHardwareKey(XK_Return);
        else if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->reject();
    });
    QCOMPARE(Common::confirm(QStringLiteral("确定挂单吗？")), 1);
    QTRY_COMPARE(QApplication::activeWindow(), &m_till->window);
    QTRY_COMPARE(QApplication::focusWidget(), m_scan);
    pressHardwareKey(XK_1);
    QTRY_COMPARE(m_scan->text(), QStringLiteral("1"));
}

// A box answered by a touch on its button as it opens, before the X server has given it the
// keyboard: the till beneath still has the keyboard when the box has gone, and the next key
// of the X keyboard reaches it.
void TestX11QuestionFocus::answeredAsItOpens()
{
    QPointer<KolvarineConfirm> box = Common::confirm4class(QStringLiteral("当前会员余额不足，是否使用组合支付？"),
                                                           QStringLiteral("组合支付"), QStringLiteral("取消"));
    QVERIFY(box);
    QSignalSpy cancel(box.data(), &KolvarineConfirm::cancel_sig);
    box->show();
    box->findChild<QPushButton *>("cancel_btn")->click();
    QCOMPARE(cancel.count(), 1);
    QTRY_VERIFY(!box);
    // Long enough for the activation the box asked for to have come and gone.
    QTest::qWait(500);
    QTRY_COMPARE(QApplication::activeWindow(), &m_till->window);
    m_scan->setFocus();
    pressHardwareKey(XK_1);
    QTRY_COMPARE(m_scan->text(), QStringLiteral("1"));
}

QTEST_MAIN(TestX11QuestionFocus)
#include "tst_x11_question_focus.moc"
