#include "BooksAuditBooks.h"

#include <cmath>

namespace BooksAudit::detail {

QStringList billTenders(const Books &books)
{
    QStringList faults;
    for (const Bill &b : books.bills) {
        const QString bill = named(QStringLiteral("bill ") + b.saleNo, b.where());
        const qint64 tenders[5] = {b.cash, b.bank, b.stored, b.alipay, b.weChat};
        static const char *const Keys[5] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"};
        for (int t = 0; t < 5; ++t)
            if (tenders[t] < 0)
                faults << QStringLiteral("%1: %2 %3, below zero").arg(bill, QLatin1String(Keys[t]), money(tenders[t]));
        if (std::llabs(b.fraction) >= RoundingBound)
            faults << QStringLiteral("%1: the rounding (FractionAmt) moved it by %2").arg(bill, money(b.fraction));
        if (b.tenders() == b.took())
            continue;
        faults << QStringLiteral("%1: tenders %2 (cash %3, card %4, stored value %5, phone %6)"
                                 " but it took %7 (due %8, arrears %9)")
                      .arg(bill, money(b.tenders()), money(b.cash), money(b.bank), money(b.stored),
                           money(b.phone()), money(b.took()), money(b.due), money(b.arrears));
    }
    return faults;
}

QStringList billLines(const Books &books, const Openings &openings)
{
    QStringList faults;
    for (const Bill &b : books.bills) {
        if (openings.bills.contains(b.saleId))
            continue;
        const QString bill = named(QStringLiteral("bill ") + b.saleNo, b.where());
        if (b.docLines == 0 && (b.due != 0 || b.tenders() != 0)) {
            faults << QStringLiteral("%1: takes %2, but its document carries no lines").arg(bill, money(b.due));
            continue;
        }
        for (const Line &l : b.lines) {
            const QString head = named(QStringLiteral("bill %1 line %2").arg(b.saleNo).arg(l.no), b.where());
            if (l.inDocument && l.lineId.isEmpty())
                faults << head + QStringLiteral(": no line row holds it");
            else if (!l.inDocument)
                faults << head + QStringLiteral(": its row is not in the bill's document");
            else if (std::fabs(l.docCount - l.count) > CountEpsilon)
                faults << head + QStringLiteral(": SaleCount %1 in its document, %2 in its row").arg(l.docCount).arg(l.count);
            // A line sells some pieces: a count of none or below is no sale (nor a return).
            if (l.inDocument && l.docCount < CountEpsilon) {
                faults << head + QStringLiteral(": sells %1 pieces (SaleCount), counts are above 0").arg(l.docCount);
                continue;
            }
            // A line asks its pieces at its price: to the cent, and to what a weighed piece's
            // thousandth may move it.
            if (l.inDocument && l.priced
                && std::fabs(l.asked - l.docCount * l.exactPrice * 100) > 1 + std::fabs(l.exactPrice) * 0.05 + 1e-6)
                faults << head + QStringLiteral(": asks %1 (SaleAmt) for %2 at %3").arg(money(l.asked)).arg(l.docCount).arg(money(l.price));
        }
        if (!b.linesTook)
            continue;
        const qint64 lines = b.lineTakes();
        if (lines != b.paidAndOwed())
            faults << QStringLiteral("%1: its %2 lines (AfterAmt) add up to %3, but the customer paid %4 and owed %5")
                          .arg(bill)
                          .arg(b.lines.size())
                          .arg(money(lines), money(b.tenders()), money(b.arrears));
        // What the lines' own counts and prices ask bounds what they take: discounts only
        // lower it, the store's rounding may raise the bill by what it says it added.
        qint64 asked = 0;
        bool lineOver = false;
        for (const Line &l : b.lines) {
            asked += l.asked;
            if (l.take <= l.asked + b.roundedUp)
                continue;
            lineOver = true;
            faults << QStringLiteral("%1: takes %2, more than its count and price ask (%3)%4")
                          .arg(named(QStringLiteral("bill %1 line %2").arg(b.saleNo).arg(l.no), b.where()), money(l.take), money(l.asked),
                               b.roundedUp > 0 ? QStringLiteral(" and the %1 the rounding added").arg(money(b.roundedUp))
                                               : QString());
        }
        if (!lineOver && lines > asked + b.roundedUp)
            faults << QStringLiteral("%1: its lines take %2, more than their counts and prices ask (%3)%4")
                          .arg(bill, money(lines), money(asked),
                               b.roundedUp > 0 ? QStringLiteral(" and the %1 the rounding added").arg(money(b.roundedUp))
                                               : QString());
    }
    return faults;
}

// A member's bill earns points as the selling window counts them: its point-earning lines'
// subtotals, less the whole-bill discount (a rate of them, or their share of an amount),
// over the store's rule, whole points. A full reduction only lowers it, so without it the
// count bounds what the bill may give.
QStringList billPoints(const Books &books, const Openings &openings)
{
    QStringList faults;
    for (const Bill &b : books.bills) {
        if (b.clientId.isEmpty() || !b.pointsKept || openings.bills.contains(b.saleId))
            continue;
        const double storeRule = books.pointRule.value(b.contactId);
        double pointable = 0;
        bool ruled = false;
        // Nothing taken off its point-earning lines (no full reduction, no rounding down):
        // each took what it asks.
        bool whole = true;
        for (const Line &l : b.lines) {
            ruled = ruled || l.ruled;
            if (l.rule <= 0)
                continue;
            whole = whole && l.took && l.take == l.asked;
            pointable += l.asked / 100.0;
            if (std::fabs(l.rule - storeRule) > 1e-9)
                faults << QStringLiteral("%1: earns points at a rule of %2, the store's is %3")
                              .arg(named(QStringLiteral("bill %1 line %2").arg(b.saleNo).arg(l.no), b.where()))
                              .arg(l.rule)
                              .arg(storeRule);
        }
        if (!ruled)
            continue;
        double base = pointable;
        if (b.amountOff) {
            const double total = b.listed / 100.0;
            base = total > 0 ? pointable - pointable * (b.favAmt / 100.0) / total : 0;
        } else {
            base = pointable * b.rate / 100;
        }
        const qint64 most = storeRule > 0 && base > 0 ? qint64(std::floor(base / storeRule + 1e-7)) : 0;
        // Without a whole-bill discount or anything else taken off, the rule gives the points
        // exactly; with one, the count bounds them.
        const bool exact = whole && b.rate > 100 - 1e-9 && b.favAmt == 0;
        if (exact ? b.points != most : (b.points > most || b.points < 0))
            faults << QStringLiteral("%1: gave %2 points, but its lines earn %3%4")
                          .arg(named(QStringLiteral("bill ") + b.saleNo, b.where()))
                          .arg(b.points)
                          .arg(exact ? QString() : QStringLiteral("at most "))
                          .arg(most);
    }
    return faults;
}

} // namespace BooksAudit::detail
