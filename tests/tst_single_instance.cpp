// The single-instance guard with real processes of the program: a second start while one
// runs ends silently with 0, a copy killed outright does not keep the next one out, and
// the copy a restart starts gets in although the old process is still ending.
#include "ProcessHome.h"

#include <QtTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartEndsSilently();
    void killedCopyDoesNotKeepTheNextOut();
    void restartedCopyGetsIn();
};

void TestSingleInstance::secondStartEndsSilently()
{
    ProcessHome home;
    QVERIFY(home.isValid());
    // The first copy runs until the test is done with the second, however long that takes.
    const QString quitFile = home.filePath(QStringLiteral("quit"));
    QProcess *first = home.start({QStringLiteral("CASHIER_TEST_QUIT_FILE=") + quitFile});
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 1));

    QProcess *second = home.start({QStringLiteral("CASHIER_TEST_QUIT_AFTER_MS=6000")});
    const qint64 secondPid = second->processId();
    QVERIFY(second->waitForFinished(ProcessHome::patience));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(home.pids(QStringLiteral("started")).size(), 1);
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("marks/%1.started").arg(secondPid))));

    // The first one is unaffected and ends normally.
    QCOMPARE(first->state(), QProcess::Running);
    QFile quit(quitFile);
    QVERIFY(quit.open(QIODevice::WriteOnly));
    quit.close();
    QVERIFY(first->waitForFinished(ProcessHome::patience));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
}

void TestSingleInstance::killedCopyDoesNotKeepTheNextOut()
{
    ProcessHome home;
    QVERIFY(home.isValid());
    QProcess *first = home.start({});
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 1));
    // Its segment is there and can be attached, as it will be after the kill.
    {
        QSharedMemory probe(home.key());
        QVERIFY(probe.attach());
    }
    first->kill();
    QVERIFY(first->waitForFinished(ProcessHome::patience));
    {
        QSharedMemory probe(home.key());
        QVERIFY2(probe.attach(), "the killed copy's segment should still be there");
    }

    QProcess *next = home.start({QStringLiteral("CASHIER_TEST_QUIT_AFTER_MS=1000")});
    const qint64 nextPid = next->processId();
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 2));
    QVERIFY(next->waitForFinished(ProcessHome::patience));
    QCOMPARE(next->exitCode(), 0);
    QVERIFY(home.pids(QStringLiteral("ended")).contains(nextPid));
}

void TestSingleInstance::restartedCopyGetsIn()
{
    ProcessHome home;
    QVERIFY(home.isValid());
    // The copy inherits the quit delay (the restart delay is used once).
    QProcess *first = home.start({QStringLiteral("CASHIER_TEST_RESTART_AFTER_MS=300"),
                                  QStringLiteral("CASHIER_TEST_QUIT_AFTER_MS=2500")});
    const qint64 firstPid = first->processId();
    QVERIFY(first->waitForFinished(ProcessHome::patience));
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 2));
    const QVector<qint64> started = home.pids(QStringLiteral("started"));
    QVERIFY(started.contains(firstPid));
    // The copy runs its course and ends on its own.
    QVERIFY(home.waitForMarks(QStringLiteral("ended"), 2));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
