#pragma once

// Money as the books keep it: whole cents (fen), an integer, in every column that holds an
// amount. The wire and the documents' JSON carry yuan as the till sent them; they become
// cents here, once, and cents become yuan here for a reply. Nothing else multiplies or divides
// by 100, and no column of the books is summed as a floating-point number.
#include <QVariant>
#include <QtGlobal>
#include <cmath>

namespace bo {

// Yuan as the wire carries them, in whole cents: half a cent away from zero (1.005, which
// a double holds as a little less, goes down).
inline qint64 cents(double yuan)
{
    return std::llround(yuan * 100.0);
}

// Cents as the wire carries them: yuan, a double (12.5 for 1250).
inline double yuan(qint64 cents)
{
    return double(cents) / 100.0;
}

// A money column of the books: its whole cents, 0 where it is NULL.
inline qint64 centsIn(const QVariant &column)
{
    return column.toLongLong();
}

// A money column's figure in yuan, as a reply carries it.
inline double yuanIn(const QVariant &column)
{
    return yuan(centsIn(column));
}

} // namespace bo
