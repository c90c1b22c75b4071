// The single-instance guard with real processes of the program: a second start while one
// runs ends silently with 0, a copy killed outright does not keep the next one out, and
// the copy a restart starts gets in although the old process is still ending or something
// still holds the segment, and restarts the program again once that old process has gone.
#include "ProcessHome.h"

#include <QtTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartEndsSilently();
    void killedCopyDoesNotKeepTheNextOut();
    void restartedCopyGetsIn();
    void restartedCopyGetsInWhileTheSegmentIsStillHeld();
    void copyRestartedDuringASlowEndingRestartsAgain();
    void restartsInARowEachBringTheNextCopyUp();
};

namespace {

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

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

void TestSingleInstance::restartedCopyGetsInWhileTheSegmentIsStillHeld()
{
    // Another process still has the segment attached (as an ending copy that has not let go
    // of it) when the copy the restart started comes up: the lock alone decides, so that
    // copy runs, and an independent start is still turned away.
    ProcessHome home;
    QVERIFY(home.isValid());
    const QString restartFile = home.filePath(QStringLiteral("restart"));
    const QString quitFile = home.filePath(QStringLiteral("quit"));
    QProcess *first = home.start({QStringLiteral("CASHIER_TEST_RESTART_FILE=") + restartFile,
                                  QStringLiteral("CASHIER_TEST_QUIT_FILE=") + quitFile});
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 1));
    QSharedMemory held(home.key());
    QVERIFY(held.attach());

    QVERIFY(touch(restartFile));
    QVERIFY(first->waitForFinished(ProcessHome::patience));
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 2));

    QProcess *other = home.start({QStringLiteral("CASHIER_TEST_QUIT_AFTER_MS=6000")});
    QVERIFY(other->waitForFinished(ProcessHome::patience));
    QCOMPARE(other->exitStatus(), QProcess::NormalExit);
    QCOMPARE(other->exitCode(), 0);
    QCOMPARE(home.pids(QStringLiteral("started")).size(), 2);

    held.detach();
    QVERIFY(touch(quitFile));
    QVERIFY(home.waitForMarks(QStringLiteral("ended"), 2));
}

void TestSingleInstance::copyRestartedDuringASlowEndingRestartsAgain()
{
    // As on a busy machine: the old copy is still ending when the copy its restart started
    // comes up, and only then lets go of what it held. What it let go of must not be what
    // the new copy needs: that copy's own restart (a logout, a reset) brings the next one up.
    ProcessHome home;
    QVERIFY(home.isValid());
    const QString restartFile = home.filePath(QStringLiteral("restart"));
    const QString quitFile = home.filePath(QStringLiteral("quit"));
    QProcess *first = home.start({QStringLiteral("CASHIER_TEST_RESTART_AFTER_MS=300"),
                                  QStringLiteral("CASHIER_TEST_END_AFTER_NEXT_START=1"),
                                  QStringLiteral("CASHIER_TEST_RESTART_FILE=") + restartFile,
                                  QStringLiteral("CASHIER_TEST_QUIT_FILE=") + quitFile});
    const qint64 firstPid = first->processId();
    QVERIFY(first->waitForFinished(ProcessHome::patience));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(home.pids(QStringLiteral("ended")).contains(firstPid));
    QCOMPARE(home.pids(QStringLiteral("started")).size(), 2);

    QVERIFY(touch(restartFile));
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 3));
    QVERIFY(home.waitForMarks(QStringLiteral("ended"), 2));

    // Still one copy at a time: an independent start now ends silently.
    QProcess *other = home.start({QStringLiteral("CASHIER_TEST_QUIT_AFTER_MS=6000")});
    QVERIFY(other->waitForFinished(ProcessHome::patience));
    QCOMPARE(other->exitStatus(), QProcess::NormalExit);
    QCOMPARE(other->exitCode(), 0);
    QCOMPARE(home.pids(QStringLiteral("started")).size(), 3);

    QVERIFY(touch(quitFile));
    QVERIFY(home.waitForMarks(QStringLiteral("ended"), 3));
}

void TestSingleInstance::restartsInARowEachBringTheNextCopyUp()
{
    // Each copy restarts the program shortly after it came up, so an ending copy and the
    // one its restart started overlap, a little differently each time.
    const int restarts = 8;
    ProcessHome home;
    QVERIFY(home.isValid());
    QProcess *first = home.start({QStringLiteral("CASHIER_TEST_RESTART_AFTER_MS=200"),
                                  QStringLiteral("CASHIER_TEST_RESTARTS=%1").arg(restarts),
                                  QStringLiteral("CASHIER_TEST_QUIT_AFTER_MS=1000")});
    QVERIFY(first->waitForFinished(ProcessHome::patience));
    QCOMPARE(first->exitCode(), 0);
    for (int copies = 2; copies <= restarts + 1; ++copies)
        QVERIFY2(home.waitForMarks(QStringLiteral("started"), copies),
                 qPrintable(QStringLiteral("copy %1 did not come up").arg(copies)));
    QVERIFY(home.waitForMarks(QStringLiteral("ended"), restarts + 1));
    QCOMPARE(home.pids(QStringLiteral("started")).size(), restarts + 1);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
