// The lanes requests wait in for the threads others need too: a key that asks once never
// waits behind one that floods, a full lane makes room for a newcomer at the cost of whoever
// holds the most, one account holds no more places than one address, and work that may wait
// (idle) never holds every place.
#include "RequestLanes.h"

#include <QtTest>

#include <condition_variable>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <mutex>
#include <set>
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
    // What was recorded once there are n, or after a minute whatever there is (a job that
    // never runs fails the test rather than hanging it).
    std::vector<std::string> waitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_seen.size() >= n; });
        return m_seen;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_seen;
};

FairLane::Limits limitsOf(int running, int waiting, int waitingPerKey)
{
    FairLane::Limits limits;
    limits.running = running;
    limits.waiting = waiting;
    limits.waitingPerKey = waitingPerKey;
    return limits;
}

FairLane::Job holding(Gate &gate, bool idle = false)
{
    FairLane::Job made;
    made.run = [&gate] { gate.wait(); };
    made.idle = idle;
    return made;
}

// A lane on workers of its own, and the gate its first job waits on (opened when the test ends,
// however it ends, before the lane and its workers go).
struct Lane
{
    Lane(int threads, const FairLane::Limits &limits, int idleThreads = 0)
        : workers(threads), idleWorkers(idleThreads, FairLane::idleThread),
          lane(workers, limits, idleThreads > 0 ? &idleWorkers : nullptr)
    {
    }
    ~Lane() { gate.open(); }

    // A job of key that holds its worker until the gate opens, once it does.
    bool holdAWorker(const std::string &key, bool idle = false)
    {
        if (!lane.submit(key, holding(gate, idle)))
            return false;
        gate.waitForWaiting(1);
        return true;
    }

    Gate gate;
    Record record;
    BooksWorkers workers;
    BooksWorkers idleWorkers;
    FairLane lane;
};

FairLane::Job job(Record &record, const std::string &name, const std::string &who = std::string())
{
    FairLane::Job made;
    made.run = [&record, name] { record.add(name); };
    made.refused = [&record, name] { record.add("refused " + name); };
    made.who = who;
    return made;
}

} // namespace

class TestFairLane : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aNewcomerTakesTheNextWorkerAndAFloodsPlace();
    void aNewcomerGoesBeforeTheManyAFloodBringsAtOnce();
    void oneAccountHoldsNoMorePlacesThanOneAddress();
    void workThatMayWaitNeverHoldsEveryPlace_data();
    void workThatMayWaitNeverHoldsEveryPlace();
};

void TestFairLane::initTestCase()
{
    // As the server runs as a service: without the right to raise a thread's priority (the
    // workers made from here on inherit it), and with no room to (RLIMIT_NICE).
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    QCOMPARE(syscall(SYS_capget, &header, caps), 0L);
    caps[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    caps[CAP_TO_INDEX(CAP_SYS_NICE)].permitted &= ~CAP_TO_MASK(CAP_SYS_NICE);
    QCOMPARE(syscall(SYS_capset, &header, caps), 0L);
    const rlimit none{0, 0};
    QCOMPARE(setrlimit(RLIMIT_NICE, &none), 0);
}

void TestFairLane::aNewcomerTakesTheNextWorkerAndAFloodsPlace()
{
    Lane fixture(1, limitsOf(1, 4, 4));
    Gate &gate = fixture.gate;
    Record &record = fixture.record;
    FairLane &lane = fixture.lane;
    QVERIFY(fixture.holdAWorker("flood"));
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

void TestFairLane::aNewcomerGoesBeforeTheManyAFloodBringsAtOnce()
{
    Lane fixture(1, limitsOf(1, 256, 4));
    Record &record = fixture.record;
    FairLane &lane = fixture.lane;
    QVERIFY(fixture.holdAWorker("busy"));
    // A flood's many addresses, each come at once with its first requests, none given a worker
    // yet; a till comes after them.
    for (int address = 0; address < 40; ++address)
        for (int i = 0; i < 2; ++i)
            QVERIFY(lane.submit("flood " + std::to_string(address), job(record, std::to_string(address))));
    QVERIFY(lane.submit("till", job(record, "till")));
    fixture.gate.open();
    QCOMPARE(record.waitFor(1).front(), std::string("till"));
    // Then the flood's in turn, never one address twice before each had one.
    const std::vector<std::string> seen = record.waitFor(81);
    QCOMPARE(std::set<std::string>(seen.begin() + 1, seen.begin() + 41).size(), size_t(40));
}

void TestFairLane::oneAccountHoldsNoMorePlacesThanOneAddress()
{
    Lane fixture(1, limitsOf(1, 64, 2));
    Gate &gate = fixture.gate;
    Record &record = fixture.record;
    FairLane &lane = fixture.lane;
    QVERIFY(fixture.holdAWorker("busy"));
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

// A job that records its name and how its thread was scheduled as it ran.
FairLane::Job scheduled(Record &record, const std::string &name, bool idle)
{
    FairLane::Job made;
    made.run = [&record, name] {
        int policy = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        record.add(name + (policy == SCHED_IDLE ? " idle" : " normal"));
    };
    made.idle = idle;
    return made;
}

void TestFairLane::workThatMayWaitNeverHoldsEveryPlace_data()
{
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("keptForFirst");
    QTest::newRow("two places") << 2 << 0;
    // The logins' lane on a machine of up to five cores: one place, and one kept for the
    // store's own first.
    QTest::newRow("one place, one kept for the first") << 1 << 1;
}

void TestFairLane::workThatMayWaitNeverHoldsEveryPlace()
{
    QFETCH(int, running);
    QFETCH(int, keptForFirst);
    FairLane::Limits limits = limitsOf(running, 8, 8);
    limits.keptForFirst = keptForFirst;
    Lane fixture(running + keptForFirst, limits, FairLane::idlePlacesOf(limits));
    Gate &gate = fixture.gate;
    Record &record = fixture.record;
    FairLane &lane = fixture.lane;
    QVERIFY(fixture.holdAWorker("guesses", true));
    // Another idle job waits though a worker is free; one that is not idle (nor first) takes
    // it, and runs as scheduled normally: on a busy machine the idle job may not run for as
    // long as the machine stays busy.
    QVERIFY(lane.submit("more guesses", scheduled(record, "guess", true)));
    QVERIFY(lane.submit("till", scheduled(record, "till", false)));
    QCOMPARE(record.waitFor(1), std::vector<std::string>{"till normal"});
    QCOMPARE(lane.waiting(), 1);
    gate.open();
    QCOMPARE(record.waitFor(2).back(), std::string("guess idle"));
    // Once idle work ran, a till's job still runs as scheduled normally (a thread's priority,
    // once lowered, may not be raised again without the right to).
    for (int i = 0; i < 4; ++i)
        QVERIFY(lane.submit("till", scheduled(record, "till", false)));
    const std::vector<std::string> seen = record.waitFor(6);
    for (size_t i = 2; i < seen.size(); ++i)
        QCOMPARE(seen[i], std::string("till normal"));
}

QTEST_GUILESS_MAIN(TestFairLane)
#include "tst_fair_lane.moc"
