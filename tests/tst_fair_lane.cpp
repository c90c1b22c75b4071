// The lanes requests wait in for the threads others need too: a key that asks once never
// waits behind one that floods, a full lane makes room for a newcomer at the cost of whoever
// holds the most, one account holds no more places than one address, and work that may wait
// (idle) never holds every place.
#include "RequestLanes.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A gate the test opens: the jobs that wait on it hold their worker until then.
class Gate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitForWaiting(int n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting >= n; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    // Opens the gate when the test ends, however it ends, before its workers are joined.
    struct OpenAtEnd
    {
        Gate &gate;
        ~OpenAtEnd() { gate.open(); }
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

// What ran and what was refused, in order.
class Record
{
public:
    void add(const std::string &what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(what);
        m_changed.notify_all();
    }
    std::vector<std::string> waitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_seen.size() >= n; });
        return m_seen;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_seen;
};

FairLane::Job job(Record &record, const std::string &name, const std::string &who = std::string())
{
    FairLane::Job made;
    made.run = [&record, name] { record.add(name); };
    made.refused = [&record, name] { record.add("refused " + name); };
    made.who = who;
    return made;
}

FairLane::Job holding(Gate &gate, bool idle = false)
{
    FairLane::Job made;
    made.run = [&gate] { gate.wait(); };
    made.idle = idle;
    return made;
}

} // namespace

class TestFairLane : public QObject
{
    Q_OBJECT
private slots:
    void aNewcomerTakesTheNextWorkerAndAFloodsPlace();
    void oneAccountHoldsNoMorePlacesThanOneAddress();
    void workThatMayWaitNeverHoldsEveryPlace();
};

void TestFairLane::aNewcomerTakesTheNextWorkerAndAFloodsPlace()
{
    Gate gate;
    Record record;
    BooksWorkers workers(1);
    Gate::OpenAtEnd opened{gate};
    FairLane::Limits limits;
    limits.running = 1;
    limits.waiting = 4;
    limits.waitingPerKey = 4;
    FairLane lane(workers, limits);
    QVERIFY(lane.submit("flood", holding(gate)));
    gate.waitForWaiting(1);
    // The flood's address fills every place; a newcomer takes the newest of them.
    for (int i = 0; i < 4; ++i)
        QVERIFY(lane.submit("flood", job(record, "flood " + std::to_string(i))));
    QVERIFY(lane.submit("newcomer", job(record, "newcomer")));
    QCOMPARE(QString::fromStdString(record.waitFor(1).front()), QStringLiteral("refused flood 3"));
    // Its second takes another of the flood's three; a third would leave the newcomer holding
    // more than the flood: no room for it.
    QVERIFY(lane.submit("newcomer", job(record, "newcomer again")));
    QCOMPARE(QString::fromStdString(record.waitFor(2).back()), QStringLiteral("refused flood 2"));
    QVERIFY(!lane.submit("newcomer", job(record, "newcomer third")));
    gate.open();
    const std::vector<std::string> seen = record.waitFor(6);
    // The newcomer, never given a worker, goes before the flood that just had one; then they
    // take turns.
    QCOMPARE(QString::fromStdString(seen[2]), QStringLiteral("newcomer"));
    QCOMPARE(QString::fromStdString(seen[3]), QStringLiteral("flood 0"));
    QCOMPARE(QString::fromStdString(seen[4]), QStringLiteral("newcomer again"));
    QCOMPARE(lane.waiting(), 0);
}

void TestFairLane::oneAccountHoldsNoMorePlacesThanOneAddress()
{
    Gate gate;
    Record record;
    BooksWorkers workers(1);
    Gate::OpenAtEnd opened{gate};
    FairLane::Limits limits;
    limits.running = 1;
    limits.waiting = 64;
    limits.waitingPerKey = 2;
    FairLane lane(workers, limits);
    QVERIFY(lane.submit("busy", holding(gate)));
    gate.waitForWaiting(1);
    QVERIFY(lane.submit("address 1", job(record, "a", "account")));
    QVERIFY(lane.submit("address 2", job(record, "b", "account")));
    QVERIFY(!lane.submit("address 3", job(record, "c", "account")));
    QVERIFY(lane.submit("address 3", job(record, "d", "another account")));
    gate.open();
    QCOMPARE(record.waitFor(3).size(), size_t(3));
    // Its places given back, the account waits again.
    QVERIFY(lane.submit("address 4", job(record, "e", "account")));
    QCOMPARE(record.waitFor(4).back(), std::string("e"));
}

void TestFairLane::workThatMayWaitNeverHoldsEveryPlace()
{
    Gate gate;
    Record record;
    BooksWorkers workers(2);
    Gate::OpenAtEnd opened{gate};
    FairLane::Limits limits;
    limits.running = 2;
    limits.waiting = 8;
    limits.idleWhenAsked = true;
    FairLane lane(workers, limits);
    QVERIFY(lane.submit("guesses", holding(gate, true)));
    gate.waitForWaiting(1);
    // Another idle job waits though a worker is free; one that is not idle takes it.
    FairLane::Job idle = job(record, "idle");
    idle.idle = true;
    QVERIFY(lane.submit("more guesses", std::move(idle)));
    QVERIFY(lane.submit("till", job(record, "till")));
    QCOMPARE(record.waitFor(1).front(), std::string("till"));
    QCOMPARE(lane.waiting(), 1);
    gate.open();
    QCOMPARE(record.waitFor(2).back(), std::string("idle"));
}

QTEST_GUILESS_MAIN(TestFairLane)
#include "tst_fair_lane.moc"
