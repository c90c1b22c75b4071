#pragma once

#include <QString>

// A stock or price text as the product windows show it: at most two decimals, trailing
// zeros dropped ("12.50" shows 12.5, "3.00" shows 3, "12.05" stays); a text with no
// decimals after its point, or with three or more, is rounded to the cent (halves
// upward) and written with six significant digits; a text that is no number shows 0.
QString trimNumberText(const QString &text);
