// What the server remembers of addresses, tokens and devices: each key for a while, and never
// more keys than its bound, whatever arrives; a full map either keeps what it holds (a count
// that holds a flood back) or gives the key marked longest ago up for a newcomer.
#include "ExpiringMap.h"

#include <QtTest>

#include <string>

namespace {

using Map = ExpiringMap<int>;
using namespace std::chrono_literals;

const Map::Clock::time_point start{};

} // namespace

class TestExpiringMap : public QObject
{
    Q_OBJECT
private slots:
    void keptForAWhile();
    void bounded_data();
    void bounded();
};

// A key is fresh until keep after it was last marked; marked again after that, it starts over
// with a new value, while what it said before stays readable until then.
void TestExpiringMap::keptForAWhile()
{
    Map map(10s, 4);
    QVERIFY(!map.fresh("a", start));
    map.mark("a", start)->value = 3;
    QCOMPARE(*map.fresh("a", start + 9s), 3);
    map.mark("a", start + 9s);   // marked again: kept from then on, its value too
    QCOMPARE(*map.fresh("a", start + 18s), 3);
    QVERIFY(!map.fresh("a", start + 19s));
    QCOMPARE(map.entry("a")->value, 3);
    QCOMPARE(map.mark("a", start + 19s)->value, 0);
    map.erase("a");
    QVERIFY(!map.entry("a"));
    QCOMPARE(int(map.size()), 0);
}

void TestExpiringMap::bounded_data()
{
    QTest::addColumn<bool>("dropOldest");
    QTest::newRow("keeping what it holds") << false;
    QTest::newRow("dropping the oldest for a newcomer") << true;
}

// Full of keys still fresh, a new key is either not kept or takes the place of the one marked
// longest ago; keys already held are marked whatever the bound; once keys are gone they make
// room, and the map never holds more than its bound.
void TestExpiringMap::bounded()
{
    QFETCH(bool, dropOldest);
    Map map(10s, 3, dropOldest ? Map::WhenFull::DropOldest : Map::WhenFull::KeepOld);
    map.mark("b", start + 1s);
    map.mark("a", start);
    map.mark("c", start + 2s);
    QVERIFY(map.full(start + 5s));
    QVERIFY(map.mark("a", start + 3s));   // held already
    Map::Entry *newcomer = map.mark("d", start + 5s);
    QCOMPARE(bool(newcomer), dropOldest);
    QCOMPARE(int(map.size()), 3);
    QCOMPARE(bool(map.fresh("b", start + 5s)), !dropOldest);   // "a" was marked since
    QVERIFY(map.fresh("a", start + 5s) && map.fresh("c", start + 5s));
    QCOMPARE(bool(map.fresh("d", start + 5s)), dropOldest);
    // Past the keep of all but the newcomer: room again, the gone dropped.
    QVERIFY(!map.full(start + 14s));
    QVERIFY(map.mark("a", start + 14s));
    QVERIFY(map.mark("e", start + 14s));
    QVERIFY(map.mark("f", start + 14s));
    QCOMPARE(int(map.size()), 3);
    QVERIFY(map.fresh("a", start + 14s) && map.fresh("e", start + 14s) && map.fresh("f", start + 14s));
}

QTEST_GUILESS_MAIN(TestExpiringMap)
#include "tst_expiring_map.moc"
