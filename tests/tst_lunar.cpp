// The lunar date of member birthdays: the table's examples, New Year's days, the days of
// leap months in the numbering the birthdays use, and a sweep of the whole range.
#include "SolarToLunar.h"

#include <QSet>
#include <QtTest>

class TestLunar : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void newYear_data();
    void newYear();
    void leapMonthDays_data();
    void leapMonthDays();
    void sweepWholeRange();
    void refusedDateKeepsResults();
    void calendarFunctions();
};

namespace {

QString lunarOf(const QDate &date)
{
    SolarToLunar lunar;
    if (!lunar.convertDate(static_cast<unsigned>(date.year()), static_cast<quint8>(date.month()),
                           static_cast<quint8>(date.day())))
        return QStringLiteral("refused");
    return QStringLiteral("%1-%2-%3").arg(lunar.lunarYear).arg(lunar.lunarMonth).arg(lunar.lunarDay);
}

} // namespace

void TestLunar::examples_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("lunar");
    QTest::newRow("1900-01-31 refused") << QDate(1900, 1, 31) << "refused";
    QTest::newRow("1900-01-01 refused") << QDate(1900, 1, 1) << "refused";
    QTest::newRow("1900-02-01") << QDate(1900, 2, 1) << "1900-1-2";
    QTest::newRow("lunar new year 2024") << QDate(2024, 2, 10) << "2024-1-1";
    QTest::newRow("last day of the table") << QDate(2050, 12, 31) << "2050-11-18";
    QTest::newRow("2051 refused") << QDate(2051, 1, 1) << "refused";
    QTest::newRow("leap 4th month 2020, day 1") << QDate(2020, 5, 23) << "2020-5-1";
    QTest::newRow("5th month 2020, day 1") << QDate(2020, 6, 21) << "2020-5-1";
    QTest::newRow("30th of the 30-day leap month 2017") << QDate(2017, 8, 21) << "2017-8-1";
    QTest::newRow("7th month 2017, day 1") << QDate(2017, 8, 22) << "2017-7-1";
    QTest::newRow("mid-autumn 2024") << QDate(2024, 9, 17) << "2024-8-15";
}

void TestLunar::examples()
{
    QFETCH(QDate, date);
    QFETCH(QString, lunar);
    QCOMPARE(lunarOf(date), lunar);
}

void TestLunar::newYear_data()
{
    QTest::addColumn<QDate>("newYear");
    const QDate days[] = {QDate(2020, 1, 25), QDate(2021, 2, 12), QDate(2022, 2, 1), QDate(2023, 1, 22),
                          QDate(2024, 2, 10), QDate(2025, 1, 29), QDate(2026, 2, 17), QDate(2027, 2, 6),
                          QDate(2028, 1, 26), QDate(2029, 2, 13), QDate(2030, 2, 3)};
    for (const QDate &day : days)
        QTest::newRow(qPrintable(day.toString(Qt::ISODate))) << day;
}

void TestLunar::newYear()
{
    QFETCH(QDate, newYear);
    SolarToLunar lunar;
    QCOMPARE(lunar.lunarTextOf(newYear), QStringLiteral("1-1"));
    QCOMPARE(lunar.lunarYear, newYear.year());
    const QString eve = lunar.lunarTextOf(newYear.addDays(-1));
    QVERIFY2(eve == QLatin1String("12-29") || eve == QLatin1String("12-30"), qPrintable(eve));
    QCOMPARE(lunar.lunarYear, newYear.year() - 1);
}

// Every day of a leap month is reported under the month after it, counted from 1.
void TestLunar::leapMonthDays_data()
{
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<int>("reportedMonth");
    QTest::addColumn<int>("length");
    QTest::newRow("2020 leap 4th") << QDate(2020, 5, 23) << 5 << 29;
    QTest::newRow("2023 leap 2nd") << QDate(2023, 3, 22) << 3 << 29;
    QTest::newRow("2025 leap 6th") << QDate(2025, 7, 25) << 7 << 29;
}

void TestLunar::leapMonthDays()
{
    QFETCH(QDate, firstDay);
    QFETCH(int, reportedMonth);
    QFETCH(int, length);
    SolarToLunar lunar;
    // The regular month before the leap month ends the day before.
    QCOMPARE(lunar.lunarTextOf(firstDay.addDays(-1)).section(QLatin1Char('-'), 0, 0).toInt(), reportedMonth - 1);
    for (int i = 0; i < length; ++i)
        QCOMPARE(lunar.lunarTextOf(firstDay.addDays(i)),
                 QStringLiteral("%1-%2").arg(reportedMonth).arg(i + 1));
    // Then the regular month of the same number starts again at 1.
    QCOMPARE(lunar.lunarTextOf(firstDay.addDays(length)), QStringLiteral("%1-1").arg(reportedMonth));
}

// Every date converts; days count up by one and restart at 1 only after 29 or 30, except
// where a 30-day leap month meets a 29-day month (its 30th day reads as day 1 of the month
// after next, so day 1 follows day 1): exactly the thirteen years of the table.
void TestLunar::sweepWholeRange()
{
    SolarToLunar lunar;
    QSet<int> doubleFirstYears;
    int previousDay = 1;   // lunar 1900-1-1 is the refused 1900-01-31
    int days = 0;
    for (QDate d(1900, 2, 1); d <= QDate(2050, 12, 31); d = d.addDays(1), ++days) {
        QVERIFY2(lunar.convertDate(static_cast<unsigned>(d.year()), static_cast<quint8>(d.month()),
                                   static_cast<quint8>(d.day())),
                 qPrintable(d.toString(Qt::ISODate)));
        QVERIFY(lunar.lunarMonth >= 1 && lunar.lunarMonth <= 12);
        QVERIFY(lunar.lunarDay >= 1 && lunar.lunarDay <= 30);
        if (lunar.lunarDay == 1) {
            if (previousDay == 1)
                doubleFirstYears.insert(lunar.lunarYear);
            else
                QVERIFY2(previousDay == 29 || previousDay == 30, qPrintable(d.toString(Qt::ISODate)));
        } else {
            QCOMPARE(lunar.lunarDay, previousDay + 1);
        }
        previousDay = lunar.lunarDay;
    }
    QCOMPARE(days, static_cast<int>(QDate(1900, 2, 1).daysTo(QDate(2050, 12, 31))) + 1);
    const QSet<int> expected{1906, 1914, 1936, 1938, 1941, 1944, 1952, 1955, 1979, 2017, 2036, 2047, 2050};
    QCOMPARE(doubleFirstYears, expected);
}

void TestLunar::refusedDateKeepsResults()
{
    SolarToLunar fresh;
    QCOMPARE(fresh.lunarTextOf(QDate(2051, 3, 1)), QStringLiteral("0-0"));
    SolarToLunar used;
    QCOMPARE(used.lunarTextOf(QDate(2024, 2, 10)), QStringLiteral("1-1"));
    QVERIFY(!used.convertDate(2024, 2, 30));
    QVERIFY(!used.convertDate(2024, 13, 1));
    QVERIFY(!used.convertDate(2024, 1, 0));
    QCOMPARE(used.lunarTextOf(QDate(2060, 1, 1)), QStringLiteral("1-1"));
    // Today's text is the same conversion of the clock's date.
    QCOMPARE(SolarToLunar().todayLunarText(), SolarToLunar().lunarTextOf(QDate::currentDate()));
}

void TestLunar::calendarFunctions()
{
    QCOMPARE(SolarToLunar::solarYearDays(1900), 365);
    QCOMPARE(SolarToLunar::solarYearDays(2000), 366);
    QCOMPARE(SolarToLunar::solarYearDays(2024), 366);
    QCOMPARE(SolarToLunar::solarMonthDays(2023, 2), 28);
    QCOMPARE(SolarToLunar::solarMonthDays(2024, 2), 29);
    QCOMPARE(SolarToLunar::solarMonthDays(2024, 13), 28);
    QCOMPARE(SolarToLunar::daysFrom1900(1900, 2), 31);
    QCOMPARE(SolarToLunar::daysFrom1900(1901, 1), 365);
    QCOMPARE(SolarToLunar::leapMonthDays(2017), 30);
    QCOMPARE(SolarToLunar::leapMonthDays(2020), 29);
    QCOMPARE(SolarToLunar::leapMonthDays(2024), 0);
    // 2017: twelve months of which six have 30 days, and the 30-day leap month.
    QCOMPARE(SolarToLunar::lunarYearDays(2017), 348 + 6 + 30);
}

QTEST_GUILESS_MAIN(TestLunar)
#include "tst_lunar.moc"
