#include "BooksAuditBooks.h"

#include "DocumentRules.h"

#include <cmath>

namespace BooksAudit::detail {

namespace {

// The points a return takes back, as the return window counts them: against a bill its
// point-earning lines' pieces at their price after discount (less the bill's full
// reduction), free its point-earning lines' subtotals; less the window's own whole-bill
// discount (a rate of it, or its share of an amount); over the rule, whole points.
qint64 returnPointsDue(const Return &r)
{
    double base = r.pointBase;
    if (!r.saleId.isEmpty() && r.fullReduction > 0)
        base -= r.fullReduction / 100.0;
    if (r.favAmt > 0) {
        const double total = r.listed / 100.0;
        if (total > 0)
            base -= base / total * (r.favAmt / 100.0);
    } else {
        base = base * r.rate / 100;
    }
    if (r.pointRule <= 0 || base <= 0)
        return 0;
    return qint64(std::floor(base / r.pointRule + 1e-7));
}

// The points a bill gave follow what its point-earning lines took: the first pieces of a line
// back take their share of its take (to the nearest cent, all of it with the last piece), and
// the returns of the bill together, in the order they were booked, have taken back that share
// of its points, whole points down. So each part takes what the bill's returns have taken
// with it less what they had taken before it, and the parts add up to what the bill gave.
// By return id, for the member's returns against a bill that says its points.
QHash<QString, qint64> pointsOfParts(const Books &books)
{
    QHash<QString, qint64> out;
    QHash<QString, QHash<int, double>> backSoFar;   // by sale id: pieces back per line
    for (const Return &r : books.returns) {
        const Bill *b = books.billOf(r);
        if (!b || r.clientId.isEmpty() || !b->pointsKept || r.voided)
            continue;
        qint64 earning = 0;
        for (const Line &l : b->lines)
            if (l.rule > 0 && l.took)
                earning += l.take;
        QHash<int, double> &so = backSoFar[b->saleId];
        const auto pointsAt = [&](const QHash<int, double> &back) {
            qint64 took = 0;
            for (int i = 0; i < b->lines.size(); ++i)
                if (b->lines.at(i).rule > 0 && b->lines.at(i).took)
                    took += b->lines.at(i).takeOf(back.value(i));
            return earning > 0 ? qint64(std::floor(double(b->points) * double(took) / double(earning) + 1e-9)) : 0;
        };
        const qint64 before = pointsAt(so);
        for (const auto &piece : r.back)
            so[piece.first] += piece.second;
        if (earning > 0)
            out.insert(r.returnId, qMax<qint64>(0, pointsAt(so) - before));
    }
    return out;
}

// The return window counted what its lines take back, capped by the points she held as the
// counter read them, where it read them.
bool countedAsDue(const Return &r, qint64 due)
{
    return r.counted == due || (r.heldAtCounter >= 0 && r.counted == DocumentRules::pointsTakenBack(due, r.heldAtCounter));
}

} // namespace

QStringList returnAmounts(const Books &books)
{
    const QHash<QString, qint64> partPoints = pointsOfParts(books);
    QStringList faults;
    for (const Return &r : books.returns) {
        const QString head = named(QStringLiteral("return ") + r.returnNo, r.where());
        const qint64 tenders[3] = {r.cash, r.bank, r.stored};
        static const char *const Keys[3] = {"CashAmt", "BankAmt", "PreAmt"};
        for (int t = 0; t < 3; ++t)
            if (tenders[t] < 0)
                faults << QStringLiteral("%1: %2 %3, below zero").arg(head, QLatin1String(Keys[t]), money(tenders[t]));
        if (r.phone < 0)
            faults << QStringLiteral("%1: a phone payment of %2, below zero").arg(head, money(r.phone));
        if (std::llabs(r.fraction) >= RoundingBound)
            faults << QStringLiteral("%1: the rounding (FractionAmt) moved it by %2").arg(head, money(r.fraction));
        if (const Bill *b = books.billOf(r)) {
            // A return is booked after its bill: by the office's order where the books keep
            // it, else by the dates (a till's clock may differ from another's).
            if (r.seq >= 0 && b->seq >= 0) {
                if (r.seq < b->seq)
                    faults << QStringLiteral("%1: booked before bill %2, which it returns").arg(head, b->saleNo);
            } else if (r.createDate < b->createDate) {
                faults << QStringLiteral("%1: dated %2, before bill %3 (%4), which it returns")
                              .arg(head, r.createDate, b->saleNo, b->createDate);
            }
            if (!b->clientId.isEmpty() && !r.clientId.isEmpty() && r.clientId != b->clientId)
                faults << QStringLiteral("%1: gives back to member %2 what bill %3 took from member %4")
                              .arg(head, memberCode(books, r.clientId), b->saleNo, memberCode(books, b->clientId));
        }
        if (!r.clientId.isEmpty() && r.docLines > 0 && !partPoints.contains(r.returnId)) {
            // Without a whole-bill discount or full reduction, on the return or on its bill,
            // its lines say the points exactly; with one, the discount only lowers them.
            const Bill *b = books.billOf(r);
            const bool discounted = r.favAmt > 0 || r.rate < 100 - 1e-9 || r.fullReduction > 0
                                    || (b && (b->amountOff || b->rate < 100 - 1e-9));
            const qint64 points = returnPointsDue(r);
            const qint64 most = r.pointRule > 0 ? qint64(std::floor(r.pointBase / r.pointRule + 1e-7)) : 0;
            if (discounted ? (r.counted < 0 || r.counted > most) : !countedAsDue(r, points))
                faults << QStringLiteral("%1: took back %2 points, but its lines take back %3%4 (%5 of them earn points at"
                                         " a rule of %6)")
                              .arg(head)
                              .arg(r.counted)
                              .arg(discounted ? QStringLiteral("at most ") : QString())
                              .arg(discounted ? most : points)
                              .arg(r.pointBase, 0, 'f', 2)
                              .arg(r.pointRule);
        } else if (partPoints.contains(r.returnId) && !countedAsDue(r, partPoints.value(r.returnId))) {
            faults << QStringLiteral("%1: took back %2 points, but its part of bill %3 takes back %4")
                          .arg(head)
                          .arg(r.counted)
                          .arg(books.billOf(r)->saleNo)
                          .arg(partPoints.value(r.returnId));
        }
        if (r.owedWritten >= 0 && r.owedWritten != r.cleared)
            faults << QStringLiteral("%1: OwedClearedAmt %2, but its documents give %3")
                          .arg(head, money(r.owedWritten), money(r.cleared));
        if (!r.saleId.isEmpty()) {
            const Bill *b = books.billOf(r);
            if (!b)
                faults << QStringLiteral("%1: against sale %2, which is not booked").arg(head, r.saleId);
            else if (b->contactId != r.contactId)
                faults << QStringLiteral("%1: against bill %2 of another store").arg(head, b->saleNo);
        }
        for (const QString &other : r.lineBills)
            faults << QStringLiteral("%1: takes back goods of bill %2, against %3")
                          .arg(head, other,
                               r.saleId.isEmpty() ? QStringLiteral("no bill")
                                                  : QStringLiteral("bill ") + (books.billOf(r) ? books.billOf(r)->saleNo : r.saleId));
        if (r.given() != r.due)
            faults << QStringLiteral("%1: gave back %2 (cash %3, card %4, stored value %5, onto the account %6),"
                                     " but it was due %7")
                          .arg(head, money(r.given()), money(r.cash + r.phone), money(r.bank), money(r.stored),
                               money(r.credited), money(r.due));
        for (const double count : r.lineCounts)
            if (count < CountEpsilon)
                faults << QStringLiteral("%1: a line takes back %2 pieces, counts are above 0").arg(head).arg(count);
        if (r.lineCount > 0 && r.lineAmounts != r.due && r.lineAmounts != r.due - r.fraction)
            faults << QStringLiteral("%1: its %2 lines give back %3, but it was due %4")
                          .arg(head)
                          .arg(r.lineCount)
                          .arg(money(r.lineAmounts), money(r.due));
    }
    return faults;
}

QStringList billReturns(const Books &books)
{
    QHash<QString, QList<const Return *>> bySale;
    for (const Return &r : books.returns)
        if (!r.saleId.isEmpty())
            bySale[r.saleId] << &r;
    QStringList faults;
    for (const Bill &b : books.bills) {
        const QList<const Return *> taken = bySale.value(b.saleId);
        if (taken.isEmpty())
            continue;
        // Each tender gives back no more than it paid, as the refund dialog keeps it: a
        // guest's phone payment comes back as cash, a member's onto the stored value. Where
        // the dialog cannot keep stored value apart its part comes back as cash: a till of
        // the chain edition or of a store without stored value (every return of the bill); a
        // return without the member (that return alone: the others still keep the member's
        // stored value apart). A bill paid by cash, card and stored value alike is no
        // exception: its two rows take cash and card, and the rest goes back to the member's
        // account. The short part of a refund that goes onto a member's account is the
        // member's own choice, asked with the figures: only the whole bounds it.
        const qint64 cashPot = b.cash + (b.clientId.isEmpty() ? b.phone() : 0);
        const qint64 prePot = b.stored + (b.clientId.isEmpty() ? 0 : b.phone());
        const bool billPooled = books.pooling.contains(b.contactId);
        QStringList numbers;
        qint64 given = 0, cash = 0, bank = 0, stored = 0, accountBack = 0, owedBack = 0;
        qint64 keptCash = 0;   // cash of the returns that keep stored value apart
        bool somePooled = false;
        bool memberOnAll = true;
        bool lowered = false;
        qint64 pointsTaken = 0;
        qint64 pointsCounted = 0;   // as the return window counted them, before what she had spent
        for (const Return *r : taken) {
            numbers << r->returnNo;
            given += r->given();
            cash += r->cash + r->phone;
            bank += r->bank;
            stored += r->stored;
            if (!b.clientId.isEmpty() && r->clientId == b.clientId)
                accountBack += r->stored + r->credited;
            owedBack += r->owedBack;
            const bool pooled = billPooled || r->clientId.isEmpty();
            somePooled = somePooled || pooled;
            if (!pooled)
                keptCash += r->cash + r->phone;
            memberOnAll = memberOnAll && !b.clientId.isEmpty() && r->clientId == b.clientId;
            lowered = lowered || books.ownDiscount(*r) || r->pricedDown;
            pointsTaken += r->points;
            pointsCounted += r->counted;
        }
        const QString head = named(QStringLiteral("bill ") + b.saleNo, b.where(), QStringLiteral("returns ") + numbers.join(QStringLiteral(", ")));
        // The whole is bounded by what was due: the part a member was let owe comes back
        // onto the account (clearing what is owed), never paid out, so the money paid out
        // is bounded by what the bill took.
        if (given > b.due)
            faults << QStringLiteral("%1: gave back %2 of the %3 it was due").arg(head, money(given), money(b.due));
        else if (cash + bank > b.took())
            faults << QStringLiteral("%1: paid out %2 in cash and by card of the %3 it took (due %4, arrears %5)")
                          .arg(head, money(cash + bank), money(b.took()), money(b.due), money(b.arrears));
        bool tenderFault = false;
        if (!somePooled && cash > cashPot) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 in cash of the %3 it took in cash").arg(head, money(cash), money(cashPot));
        }
        if (somePooled && keptCash > cashPot) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 in cash with the member of the %3 it took in cash")
                          .arg(head, money(keptCash), money(cashPot));
        }
        if (somePooled && cash > cashPot + prePot) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 in cash of the %3 it took in cash%4")
                          .arg(head, money(cash), money(cashPot + prePot),
                               prePot > 0 ? QStringLiteral(" and stored value") : QString());
        }
        if (bank > b.bank) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 by card of the %3 it took by card").arg(head, money(bank), money(b.bank));
        }
        // The stored-value row gives back onto the account what the bill took from it and what
        // was owed on it (the refund dialog's account part): that part was never money. What of
        // it then clears a debt, on this bill or another, is the member's account's to say.
        const QString owedToo = b.arrears > 0 ? QStringLiteral(" and the %1 owed on it").arg(money(b.arrears)) : QString();
        if (stored > prePot + b.arrears) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 to stored value of the %3 it took from stored value%4")
                          .arg(head, money(stored), money(prePot), owedToo);
        }
        if (!tenderFault && somePooled && cash + stored > cashPot + prePot + b.arrears)
            faults << QStringLiteral("%1: gave back %2 in cash and stored value of the %3 they took%4")
                          .arg(head, money(cash + stored), money(cashPot + prePot), owedToo);
        // The floor: every piece back, every cent back; the stored value back onto the account
        // (where the dialog keeps it apart) and the debt cleared. Cash and card may come back
        // onto the member's account, the member's own choice: with all of it given back, the
        // stored value put back and the debt cleared, no tender is short of anything.
        if (b.wholeReturned() && !lowered) {
            const QString whole = head + QStringLiteral(": came back whole but ");
            if (given < b.due)
                faults << whole + QStringLiteral("gave back %1 of the %2 it was due").arg(money(given), money(b.due));
            if ((!somePooled || prePot == 0) && accountBack - owedBack < prePot)
                faults << whole + QStringLiteral("put back %1 of stored value of the %2 it took from stored value")
                                      .arg(money(accountBack - owedBack), money(prePot));
            if (owedBack < b.arrears)
                faults << whole + QStringLiteral("put back onto the account %1 of the %2 the member owed on it")
                                      .arg(money(owedBack), money(b.arrears));
        }
        // Each line whose goods all came back, of a bill whose lines add up (an older bill's
        // may not: a line of it then comes back a cent apart from what it says it took).
        if (!lowered && b.lineTakes() == b.paidAndOwed())
            for (const Line &l : b.lines)
                if (l.took && !l.lineId.isEmpty() && l.count > 0 && l.left < CountEpsilon
                    && std::llabs(l.refunded - l.take) > l.roundedBack + std::llabs(b.fraction))
                    faults << QStringLiteral("%1: came back whole but its returns gave back %2 of the %3 it took")
                                  .arg(named(QStringLiteral("bill %1 line %2").arg(b.saleNo).arg(l.no), b.where()),
                                       money(l.refunded), money(l.take));
        // Points: never more back than the bill gave; all of them once the bill came back
        // whole, goods and money, from its member.
        if (!b.pointsKept)
            continue;
        if (pointsTaken > b.points)
            faults << QStringLiteral("%1: took back %2 of the %3 points it gave").arg(head).arg(pointsTaken).arg(b.points);
        else if (pointsCounted < b.points && memberOnAll && given == b.due && b.wholeReturned())
            faults << QStringLiteral("%1: came back whole but took back %2 of the %3 points it gave")
                          .arg(head)
                          .arg(pointsCounted)
                          .arg(b.points);
    }
    return faults;
}

// Per line of a bill: no more pieces back than were sold, what is left to return is what was
// sold less what came back, and no more money back for the pieces returned than those pieces
// took (but for what the rounding of its bill and of its returns moved, and half a cent a
// piece where a part is refunded at the line's price after its discounts).
QStringList lineReturns(const Books &books)
{
    QStringList faults;
    for (const Bill &b : books.bills)
        for (const Line &l : b.lines) {
            if (l.lineId.isEmpty() || (l.inDocument && l.docCount < CountEpsilon))
                continue;
            const QString head = named(QStringLiteral("bill %1 line %2").arg(b.saleNo).arg(l.no), b.where());
            if (l.returned > l.count + CountEpsilon)
                faults << head + QStringLiteral(": its returns took back %1 of the %2 sold").arg(l.returned).arg(l.count);
            else if (std::fabs(l.left - (l.count - l.returned)) > CountEpsilon)
                faults << head + QStringLiteral(": %1 left to return, but %2 sold less %3 taken back is %4")
                                     .arg(l.left)
                                     .arg(l.count)
                                     .arg(l.returned)
                                     .arg(l.count - l.returned);
            // (A line back whole is held to what it took exactly, with its bill.)
            if (!l.took || l.left < CountEpsilon)
                continue;
            const qint64 rounding = l.roundedBack + std::llabs(b.fraction);
            if (l.returned > l.count - CountEpsilon) {
                if (l.refunded > l.take + rounding)
                    faults << head + QStringLiteral(": its returns gave back %1 of the %2 it took").arg(money(l.refunded), money(l.take));
            } else if (l.refunded > l.takeOf(l.returned) + rounding + 1 + qint64(std::ceil(l.returned / 2))) {
                faults << head + QStringLiteral(": its returns gave back %1 for %2 of the %3 sold, which took %4 of its %5")
                                     .arg(money(l.refunded))
                                     .arg(l.returned)
                                     .arg(l.count)
                                     .arg(money(l.takeOf(l.returned)), money(l.take));
            }
        }
    return faults;
}

} // namespace BooksAudit::detail
