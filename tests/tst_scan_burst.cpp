// Telling a scanner from a hand: keys with the times a window system gives them, a
// scanner's burst (a few milliseconds apart, ending in Return) against a cashier's typing,
// sent where the keyboard sends them.
#include "Sale/ScanBurst.h"
#include "TimedKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

using TimedKeys::key;
using TimedKeys::type;

} // namespace

class TestScanBurst : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bursts_data();
    void bursts();
    void loneKeyReachesTheFieldByItself();
    void burstOnAButton();
    void watchAllLeavesTheScanFields();

private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_discount = nullptr;
    QLineEdit *m_scan = nullptr;
    QPushButton *m_checkout = nullptr;
    ScanBurst *m_burst = nullptr;
    int m_returns = 0;
};

void TestScanBurst::init()
{
    m_window.reset(new QWidget);
    m_window->resize(400, 200);
    m_scan = new QLineEdit(m_window.get());
    m_scan->setObjectName("scanBarcode");
    m_discount = new QLineEdit(QStringLiteral("5"), m_window.get());
    m_discount->move(0, 40);
    m_checkout = new QPushButton(QStringLiteral("结算"), m_window.get());
    m_checkout->move(0, 80);
    m_returns = 0;
    connect(m_discount, &QLineEdit::returnPressed, this, [this] { ++m_returns; });
    m_burst = new ScanBurst(m_window.get());
    m_burst->watchAll(m_window.get(), {m_scan});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    m_discount->setFocus();
    m_discount->end(false);
    QTRY_COMPARE(QApplication::focusWidget(), m_discount);
}

void TestScanBurst::cleanup()
{
    m_window.reset();
}

void TestScanBurst::bursts_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("gap");         // ms between keys
    QTest::addColumn<int>("returnGap");   // ms from the last key to Return
    QTest::addColumn<QString>("scanned"); // empty: no scan
    QTest::addColumn<QString>("field");   // the discount field afterwards
    QTest::addColumn<int>("returns");     // Returns that reached the field

    QTest::newRow("scanner, 13 digits") << "6901234567892" << 8 << 8 << "6901234567892" << "5" << 0;
    QTest::newRow("scanner, 8 digits, slowest gap") << "12345678" << 50 << 50 << "12345678" << "5" << 0;
    QTest::newRow("scanner, 18-digit label") << "200032100500004904" << 3 << 5 << "200032100500004904" << "5" << 0;
    QTest::newRow("hand, 69") << "69" << 180 << 300 << "" << "569" << 1;
    QTest::newRow("fast but short, 7 digits") << "1234567" << 8 << 8 << "" << "51234567" << 1;
    QTest::newRow("burst, gap before Return") << "6901234567892" << 8 << 200 << "" << "56901234567892" << 1;
    QTest::newRow("burst broken in the middle") << "69012345" << 60 << 8 << "" << "569012345" << 1;
    QTest::newRow("fast, no Return") << "6901234567892" << 8 << -1 << "" << "56901234567892" << 0;
}

void TestScanBurst::bursts()
{
    QFETCH(QString, keys);
    QFETCH(int, gap);
    QFETCH(int, returnGap);
    QFETCH(QString, scanned);
    QFETCH(QString, field);
    QFETCH(int, returns);
    QSignalSpy spy(m_burst, &ScanBurst::scanned);
    type(keys, 100000, gap, returnGap);
    if (scanned.isEmpty()) {
        QTRY_COMPARE(m_discount->text(), field);
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), scanned);
        // Nothing is left to arrive late.
        QTest::qWait(ScanBurst::HoldMs * 2);
        QCOMPARE(m_discount->text(), field);
    }
    QCOMPARE(m_returns, returns);
    QCOMPARE(m_scan->text(), QString());
}

// A single key typed by hand, nothing after it: it reaches the field once the hold ends.
void TestScanBurst::loneKeyReachesTheFieldByItself()
{
    key(Qt::Key_6, QStringLiteral("6"), 5000);
    QCOMPARE(m_discount->text(), QStringLiteral("5"));
    QTRY_COMPARE(m_discount->text(), QStringLiteral("56"));
    // A key that is no character ends the hold at once, after the held ones.
    key(Qt::Key_9, QStringLiteral("9"), 9000);
    key(Qt::Key_Backspace, QString(), 9010);
    QCOMPARE(m_discount->text(), QStringLiteral("56"));
}

// A scan with the focus on the checkout button: the Return does not press it.
void TestScanBurst::burstOnAButton()
{
    QSignalSpy clicked(m_checkout, &QPushButton::clicked);
    QSignalSpy spy(m_burst, &ScanBurst::scanned);
    m_checkout->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_checkout);
    type(QStringLiteral("6901234567892"), 20000, 10, 10);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(clicked.count(), 0);
}

void TestScanBurst::watchAllLeavesTheScanFields()
{
    QSignalSpy spy(m_burst, &ScanBurst::scanned);
    m_scan->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_scan);
    type(QStringLiteral("6901234567892"), 30000, 8, 8);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_scan->text(), QStringLiteral("6901234567892"));
}

QTEST_MAIN(TestScanBurst)
#include "tst_scan_burst.moc"
