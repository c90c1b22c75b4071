// Keys sent as the keyboard sends them (WindowKeys.h) while a question box comes and goes,
// on the offscreen platform, which has no window manager: the box gives the keyboard back to
// the window it was opened over as it closes, so a key on its way reaches that window.
#include "KolvarineConfirm.h"
#include "TillWindow.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

class TestWindowKeys : public QObject
{
    Q_OBJECT
private slots:
    void keyGoesToTheWindowBeneathABoxThatCameAndWent();
};

// A question that opens over the till and is answered while a key is on its way (a timer
// asks it, as the settlement asks its next question): the key reaches the till.
void TestWindowKeys::keyGoesToTheWindowBeneathABoxThatCameAndWent()
{
    TillWindow till;
    QVERIFY(till.open());
    bool asked = false;
    QTimer::singleShot(0, &till.window, [&] {
        KolvarineConfirm box(QStringLiteral("确定挂单吗？"), QString(), QString(), &till.window);
        QTimer::singleShot(0, &box, [&box, &asked] {
            asked = QTest::qWaitFor([&box] { return box.isActiveWindow(); });
            box.done(QDialog::Accepted);
        });
        box.exec();
    });
    stroke(Qt::Key_1);
    QVERIFY(asked);
    QTRY_COMPARE(QApplication::activeWindow(), &till.window);
    QCOMPARE(till.scan->text(), QStringLiteral("1"));
}

QTEST_MAIN(TestWindowKeys)
#include "tst_window_keys.moc"
