#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <initializer_list>
#include <optional>

// The one reader of a figure (money, a count, a rate, points) in a back-office reply.
//
// The back office sends figures as JSON numbers or as number texts ("10.00", " 3 "); both
// read. Anything else is unreadable: a missing or null value, a boolean, an object or
// array, a text that is no number ("", "abc", "1,000"), a value that is not finite ("NaN",
// "inf", 1e400) and a value at or beyond the sane bound of a till (magnitude 1e9 and up,
// 1e308 above all). A sign may be refused too: a price or a count never goes below 0.
//
// Unreadable is not 0: a caller that meets an unreadable figure refuses the product, line
// or reply that carries it instead of working on with a made-up value.
namespace ReplyNumber {

// Every figure the till handles stays below this in magnitude.
constexpr double Bound = 1e9;

// The most lines one bill's reply may hold (a parked bill, a sold bill's detail): more than
// a cart of the counter can hold, so such a reply is refused whole rather than freezing the
// window line by line.
constexpr int MaxBillLines = 2000;

enum Sign {
    NotNegative,   // prices, counts, amounts of a sale
    AnySign,       // rounding, balances, stock, points
};

std::optional<double> read(const QJsonValue &value, Sign sign = NotNegative);

// A required figure of a record: missing reads as unreadable.
std::optional<double> field(const QJsonObject &object, const QString &key, Sign sign = NotNegative);

// A figure that may be left out: a missing or null value gives fallback; a value that is
// there must read.
std::optional<double> optionalField(const QJsonObject &object, const QString &key, double fallback,
                                    Sign sign = NotNegative);

// One figure of a record: its key, whether it must be there, its sign, and the value a left
// out optional figure reads as.
struct Figure
{
    const char *key;
    bool required;
    Sign sign;
    double fallback = 0.0;
};

enum Missing {
    FillMissing,    // a left-out optional figure is written with its fallback
    LeaveMissing,   // a left-out optional figure stays left out
};

// Reads the figures of from and writes each into *to as a JSON number (to may be from
// itself); the first key that does not read, or empty when all did. Figures before the one
// that failed are already written.
QString readFigures(const QJsonObject &from, std::initializer_list<Figure> figures, QJsonObject *to,
                    Missing missing = FillMissing);

} // namespace ReplyNumber
