// The crash hook with real crashing processes of the program: one dump file per crash in
// "Dump" beside the executable, never over an existing one, the usage row of type 3
// naming it, and the restart box (Ok starts a new copy, Cancel only ends).
#include "AppProperty.h"
#include "GetLocalHostInfo.h"
#include "ProcessHome.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <optional>

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void crashWritesDumpRowAndBox_data();
    void crashWritesDumpRowAndBox();
    void existingDumpNameIsNotOverwritten();
};

namespace {

QStringList dumpFiles(const ProcessHome &home)
{
    return QDir(home.filePath(QStringLiteral("Dump"))).entryList(QDir::Files, QDir::Name);
}

// Usage rows of type 3 as "file name|contact id", or with the given columns.
QStringList crashRows(const ProcessHome &home,
                      const QString &columns = QStringLiteral("CrashFileName, ContactId"))
{
    QStringList rows;
    const QString name = QStringLiteral("crash-rows");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(home.filePath(QStringLiteral("assets/kolva_login_user.db")));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select %1 from DataStatisticsLog where BehaviorType=3").arg(columns));
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i)
                    values << query.value(i).toString();
                rows << values.join(QLatin1Char('|'));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

const QString zeroId = QStringLiteral("00000000-0000-0000-0000-000000000000");

// The signal mask of a running process ("SigBlk" in its status), or nothing if it is gone.
std::optional<quint64> blockedSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigBlk:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            if (ok)
                return mask;
        }
    }
    return std::nullopt;
}

} // namespace

void TestCrash::crashWritesDumpRowAndBox_data()
{
    QTest::addColumn<QString>("crash");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("answer");
    QTest::newRow("segmentation fault, Ok restarts") << "segv" << int(SIGSEGV) << "ok";
    QTest::newRow("abort, Cancel ends") << "abort" << int(SIGABRT) << "cancel";
    // The thread's own stack is used up; only a signal stack of its own lets the hook run.
    QTest::newRow("stack overflow in a worker thread, Cancel ends")
        << "overflow-worker" << int(SIGSEGV) << "cancel";
}

void TestCrash::crashWritesDumpRowAndBox()
{
    QFETCH(QString, crash);
    QFETCH(int, signalNumber);
    QFETCH(QString, answer);
    ProcessHome home;
    QVERIFY(home.isValid());
    const QDateTime before = QDateTime::currentDateTime();
    // Late enough for the login window's own start-up rows to have gone out.
    QProcess *process = home.start({QStringLiteral("CASHIER_TEST_CRASH=") + crash,
                                    QStringLiteral("CASHIER_TEST_CRASH_AFTER_MS=1500"),
                                    QStringLiteral("CASHIER_TEST_CRASH_ANSWER=") + answer,
                                    QStringLiteral("CASHIER_TEST_QUIT_AFTER_MS=2500")});
    const qint64 crashedPid = process->processId();
    QVERIFY(process->waitForFinished(ProcessHome::patience));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);
    QVERIFY(!home.pids(QStringLiteral("ended")).contains(crashedPid));

    // The reporter has written the row and answered the box.
    QVERIFY(home.waitForMarks(QStringLiteral("reported"), 1));
    const QStringList dumps = dumpFiles(home);
    QCOMPARE(dumps.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14}\\.dmp$")).match(dumps.first()).hasMatch(),
             qPrintable(dumps.first()));
    const QDateTime stamp = QDateTime::fromString(dumps.first().left(14), QStringLiteral("yyyyMMddHHmmss"));
    // The local time of the crash, however long the copy took to come up and crash.
    QVERIFY2(stamp >= before.addSecs(-1) && stamp <= QDateTime::currentDateTime().addSecs(1),
             qPrintable(dumps.first()));
    QFile dump(home.filePath(QStringLiteral("Dump/") + dumps.first()));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray content = dump.readAll();
    QVERIFY2(content.startsWith("signal " + QByteArray::number(signalNumber) + '\n'), content.left(40).constData());
    QVERIFY(content.count('\n') > 2);

    if (answer == QLatin1String("ok")) {
        // A new copy starts (without the crash) and runs until it quits on its own.
        QVERIFY(home.waitForMarks(QStringLiteral("started"), 2));
        // Its own crash hook can run: the signal the failed copy died of is not left blocked
        // (read while it runs, well before it quits).
        QVector<qint64> started = home.pids(QStringLiteral("started"));
        started.removeAll(crashedPid);
        QCOMPARE(started.size(), 1);
        const std::optional<quint64> blocked = blockedSignals(started.first());
        QVERIFY(blocked.has_value());
        QVERIFY2(!(*blocked & (quint64(1) << (signalNumber - 1))), qPrintable(QString::number(*blocked, 16)));
        QVERIFY(home.waitForMarks(QStringLiteral("ended"), 1));
    } else {
        QCOMPARE(crashRows(home), QStringList{dumps.first() + QLatin1Char('|') + zeroId});
        // The machine is described as in every other usage row.
        GetLocalHostInfo hostInfo;
        hostInfo.getIpAdress();
        hostInfo.getUserName();
        const QStringList host{AppProperty::LocalHostIP, AppProperty::LocalHostIPAddress,
                               AppProperty::localHostOperator, GetLocalHostInfo::getMACAdress()};
        QCOMPARE(crashRows(home, QStringLiteral("IP, IpAddress, IpOperator, MacAddress")),
                 QStringList{host.join(QLatin1Char('|'))});
        QVERIFY(!AppProperty::LocalHostIPAddress.isEmpty());
        QTest::qWait(1500);
        QCOMPARE(home.pids(QStringLiteral("started")).size(), 1);
    }
}

void TestCrash::existingDumpNameIsNotOverwritten()
{
    ProcessHome home;
    QVERIFY(home.isValid());
    // Names for every second the crash could fall in are already taken (the copy has its
    // patience to come up; it crashes soon after).
    QDir().mkpath(home.filePath(QStringLiteral("Dump")));
    const QDateTime now = QDateTime::currentDateTime();
    const int seconds = ProcessHome::patience / 1000 + 10;
    for (int s = 0; s < seconds; ++s) {
        QFile taken(home.filePath(QStringLiteral("Dump/%1.dmp")
                                      .arg(now.addSecs(s).toString(QStringLiteral("yyyyMMddHHmmss")))));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("earlier crash\n");
    }
    QProcess *process = home.start({QStringLiteral("CASHIER_TEST_CRASH=segv"),
                                    QStringLiteral("CASHIER_TEST_CRASH_ANSWER=cancel")});
    QVERIFY(process->waitForFinished(ProcessHome::patience));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);
    QVERIFY(home.waitForMarks(QStringLiteral("reported"), 1));

    const QStringList dumps = dumpFiles(home);
    QCOMPARE(dumps.size(), seconds);
    for (const QString &name : dumps) {
        QFile file(home.filePath(QStringLiteral("Dump/") + name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier crash\n"));
    }
    // The row and the box come all the same.
    const QStringList rows = crashRows(home);
    QCOMPARE(rows.size(), 1);
    QVERIFY(dumps.contains(rows.first().section(QLatin1Char('|'), 0, 0)));
}

QTEST_MAIN(TestCrash)
#include "tst_crash.moc"
