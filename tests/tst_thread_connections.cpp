// Each thread's own connection to the books (bo::ThreadConnections), as the office and the
// till's catalogue copy keep them: one a thread, kept while it runs, let go of when it ends or
// when every thread's is dropped; one that did not open is made again at the thread's next use.
#include "BoThreadConnections.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Makes connections to one file, counting them and naming the last.
struct Maker
{
    explicit Maker(const QString &books) : path(books) {}
    QString path;
    std::atomic<int> made{0};
    QString lastName;   // written by the thread that makes, under the map's lock

    bo::ThreadConnections::Make make()
    {
        return [this](const QString &name) {
            ++made;
            lastName = name;
            return std::make_shared<bo::Connection>(name, path);
        };
    }
};

} // namespace

class TestThreadConnections : public QObject
{
    Q_OBJECT

private slots:
    void oneForEachThread();
    void goesWithItsThread();
    void unopenedIsMadeAgain();
    void dropAllMakesAfresh();

private:
    QTemporaryDir m_dir;
    QString books() const { return m_dir.filePath(QStringLiteral("books.db")); }
};

void TestThreadConnections::oneForEachThread()
{
    Maker maker{books()};
    bo::ThreadConnections connections(QStringLiteral("test"));
    bo::Connection *mine = &connections.ofThisThread(maker.make());
    QVERIFY(mine->isOpen());
    QCOMPARE(&connections.ofThisThread(maker.make()), mine);
    QCOMPARE(connections.kept().get(), mine);

    bo::Connection *theirs = nullptr;
    std::unique_ptr<QThread> other(QThread::create([&] { theirs = &connections.ofThisThread(maker.make()); }));
    other->start();
    QVERIFY(other->wait(30000));
    QVERIFY(theirs && theirs != mine);
    QCOMPARE(maker.made.load(), 2);
    // Still this thread's, the other's gone with it.
    QCOMPARE(connections.kept().get(), mine);
}

void TestThreadConnections::goesWithItsThread()
{
    Maker maker{books()};
    bo::ThreadConnections connections(QStringLiteral("test"));
    QString name;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        connections.ofThisThread(maker.make());
        name = maker.lastName;
    }));
    worker->start();
    QVERIFY(worker->wait(30000));
    // Let go of as the thread ended: the file is no longer held under that name.
    QVERIFY(!name.isEmpty());
    QVERIFY(!QSqlDatabase::contains(name));

    // A thread object run again gets a fresh one.
    QThread again;
    QObject job;
    job.moveToThread(&again);
    QString first, second;
    for (QString *seen : {&first, &second}) {
        again.start();
        QMetaObject::invokeMethod(&job, [&] {
            connections.ofThisThread(maker.make());
            *seen = maker.lastName;
        }, Qt::BlockingQueuedConnection);
        again.quit();
        QVERIFY(again.wait(30000));
        QVERIFY(!QSqlDatabase::contains(*seen));
    }
    QVERIFY(first != second);
}

void TestThreadConnections::unopenedIsMadeAgain()
{
    // A folder that is not there yet: the books do not open (the database away).
    const QString later = m_dir.filePath(QStringLiteral("later"));
    Maker maker{QDir(later).filePath(QStringLiteral("books.db"))};
    bo::ThreadConnections connections(QStringLiteral("test"));
    QVERIFY(!connections.ofThisThread(maker.make()).isOpen());
    QVERIFY(!connections.ofThisThread(maker.make()).isOpen());
    QCOMPARE(maker.made.load(), 2);

    QVERIFY(QDir().mkpath(later));
    QVERIFY(connections.ofThisThread(maker.make()).isOpen());
    QVERIFY(connections.ofThisThread(maker.make()).isOpen());
    QCOMPARE(maker.made.load(), 3);
}

void TestThreadConnections::dropAllMakesAfresh()
{
    Maker maker{books()};
    bo::ThreadConnections connections(QStringLiteral("test"));
    connections.ofThisThread(maker.make());
    const QString before = maker.lastName;
    connections.dropAll();
    QVERIFY(!connections.kept());
    QVERIFY(!QSqlDatabase::contains(before));
    connections.ofThisThread(maker.make());
    QVERIFY(maker.lastName != before);
    QCOMPARE(maker.made.load(), 2);
    connections.dropThisThread();
    QVERIFY(!QSqlDatabase::contains(maker.lastName));
}

QTEST_GUILESS_MAIN(TestThreadConnections)
#include "tst_thread_connections.moc"
