// The single-instance guard with real processes of the program: a second start while one
// runs ends silently with 0, a copy killed outright does not keep the next one out, and
// the copy a restart starts gets in although the old process is still ending or something
// still holds the segment, and restarts the program again once that old process has gone;
// a cleaner of old temp files that takes what the running copy left there does not let a
// second copy in.
#include "ProcessHome.h"

#include <QtTest>

#include <functional>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartEndsSilently();
    void cleanedTempFolderDoesNotLetASecondCopyIn();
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

// The copies of a test keep their temp files in a folder of their own, so that what a
// cleaner takes is exactly what they made. Whatever segment a copy left there goes at the
// end, as the home's own clean-up does for the usual temp folder.
class OwnTempFolder
{
public:
    explicit OwnTempFolder(const ProcessHome &home)
        : m_path(home.filePath(QStringLiteral("tmp"))), m_key(home.key())
    {
        QDir().mkpath(m_path);
    }
    ~OwnTempFolder()
    {
        // Qt names a segment by a file in the temp folder of the process that asks.
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_path));
        {
            QSharedMemory leftover(m_key);
            if (leftover.attach())
                leftover.detach();
        }
        qputenv("TMPDIR", before);
    }
    QString environment() const { return QStringLiteral("TMPDIR=") + m_path; }
    QStringList files() const
    {
        return QDir(m_path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    bool remove(const QStringList &names) const
    {
        bool removed = true;
        for (const QString &name : names)
            removed = QFile::remove(QDir(m_path).filePath(name)) && removed;
        return removed;
    }

private:
    QString m_path;
    QString m_key;
};

// Starts a copy, lets a cleaner take the files named by pick out of what it left in its temp
// folder, and starts another: that one ends with 0 without coming up, the first runs on.
void cleanThenStartAnother(const std::function<QStringList(const QStringList &)> &pick)
{
    ProcessHome home;
    QVERIFY(home.isValid());
    const OwnTempFolder temp(home);
    const QString quitFile = home.filePath(QStringLiteral("quit"));
    QProcess *first = home.start({temp.environment(), QStringLiteral("CASHIER_TEST_QUIT_FILE=") + quitFile});
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 1));
    const QStringList made = temp.files();
    QVERIFY2(!made.isEmpty(), "the running copy left nothing in its temp folder");
    const QStringList taken = pick(made);
    QVERIFY(!taken.isEmpty());
    QVERIFY(temp.remove(taken));

    QProcess *second = home.start({temp.environment(), QStringLiteral("CASHIER_TEST_QUIT_AFTER_MS=6000")});
    const qint64 secondPid = second->processId();
    QVERIFY(second->waitForFinished(ProcessHome::patience));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(!QFile::exists(home.filePath(QStringLiteral("marks/%1.started").arg(secondPid))),
             qPrintable(QStringLiteral("a second copy came up after the cleaner took %1 of %2")
                            .arg(taken.join(QLatin1Char(' ')), made.join(QLatin1Char(' ')))));

    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(touch(quitFile));
    QVERIFY(first->waitForFinished(ProcessHome::patience));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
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

void TestSingleInstance::cleanedTempFolderDoesNotLetASecondCopyIn()
{
    // As on a till that runs for weeks: a cleaner of old temp files takes everything the
    // running copy made there, or any one file of it alone.
    int made = 0;
    cleanThenStartAnother([&made](const QStringList &files) {
        made = files.size();
        return files;
    });
    // Each copy names its files by its own key, in the same order: the i-th is the same kind.
    for (int i = 0; i < made && !QTest::currentTestFailed(); ++i)
        cleanThenStartAnother([i](const QStringList &files) {
            return files.size() > i ? QStringList{files.at(i)} : QStringList();
        });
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
    // The copy its restart started held the name before it ended, and comes up after.
    QVERIFY(home.waitForMarks(QStringLiteral("started"), 2));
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
