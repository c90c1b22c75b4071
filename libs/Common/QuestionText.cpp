#include "QuestionText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>

#include <limits>
#include <vector>

namespace QuestionText {

namespace {

// Marks a line may end with, and a reader takes a break after (a blank too).
const QString BreakAfter = QStringLiteral("，。？！；：、,.?!;:）)】》」』”’ ");
// Marks that never begin a line.
const QString NoLineStart = QStringLiteral("，。？！；：、,.?!;:）)】》」』”’%…");
// Marks that never end a line.
const QString NoLineEnd = QStringLiteral("（(【《「『“‘￥¥");

bool inAmount(QChar c)
{
    return c.isLetterOrNumber() && c.unicode() < 0x80;
}

// Whether a line may break before position at.
bool mayBreakBefore(const QString &text, int at)
{
    const QChar before = text.at(at - 1);
    const QChar after = text.at(at);
    if (NoLineStart.contains(after) || NoLineEnd.contains(before))
        return false;
    // Digits, Latin words and amounts stay whole, and so does an amount with its unit.
    if ((inAmount(before) || before == QLatin1Char('.')) && (inAmount(after) || after == QLatin1Char('.')))
        return false;
    if ((inAmount(before) || before == QLatin1Char('.')) && (after == QChar(0x5143) || after == QChar(0x7B14)))   // 元, 笔
        return false;
    return true;
}

} // namespace

QString broken(const QString &text, const std::function<int(const QString &)> &widthOf, int maxWidth)
{
    if (text.isEmpty() || text.contains(QLatin1Char('\n')) || Qt::mightBeRichText(text) || maxWidth <= 0)
        return text;
    const int total = widthOf(text);
    if (total <= maxWidth)
        return text;

    // Break positions: the ends of the text and every place a line may break.
    std::vector<int> at{0};
    for (int i = 1; i < text.size(); ++i)
        if (mayBreakBefore(text, i))
            at.push_back(i);
    at.push_back(text.size());
    const int points = int(at.size());
    std::vector<int> widths(size_t(points) * size_t(points), -1);
    const auto lineWidth = [&](int from, int to) {
        int &w = widths[size_t(from) * size_t(points) + size_t(to)];
        if (w < 0)
            w = widthOf(text.mid(at[size_t(from)], at[size_t(to)] - at[size_t(from)]).trimmed());
        return w;
    };
    const auto afterMark = [&](int point) { return BreakAfter.contains(text.at(at[size_t(point)] - 1)); };
    // A break that is no mark costs as much as a line eight characters off its even
    // length: a reader rather breaks at a comma than in the middle of a phrase.
    const double markless = 8.0 * widthOf(QStringLiteral("字"));

    // Fewest lines first, then lines of one length, then breaks after marks.
    for (int lines = (total + maxWidth - 1) / maxWidth; lines <= 12 && lines < points; ++lines) {
        const double target = double(total) / lines;
        const double none = std::numeric_limits<double>::infinity();
        // cost[k][p]: the best k lines ending at point p; from[k][p]: where the last one began.
        std::vector<std::vector<double>> cost(size_t(lines + 1), std::vector<double>(size_t(points), none));
        std::vector<std::vector<int>> from(size_t(lines + 1), std::vector<int>(size_t(points), -1));
        cost[0][0] = 0;
        for (int k = 1; k <= lines; ++k)
            for (int p = 1; p < points; ++p)
                for (int q = p - 1; q >= 0; --q) {
                    if (cost[size_t(k - 1)][size_t(q)] == none)
                        continue;
                    const int w = lineWidth(q, p);
                    if (w > maxWidth)
                        break;   // longer lines from further back fit even less
                    const double off = w - target;
                    double c = cost[size_t(k - 1)][size_t(q)] + off * off;
                    if (p < points - 1 && !afterMark(p))
                        c += markless * markless;
                    if (c < cost[size_t(k)][size_t(p)]) {
                        cost[size_t(k)][size_t(p)] = c;
                        from[size_t(k)][size_t(p)] = q;
                    }
                }
        if (cost[size_t(lines)][size_t(points - 1)] == none)
            continue;
        QStringList parts;
        for (int k = lines, p = points - 1; k > 0; p = from[size_t(k)][size_t(p)], --k) {
            const int q = from[size_t(k)][size_t(p)];
            parts.prepend(text.mid(at[size_t(q)], at[size_t(p)] - at[size_t(q)]).trimmed());
        }
        return parts.join(QLatin1Char('\n'));
    }
    return text;
}

void fit(QLabel *label, const QString &text)
{
    if (Qt::mightBeRichText(text)) {
        label->setWordWrap(true);
        label->setText(text);
        return;
    }
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    const QString shown = broken(text, [&metrics](const QString &line) { return metrics.horizontalAdvance(line); },
                                 MaxLineWidth);
    int widest = 0;
    for (const QString &line : shown.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const bool laidOut = shown != text || widest <= MaxLineWidth;
    label->setWordWrap(!laidOut);
    label->setText(shown);
    if (laidOut)
        label->setMinimumWidth(widest + 2);
    else
        label->setMinimumWidth(MaxLineWidth);
}

} // namespace QuestionText
