// The local login database access, the account-set database files and password hashes.
#include "ThreadOrder.h"
#include "AppProperty.h"
#include "LogicDataDBHelper.h"
#include "PasswordHash.h"
#include "SysDataDBHelper.h"
#include "SysInitTask.h"
#include "TestHome.h"
#include "UserLoginInfo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <atomic>

class TestModuleDb : public QObject
{
    Q_OBJECT
private slots:
    void rowsAreMapsByColumnName();
    void failingStatementsGiveNoRows_data();
    void failingStatementsGiveNoRows();
    void boundValuesKeepQuotes();
    void missingFileIsNotCreated();
    void cleanDbReleasesAndReopens();
    void followsHomeFolderChange();
    void twoThreadsAtOnce();
    void threadEndReleasesItsConnection();
    void initEmptyDbCreatesAccountSetOnce();
    void accountSetHelperReleasesOnCleanDb();
    void cleanDbWaitsForEveryThread();
    void passwordHash_data();
    void passwordHash();
    void passwordHashIsSalted();
};

void TestModuleDb::rowsAreMapsByColumnName()
{
    TestHome home;
    home.createLoginDb();
    SysDataDBHelper db;
    db.exeSQL("insert into sys_local_user (id, contactid, login_name, isroot, is_last_login) "
              "values ('u1', 'c1', 'boss', 1, 1)");
    db.exeSQL("insert into sys_local_user (id, contactid, login_name, isroot, is_last_login) "
              "values ('u2', 'c2', 'other', 1, 0)");
    const auto rows = db.query("select * from  sys_local_user where isroot=1 and is_last_login=1");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("contactid"), QString("c1"));
    QCOMPARE(rows.first().value("login_name"), QString("boss"));
    QCOMPARE(rows.first().value("is_last_login"), QString("1"));
    QVERIFY(rows.first().contains("last_login_time"));   // NULL reads as an empty text
    QCOMPARE(rows.first().value("last_login_time"), QString());

    const auto count = db.query("select count(*) as count from  sqlite_master where type ='table' and "
                                "name ='databasevertion'");
    QCOMPARE(count.value(0).value("count"), QString("1"));
}

void TestModuleDb::failingStatementsGiveNoRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("unknown table") << "select * from no_such_table";
    QTest::newRow("syntax error") << "selec * from sys_local_user";
    QTest::newRow("unknown column") << "select nothing_here from sys_local_user";
    QTest::newRow("empty") << "";
}

void TestModuleDb::failingStatementsGiveNoRows()
{
    QFETCH(QString, sql);
    TestHome home;
    home.createLoginDb();
    SysDataDBHelper db;
    QVERIFY(db.query(sql).isEmpty());
    QVERIFY(!db.exeSQL(sql, {}));
    // The connection stays usable after a failure.
    QCOMPARE(db.query("select vertion from databasevertion").value(0).value("vertion"), QString("11"));
}

void TestModuleDb::boundValuesKeepQuotes()
{
    TestHome home;
    home.createLoginDb();
    SysDataDBHelper db;
    const QString tricky = "O'Brien'); drop table sys_local_data; --";
    QVERIFY(db.exeSQL("insert into sys_local_data (login_name, login_data) values (?, ?)", {tricky, "{}"}));
    const auto rows = db.query("select login_name from sys_local_data where login_name = ?", {tricky});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("login_name"), tricky);
    QCOMPARE(db.query("select count(*) as n from sys_local_data").value(0).value("n"), QString("1"));
    // Too few values for the placeholders is a failure, not a half-bound statement.
    QVERIFY(!db.exeSQL("insert into sys_local_data (login_name, login_data) values (?, ?)", {"x"}));
}

void TestModuleDb::missingFileIsNotCreated()
{
    TestHome home;
    SysDataDBHelper db;
    QVERIFY(db.query("select * from sys_local_user").isEmpty());
    db.exeSQL("create table t (a text)");
    QVERIFY(!QFile::exists(SysDataDBHelper::databasePath()));
    // Once the login window has put the file there, the next statement finds it.
    home.createLoginDb();
    QCOMPARE(db.query("select vertion from databasevertion").size(), 1);
}

void TestModuleDb::cleanDbReleasesAndReopens()
{
    TestHome home;
    const QString path = home.createLoginDb();
    SysDataDBHelper db;
    QCOMPARE(db.query("select vertion from databasevertion").size(), 1);
    SysDataDBHelper::cleanDB();
    // Released: the file can be moved away and replaced by another database.
    QVERIFY(QFile::rename(path, path + ".old"));
    home.createLoginDb();
    db.exeSQL("update databasevertion set vertion = 12");
    SysDataDBHelper other;
    QCOMPARE(other.query("select vertion from databasevertion").value(0).value("vertion"), QString("12"));
    QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "check-old");
    old.setDatabaseName(path + ".old");
    QVERIFY(old.open());
    QSqlQuery q(old);
    QVERIFY(q.exec("select vertion from databasevertion") && q.next());
    QCOMPARE(q.value(0).toInt(), 11);
    q.finish();
    old.close();
    old = QSqlDatabase();
    QSqlDatabase::removeDatabase("check-old");
}

void TestModuleDb::followsHomeFolderChange()
{
    TestHome first;
    first.createLoginDb();
    SysDataDBHelper db;
    db.exeSQL("insert into sys_local_data (login_name) values ('first')");
    {
        TestHome second;
        second.createLoginDb();
        QVERIFY(db.query("select * from sys_local_data where login_name='first'").isEmpty());
    }
    AppProperty::HomeDir = first.path();
    QCOMPARE(db.query("select * from sys_local_data where login_name='first'").size(), 1);
}

void TestModuleDb::twoThreadsAtOnce()
{
    TestHome home;
    home.createLoginDb();
    const int perThread = 60;
    std::atomic<int> workerFailures{0};
    QThread *worker = QThread::create([&] {
        SysDataDBHelper db;
        for (int i = 0; i < perThread; ++i) {
            if (!db.exeSQL("insert into z_ProductState values (?, 'worker', ?, ?)", {QString("w%1").arg(i), i, "x"}))
                ++workerFailures;
            if (db.query("select count(*) as n from z_ProductState").isEmpty())
                ++workerFailures;
        }
    });
    worker->start();
    SysDataDBHelper db;
    int guiFailures = 0;
    for (int i = 0; i < perThread; ++i) {
        if (!db.exeSQL("insert into z_ProductState values (?, 'gui', ?, ?)", {QString("g%1").arg(i), i, "y"}))
            ++guiFailures;
        if (db.query("select count(*) as n from z_ProductState").isEmpty())
            ++guiFailures;
    }
    QVERIFY(worker->wait(20000));
    delete worker;
    QCOMPARE(guiFailures, 0);
    QCOMPARE(workerFailures.load(), 0);
    QCOMPARE(db.query("select count(*) as n from z_ProductState").value(0).value("n"),
             QString::number(2 * perThread));
}

void TestModuleDb::threadEndReleasesItsConnection()
{
    TestHome home;
    home.createLoginDb();
    const QStringList before = QSqlDatabase::connectionNames();
    QThread *worker = QThread::create([] {
        SysDataDBHelper db;
        db.query("select * from sys_local_user");
    });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    QCOMPARE(QSqlDatabase::connectionNames(), before);

    // A thread object started again for every job (as the print thread is) reads the
    // current file each time and holds nothing between jobs.
    struct Job : QThread {
        QString version;
        void run() override { version = SysDataDBHelper().query("select vertion from databasevertion").value(0).value("vertion"); }
    } job;
    for (int round = 0; round < 3; ++round) {
        SysDataDBHelper().exeSQL("update databasevertion set vertion = ?", {20 + round});
        job.start();
        QVERIFY(job.wait(5000));
        QCOMPARE(job.version, QString::number(20 + round));
        QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 1);   // only the GUI thread's
    }
}

void TestModuleDb::initEmptyDbCreatesAccountSetOnce()
{
    TestHome home;
    AppProperty::userLoginInfo->SOBId = "sob-42";
    SysInitTask task;
    const QString expected = home.path() + "/assets/ALL_DB_sob-42" + "_v3" + ".db";
    QCOMPARE(task.getDbFilePath(), expected);
    QCOMPARE(LogicDataDBHelper::accountSetDbPath(), expected);
    QVERIFY(!QFile::exists(expected));
    task.initEmptyDB();
    QVERIFY(QFile::exists(expected));
    // Closed again: the login may back it up and delete it straight away.
    QVERIFY(QFile::copy(expected, expected + ".bak"));
    QVERIFY(QFile::remove(expected));
    QVERIFY(QFile(expected + ".bak").size() > 0);

    // An existing file is left as it is.
    QFile keep(expected);
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("not touched");
    keep.close();
    task.initEmptyDB();
    QFile check(expected);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("not touched"));
}

void TestModuleDb::accountSetHelperReleasesOnCleanDb()
{
    TestHome home;
    AppProperty::userLoginInfo->SOBId = "s1";
    {
        // Before a login the file is missing: the helper must not create it.
        LogicDataDBHelper early(nullptr, true, QString());
        QVERIFY(!early.isOpen());
        QVERIFY(!QFile::exists(LogicDataDBHelper::accountSetDbPath()));
    }
    SysInitTask().initEmptyDB();
    LogicDataDBHelper helper(nullptr, true, QString());
    QVERIFY(helper.isOpen());
    QCOMPARE(helper.path(), LogicDataDBHelper::accountSetDbPath());
    LogicDataDBHelper::cleanDB();
    QVERIFY(!helper.isOpen());
    QVERIFY(QFile::remove(LogicDataDBHelper::accountSetDbPath()));
}

namespace {

// Runs work on the object's thread and waits for it; the order both ways is told to a
// thread checker, which cannot see the one Qt's blocking call makes.
template <typename Work>
void runOn(QObject *object, Work work)
{
    int done = 0;
    QMetaObject::invokeMethod(object, ThreadOrder::handedOver([&] {
                                  work();
                                  ThreadOrder::handOver(&done);
                              }),
                              Qt::BlockingQueuedConnection);
    ThreadOrder::takeOver(&done);
}

} // namespace

void TestModuleDb::cleanDbWaitsForEveryThread()
{
    TestHome home;
    AppProperty::userLoginInfo->SOBId = "s2";
    SysInitTask().initEmptyDB();

    // A handle opened on another thread (with its own event loop), and a writer that
    // holds the file for a while, as a synchronisation saving its data does.
    QThread owner;
    owner.start();
    QObject *onOwner = new QObject;
    onOwner->moveToThread(&owner);
    LogicDataDBHelper *remote = nullptr;
    runOn(onOwner, [&] { remote = new LogicDataDBHelper(nullptr, true, QString()); });
    QVERIFY(remote && remote->isOpen());
    std::atomic<bool> writerHolds{false};
    std::atomic<bool> writerDone{false};
    QThread *writer = QThread::create([&] {
        LogicDataDBHelper::Hold hold;
        writerHolds = true;
        QThread::msleep(400);
        writerDone = true;
    });
    writer->start();
    QTRY_VERIFY(writerHolds);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(LogicDataDBHelper::cleanDB());
    // Returned only once both let go: the file can be copied now.
    QVERIFY(writerDone);
    QVERIFY(!remote->isOpen());
    QVERIFY(clock.elapsed() >= 300);

    // A holder that never lets go: the wait is bounded and says so.
    {
        LogicDataDBHelper::Hold stuck;
        QThread *other = QThread::create([] { QVERIFY(!LogicDataDBHelper::cleanDB(200)); });
        other->start();
        QVERIFY(other->wait(5000));
        delete other;
    }

    writer->wait();
    delete writer;
    runOn(onOwner, [&] { delete remote; });
    onOwner->deleteLater();
    owner.quit();
    owner.wait();
}

void TestModuleDb::passwordHash_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << "secret12" << "secret12" << true;
    QTest::newRow("other") << "secret12" << "secret13" << false;
    QTest::newRow("case") << "Secret12" << "secret12" << false;
    QTest::newRow("trailing blank") << "secret12" << "secret12 " << false;
    QTest::newRow("chinese") << "密码abc123" << "密码abc123" << true;
    QTest::newRow("empty vs text") << "" << "x" << false;
}

void TestModuleDb::passwordHash()
{
    QFETCH(QString, password);
    QFETCH(QString, attempt);
    QFETCH(bool, matches);
    const QString stored = PasswordHash::make(password);
    QVERIFY(stored.startsWith("pbkdf2$"));
    QCOMPARE(stored.split('$').size(), 4);
    QVERIFY(!stored.contains(password.isEmpty() ? QString("\x01") : password));
    QCOMPARE(PasswordHash::matches(attempt, stored), matches);
}

void TestModuleDb::passwordHashIsSalted()
{
    const QString a = PasswordHash::make("secret12");
    const QString b = PasswordHash::make("secret12");
    QVERIFY(a != b);
    QVERIFY(PasswordHash::matches("secret12", a) && PasswordHash::matches("secret12", b));
    // The program's rounds (a test's home makes its logins' hashes at fewer).
    QCOMPARE(a.section('$', 1, 1), QStringLiteral("60000"));
    // Malformed or tampered texts never match.
    const QStringList parts = a.split('$');
    QVERIFY(!PasswordHash::matches("secret12", ""));
    QVERIFY(!PasswordHash::matches("secret12", "secret12"));
    QVERIFY(!PasswordHash::matches("secret12", "pbkdf2$0$" + parts[2] + "$" + parts[3]));
    QVERIFY(!PasswordHash::matches("secret12", "pbkdf2$999999999$" + parts[2] + "$" + parts[3]));
    QVERIFY(!PasswordHash::matches("secret12", "pbkdf2$" + parts[1] + "$" + parts[2] + "$" + parts[3].left(10)));
    QVERIFY(!PasswordHash::matches("secret12", "md5$" + parts[1] + "$" + parts[2] + "$" + parts[3]));
}

QTEST_MAIN(TestModuleDb)
#include "tst_module_db.moc"
