#pragma once

#include <QString>
#include <functional>

class QLabel;

// How the text of a message box or a question is laid out: on one line when it fits, else
// over as few lines as it needs, of much the same length, broken after a comma or a stop
// where there is one, and never inside a number or an amount with its unit, nor before a
// closing mark: no lone "元？" on a line of its own.
namespace QuestionText {

// The widest line a box gives its text, in pixels.
constexpr int MaxLineWidth = 480;

// The text with line breaks ('\n') where it should break, for lines no wider than maxWidth
// as measured by widthOf. A text that fits, that already has line breaks or is rich text
// comes back unchanged; so does one that cannot be broken within maxWidth.
QString broken(const QString &text, const std::function<int(const QString &)> &widthOf, int maxWidth);

// Lays a box's label out so: the broken text on lines of their own and the label as wide as
// its widest line; a text that cannot be broken so wraps within MaxLineWidth. The label's
// font (its style sheet's included) is the one measured, so the box's sheet is set first.
void fit(QLabel *label, const QString &text);

} // namespace QuestionText
