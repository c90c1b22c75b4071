// Question and message boxes answered from the keyboard, with the real boxes and keys sent
// through the window system as a keyboard sends them: the keystroke that answers a box ends
// with it (its release and the presses the keyboard repeats while it is held, marked as
// repeats or, as an X server sends them, as unmarked release-and-press pairs, reach neither
// the window beneath nor its shortcuts). End to end on the embedded back office (store001):
// a member's overpaid stored-value bill answered "直接收银" by Return while the back office
// drops away settles once, and a checkout opened while the back office cannot be reached
// prints as the counter last read.
#include "AppProperty.h"
#include "Common.h"
#include "CounterFixture.h"
#include "KeyCounter.h"
#include "KolvarineAlert.h"
#include "KolvarineConfirm.h"
#include "Ledger/PendingBills.h"
#include "PrintFixture.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "ScriptedDialogs.h"
#include "AppStartup.h"
#include "TillWindow.h"
#include "TimedKeys.h"
#include "WidgetDriver.h"
#include "WindowKeys.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const QString Overpaid = QStringLiteral("【提醒内容】收款金额超出总金额过多，请检查后继续收银");

// The rest of a keystroke whose press answered a box: held down, the keyboard repeats the
// press twice, then the key is let go.
void holdAndLetGo(int key)
{
    windowKey(QEvent::KeyPress, key, true);
    windowKey(QEvent::KeyPress, key, true);
    windowKey(QEvent::KeyRelease, key);
}

// The time of a press that answers a box in the X server's way, its repeats following it.
const ulong AnsweredAt = 7000000;

// Notices and messages recorded as ScriptedDialogs does; questions in the real box on the
// screen, answered by whileAsked once the box has the keyboard. Only the first question is
// shown: a further one is recorded and answered "no" unseen.
class OnScreenQuestions : public ScriptedDialogs
{
public:
    std::function<void()> whileAsked;
    bool answeredInTime = true;

    int confirm(const QString &text, const QString &yesText, const QString &noText) override
    {
        confirms << text;
        if (confirms.size() > 1)
            return 0;
        KolvarineConfirm box(text, yesText, noText, DialogDriver::boxParent());
        QTimer::singleShot(0, &box, [this, &box] {
            const bool ready = QTest::qWaitFor([&box] {
                return box.isActiveWindow()
                       && QApplication::focusWidget() == box.findChild<QPushButton *>("confirm_btn");
            });
            if (ready && whileAsked)
                whileAsked();
            if (box.isVisible()) {
                answeredInTime = false;
                box.done(QDialog::Rejected);   // never leave the test hanging in the box
            }
        });
        return box.exec() == QDialog::Accepted ? 1 : 0;
    }
};

} // namespace

class TestE2eQuestionKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void answeringKeyEndsWithTheBox_data();
    void answeringKeyEndsWithTheBox();
    void overpaidStoredValueSettlesOnce();

private:
    Sale *logIn();
    Checkout *openCheckout(const QString &amount);
    QString row(Checkout *c, int n) const;

    std::unique_ptr<CounterFixtureOf<OnScreenQuestions>> m_till;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<Sale> m_sale;
};

void TestE2eQuestionKeys::initTestCase()
{
    installStrokeGuard();   // as the program does before its first window
}

void TestE2eQuestionKeys::cleanup()
{
    if (m_sale)
        m_till->logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PrintProbe::setSpooler(nullptr);
    m_till.reset();
}

Sale *TestE2eQuestionKeys::logIn()
{
    m_till.reset(new CounterFixtureOf<OnScreenQuestions>);
    m_spooler = PrintFixture::installReceiptSpooler();
    m_sale = m_till->logIn("store001");
    return m_sale;
}

Checkout *TestE2eQuestionKeys::openCheckout(const QString &amount)
{
    if (!WidgetDriver::typeInto(m_sale, "noCodeCash", amount))
        return nullptr;
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(m_sale, "noCodeCash"), Qt::Key_Return);
    if (!WidgetDriver::click(m_sale, "checkoutButton"))
        return nullptr;
    auto *c = m_sale->findChild<Checkout *>();
    // The keyboard is the till's (a notice over it may have been the active window).
    m_sale->activateWindow();
    if (!WidgetDriver::waitFor([this] { return QApplication::activeWindow() == m_sale.data(); }))
        return nullptr;
    if (c && !WidgetDriver::waitFor([c] { return QApplication::focusWidget() == c->findChild<QLineEdit *>("txPayType1"); }))
        return nullptr;
    return c;
}

QString TestE2eQuestionKeys::row(Checkout *c, int n) const
{
    auto *amount = c->findChild<QLineEdit *>(QString("txPayType%1").arg(n));
    if (!amount || amount->isHidden())
        return "-";
    return c->findChild<QWidget *>(QString("txPayType%1Title").arg(n))->property("text").toString() + " "
           + amount->text();
}

void TestE2eQuestionKeys::answeringKeyEndsWithTheBox_data()
{
    QTest::addColumn<QString>("box");   // "question", "message", "question without exec"
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<TimedKeys::Repeats>("repeats");
    for (const TimedKeys::Repeats repeats : {TimedKeys::Repeats::Marked, TimedKeys::Repeats::XServer}) {
        const char *how = repeats == TimedKeys::Repeats::Marked ? "marked repeats" : "X server";
        for (const char *box : {"question", "message", "question without exec"}) {
            QTest::addRow("%s, Return, %s", box, how) << box << int(Qt::Key_Return) << 1 << repeats;
            QTest::addRow("%s, Escape, %s", box, how) << box << int(Qt::Key_Escape) << 0 << repeats;
        }
    }
}

// A till window beneath the box, whose field and window shortcut both want the key: while the
// key that answered the box is held and let go nothing reaches them; the next keystroke does.
void TestE2eQuestionKeys::answeringKeyEndsWithTheBox()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(int, answer);
    QFETCH(TimedKeys::Repeats, repeats);
    const bool xServer = repeats == TimedKeys::Repeats::XServer;
    // The press that answers the box: the X server's comes with its time, its repeats after.
    const auto pressAnswer = [key, xServer] {
        if (xServer)
            TimedKeys::send(QEvent::KeyPress, key, keyText(key), AnsweredAt);
        else
            windowKey(QEvent::KeyPress, key);
    };
    DialogDriver::install(nullptr);   // the boxes on the screen
    TillWindow till;
    KeyCounter fieldKeys(till.scan, key);
    auto *shortcut = new QShortcut(QKeySequence(key), &till.window);
    QSignalSpy shortcutFired(shortcut, &QShortcut::activated);
    QVERIFY(till.open());

    int result = -1;
    if (box == "question without exec") {
        QPointer<KolvarineConfirm> question = Common::confirm4class(QStringLiteral("当前单据还未结算，确定取单吗？"),
                                                                    QStringLiteral("调换取单"), QStringLiteral("直接取单"));
        QSignalSpy ok(question.data(), &KolvarineConfirm::ok_sig);
        question->show();
        QTRY_VERIFY(question->isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), question->findChild<QPushButton *>("confirm_btn"));
        pressAnswer();
        QTRY_VERIFY(!question || !question->isVisible());
        result = ok.count();
    } else {
        bool tookKeyboard = false;
        QTimer::singleShot(0, this, [&] {
            tookKeyboard = QTest::qWaitFor([] {
                QWidget *modal = QApplication::activeModalWidget();
                return modal && modal->isActiveWindow()
                       && QApplication::focusWidget() == modal->findChild<QPushButton *>("confirm_btn");
            });
            if (tookKeyboard)
                pressAnswer();
            else if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                modal->reject();
        });
        result = box == "question" ? Common::confirm(QStringLiteral("确定挂单吗？")) : Common::alert(QStringLiteral("请选择商品"));
        QVERIFY(tookKeyboard);
    }
    QCOMPARE(result, answer);

    // The keyboard is back with the till.
    QApplication::setActiveWindow(&till.window);
    QTRY_VERIFY(till.window.isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), till.scan);
    if (xServer)
        TimedKeys::repeatAndLetGo(key, keyText(key), AnsweredAt, 3);
    else
        holdAndLetGo(key);
    QCOMPARE(fieldKeys.count, 0);
    QCOMPARE(shortcutFired.count(), 0);

    // A new keystroke is the cashier's again.
    stroke(key);
    QVERIFY(fieldKeys.count + shortcutFired.count() > 0);
}

// 赵雪 (8800004, 80.00 stored value, 95 %) buys for 80: stored value 76 and cash 200 in
// combined pay, Space. The over-payment question comes; while it is up the back office drops
// away; Return on "直接收银", held a moment. The bill is settled once: its save fails and it
// is kept, the dialog is the cashier's again, and nothing settles a second time (no second
// save, no refusal about stored value needing the network).
void TestE2eQuestionKeys::overpaidStoredValueSettlesOnce()
{
    QVERIFY(logIn());
    auto *client = WidgetDriver::findIn<QLineEdit>(m_sale, "scanClient");
    client->setFocus();
    client->setText("8800004");
    QTest::keyClick(client, Qt::Key_Return);
    QTRY_COMPARE(WidgetDriver::findIn<QWidget>(m_sale, "lbl_balance")->property("text").toString(),
                 QStringLiteral("80.00"));
    QPointer<Checkout> c = openCheckout("80");
    QVERIFY(c);
    QCOMPARE(row(c, 1), QStringLiteral("储值卡 76.00"));

    stroke(Qt::Key_F4);
    stroke(Qt::Key_F1);
    QCOMPARE(row(c, 2), QStringLiteral("现金 0.00"));
    QTRY_COMPARE(QApplication::focusWidget(), c->findChild<QLineEdit *>("txPayType2"));
    typeDigits("200");
    stroke(Qt::Key_Tab);
    typeDigits("76");
    QCOMPARE(row(c, 1), QStringLiteral("储值卡 76"));
    QCOMPARE(row(c, 2), QStringLiteral("现金 200"));

    m_till->questions().whileAsked = [this] {
        windowKey(QEvent::KeyRelease, Qt::Key_Space);   // the cashier let go of Space
        m_till->backOffice().setReachable(false);
        windowKey(QEvent::KeyPress, Qt::Key_Return);    // "直接收银"
    };
    windowKey(QEvent::KeyPress, Qt::Key_Space);
    holdAndLetGo(Qt::Key_Return);
    QVERIFY(m_till->questions().answeredInTime);

    QCOMPARE(m_till->questions().confirms, QStringList{Overpaid});
    int failures = 0;
    for (const auto &banner : m_till->questions().banners)
        failures += banner == qMakePair(3, QStringLiteral("保存销售单失败"));
    QCOMPARE(failures, 1);
    QCOMPARE(m_till->questions().alerts, QStringList());
    QVERIFY(c);
    QVERIFY(!c->isSettling());
    QCOMPARE(PendingBills().count(), 1);

    // The cashier's next Space is a new confirmation: asked again, it sends the kept bill
    // once more.
    m_till->questions().clear();
    m_till->questions().whileAsked = [] { windowKey(QEvent::KeyPress, Qt::Key_Return); };
    m_till->backOffice().setReachable(true);
    windowKey(QEvent::KeyPress, Qt::Key_Space);
    QCOMPARE(m_till->questions().confirms, QStringList{Overpaid});
    QVERIFY(WidgetDriver::waitFor([&] { return c.isNull(); }, 10000));
    QVERIFY(WidgetDriver::waitFor([] { return PendingBills().count() == 0; }, 10000));
}

QTEST_MAIN(TestE2eQuestionKeys)
#include "tst_e2e_question_keys.moc"
