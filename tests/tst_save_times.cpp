// The office's counters of where a document's time went: each document lands in the bucket of
// its whole time, and the slow tail's phases are told apart from the rest's.
#include "BoSaveTimes.h"

#include <QtTest>

class TestSaveTimes : public QObject
{
    Q_OBJECT

private slots:
    void bucketHoldsItsTimes_data();
    void bucketHoldsItsTimes();
    void tailShowsWhatMadeItSlow();
};

void TestSaveTimes::bucketHoldsItsTimes_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<int>("bucket");
    QTest::newRow("nothing") << qint64(0) << 0;
    QTest::newRow("under the first step") << qint64(99) << 0;
    QTest::newRow("the first step") << qint64(100) << 1;
    QTest::newRow("just under the second") << qint64(119) << 1;
    QTest::newRow("the second") << qint64(120) << 2;
    QTest::newRow("an hour") << qint64(3600) * 1000 * 1000 << bo::SaveTimes::Buckets - 1;
}

void TestSaveTimes::bucketHoldsItsTimes()
{
    QFETCH(qint64, micros);
    QFETCH(int, bucket);
    QCOMPARE(bo::SaveTimes::bucketOf(micros), bucket);
    // Every time lies between its bucket's floor and the next's, all the way up.
    for (qint64 t = 1; t < 20 * 1000 * 1000; t = t * 11 / 10 + 1) {
        const int b = bo::SaveTimes::bucketOf(t);
        QVERIFY2(bo::SaveTimes::bucketFloor(b) <= t, qPrintable(QString::number(t)));
        if (b + 1 < bo::SaveTimes::Buckets)
            QVERIFY2(t < bo::SaveTimes::bucketFloor(b + 1), qPrintable(QString::number(t)));
    }
}

void TestSaveTimes::tailShowsWhatMadeItSlow()
{
    bo::SaveTimes times;
    QCOMPARE(times.summary().documents, qint64(0));
    std::array<qint64, bo::SaveTimes::PhaseCount> quick{};
    quick[bo::SaveTimes::Read] = 600;
    quick[bo::SaveTimes::Write] = 400;
    std::array<qint64, bo::SaveTimes::PhaseCount> waited = quick;
    waited[bo::SaveTimes::Turn] = 50000;
    for (int i = 0; i < 85; ++i)
        times.add(quick);
    for (int i = 0; i < 15; ++i)
        times.add(waited);

    const bo::SaveTimes::Summary s = times.summary();
    QCOMPARE(s.documents, qint64(100));
    QCOMPARE(s.tailDocuments, qint64(15));
    QVERIFY(s.wholeP50 <= 1000 && s.wholeP50 > 800);
    QVERIFY(s.wholeP90 <= 51000 && s.wholeP90 > 42000);
    QCOMPARE(s.meanTail[bo::SaveTimes::Turn], 50000.0);
    QCOMPARE(s.meanTail[bo::SaveTimes::Read], 600.0);
    QCOMPARE(s.meanAll[bo::SaveTimes::Turn], 7500.0);
    QCOMPARE(s.meanAll[bo::SaveTimes::Write], 400.0);
    QCOMPARE(s.meanAll[bo::SaveTimes::Again], 0.0);
    QVERIFY(times.report().contains(QStringLiteral("turn 50.00")));
}

QTEST_APPLESS_MAIN(TestSaveTimes)
#include "tst_save_times.moc"
