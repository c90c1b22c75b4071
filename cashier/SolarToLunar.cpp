#include "SolarToLunar.h"

// One word per lunar year from 1900: bits 0-3 the leap month (0 none), bits 4-15 the
// twelve months (month m is bit 16 - m; set = 30 days), bit 16 the leap month's size.
const quint32 SolarToLunar::LunarYearTable[151] = {
    0x04BD8, 0x04AE0, 0x0A570, 0x054D5, 0x0D260, 0x0D950, 0x16554, 0x056A0, 0x09AD0, 0x055D2, // 1900
    0x04AE0, 0x0A5B6, 0x0A4D0, 0x0D250, 0x1D255, 0x0B540, 0x0D6A0, 0x0ADA2, 0x095B0, 0x14977, // 1910
    0x04970, 0x0A4B0, 0x0B4B5, 0x06A50, 0x06D40, 0x1AB54, 0x02B60, 0x09570, 0x052F2, 0x04970, // 1920
    0x06566, 0x0D4A0, 0x0EA50, 0x06E95, 0x05AD0, 0x02B60, 0x186E3, 0x092E0, 0x1C8D7, 0x0C950, // 1930
    0x0D4A0, 0x1D8A6, 0x0B550, 0x056A0, 0x1A5B4, 0x025D0, 0x092D0, 0x0D2B2, 0x0A950, 0x0B557, // 1940
    0x06CA0, 0x0B550, 0x15355, 0x04DA0, 0x0A5B0, 0x14573, 0x052B0, 0x0A9A8, 0x0E950, 0x06AA0, // 1950
    0x0AEA6, 0x0AB50, 0x04B60, 0x0AAE4, 0x0A570, 0x05260, 0x0F263, 0x0D950, 0x05B57, 0x056A0, // 1960
    0x096D0, 0x04DD5, 0x04AD0, 0x0A4D0, 0x0D4D4, 0x0D250, 0x0D558, 0x0B540, 0x0B6A0, 0x195A6, // 1970
    0x095B0, 0x049B0, 0x0A974, 0x0A4B0, 0x0B27A, 0x06A50, 0x06D40, 0x0AF46, 0x0AB60, 0x09570, // 1980
    0x04AF5, 0x04970, 0x064B0, 0x074A3, 0x0EA50, 0x06B58, 0x055C0, 0x0AB60, 0x096D5, 0x092E0, // 1990
    0x0C960, 0x0D954, 0x0D4A0, 0x0DA50, 0x07552, 0x056A0, 0x0ABB7, 0x025D0, 0x092D0, 0x0CAB5, // 2000
    0x0A950, 0x0B4A0, 0x0BAA4, 0x0AD50, 0x055D9, 0x04BA0, 0x0A5B0, 0x15176, 0x052B0, 0x0A930, // 2010
    0x07954, 0x06AA0, 0x0AD50, 0x05B52, 0x04B60, 0x0A6E6, 0x0A4E0, 0x0D260, 0x0EA65, 0x0D530, // 2020
    0x05AA0, 0x076A3, 0x096D0, 0x04BD7, 0x04AD0, 0x0A4D0, 0x1D0B6, 0x0D250, 0x0D520, 0x0DD45, // 2030
    0x0B5A0, 0x056D0, 0x055B2, 0x049B0, 0x0A577, 0x0A4B0, 0x0AA50, 0x1B255, 0x06D20, 0x0ADA0, // 2040
    0x14B63};                                                                                 // 2050

SolarToLunar::SolarToLunar(QObject *parent) : QObject(parent) {}

int SolarToLunar::leapMonth(int year)
{
    return static_cast<int>(LunarYearTable[year - 1900] & 0xF);
}

int SolarToLunar::leapMonthDays(int year)
{
    if (leapMonth(year) == 0)
        return 0;
    return (LunarYearTable[year - 1900] & 0x10000) ? 30 : 29;
}

int SolarToLunar::lunarYearDays(int year)
{
    int days = 348;
    for (quint32 bit = 0x8000; bit > 0x8; bit >>= 1)
        if (LunarYearTable[year - 1900] & bit)
            ++days;
    return days + leapMonthDays(year);
}

int SolarToLunar::solarYearDays(int year)
{
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 366 : 365;
}

int SolarToLunar::solarMonthDays(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return solarYearDays(year) == 366 ? 29 : 28;
    default:
        return 28;
    }
}

int SolarToLunar::daysFrom1900(int year, int month)
{
    int days = 0;
    for (int y = 1900; y < year; ++y)
        days += solarYearDays(y);
    for (int m = 1; m < month; ++m)
        days += solarMonthDays(year, m);
    return days;
}

bool SolarToLunar::convertDate(unsigned int year, quint8 month, quint8 day)
{
    if (year < 1900 || year > 2050 || month < 1 || month > 12 || (year == 1900 && month == 1) || day < 1
        || day > solarMonthDays(static_cast<int>(year), month))
        return false;

    // Day 1 is 1900-01-31, the first day of lunar 1900.
    int offset = daysFrom1900(static_cast<int>(year), month) + day - 30;
    int y = 1900;
    while (offset > 385) {
        offset -= lunarYearDays(y);
        ++y;
    }
    if (offset > lunarYearDays(y)) {
        offset -= lunarYearDays(y);
        ++y;
    }

    const int leap = leapMonth(y);
    bool pending = leap != 0;
    int m = 1;
    while (m <= 12) {
        if (pending && m == leap + 1) {
            // The leap month lies between month leap and month leap + 1; a day inside it
            // falls through and is counted under month leap + 1.
            if (offset > leapMonthDays(y))
                offset -= leapMonthDays(y);
            pending = false;
            continue;
        }
        const int size = (LunarYearTable[y - 1900] & (0x10000u >> m)) ? 30 : 29;
        if (offset <= size) {
            lunarYear = y;
            lunarMonth = static_cast<quint8>(m);
            lunarDay = offset;
            return true;
        }
        offset -= size;
        ++m;
    }
    // Not reached for any date of the table (every day fits into the year found above).
    return false;
}

QString SolarToLunar::lunarTextOf(const QDate &date)
{
    convertDate(date.toString(QStringLiteral("yyyy")).toUInt(),
                static_cast<quint8>(date.toString(QStringLiteral("M")).toUInt()),
                static_cast<quint8>(date.toString(QStringLiteral("d")).toUInt()));
    return QString::number(lunarMonth) + QLatin1Char('-') + QString::number(lunarDay);
}

QString SolarToLunar::todayLunarText()
{
    return lunarTextOf(QDate::currentDate());
}
