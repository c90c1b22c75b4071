#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <cstdint>

// Gregorian dates from 1900-02-01 to 2050-12-31 as lunar dates, from a fixed table of one
// word per lunar year. A day inside a leap month is reported under the number of the month
// after it, as the member birthdays stored by the back office are written.
class SolarToLunar : public QObject
{
    Q_OBJECT

public:
    explicit SolarToLunar(QObject *parent = nullptr);

    // Today's lunar month and day as "M-d" (no leading zeros); "0-0" outside the table.
    QString todayLunarText();
    // The same for any day; the clock is read only by todayLunarText.
    QString lunarTextOf(const QDate &date);

    // Fills lunarYear, lunarMonth and lunarDay; false (results untouched) outside the table.
    bool convertDate(unsigned int year, quint8 month, quint8 day);

    int lunarYear = 0;
    quint8 lunarMonth = 0;
    int lunarDay = 0;

    // The table and calendar arithmetic, pure functions.
    static const quint32 LunarYearTable[151];
    static int leapMonth(int year);          // 0 when the year has none
    static int leapMonthDays(int year);      // 0, 29 or 30
    static int lunarYearDays(int year);
    static int solarYearDays(int year);
    static int solarMonthDays(int year, int month);
    static int daysFrom1900(int year, int month);
};
