#include "BooksAuditBooks.h"

#include "DocumentRules.h"

#include <algorithm>

namespace BooksAudit::detail {

namespace {

// What each return put onto its member's account (the stored-value tender and the short
// part) cleared what she owed as her account stood when it was booked, never more, whichever
// bill her debt is on: her account is one balance. The rest is stored value given back.
// Books that keep no booking order: the returns are taken in the order their rows were
// written; the bills and top-ups that move her balance, by their dates. On the way, a bill
// left owing while her card still held stored value is noted: the checkout lets a member owe
// only once her card is spent.
void settleByDates(Books &books, const Openings &openings)
{
    struct Move { QString date; int kind; qint64 rowNo; int at; };   // kind 0 bill, 1 top-up
    QList<Move> others;
    for (int i = 0; i < books.bills.size(); ++i)
        others << Move{books.bills.at(i).createDate, 0, books.bills.at(i).rowNo, i};
    for (int i = 0; i < books.topUps.size(); ++i)
        others << Move{books.topUps.at(i).createDate, 1, books.topUps.at(i).rowNo, i};
    std::stable_sort(others.begin(), others.end(), [](const Move &a, const Move &b) {
        return a.date != b.date ? a.date < b.date : a.kind != b.kind ? a.kind < b.kind : a.rowNo < b.rowNo;
    });
    QHash<QString, qint64> balance = openings.balances;
    // What top-ups and returns dated in a second put onto each member's account, by member and
    // second: any of it may have stood on her card before a bill of that second.
    QHash<QString, qint64> creditsOfSecond;
    for (const TopUp &t : books.topUps)
        creditsOfSecond[t.clientId + QLatin1Char('|') + t.createDate] += t.amount + t.gift;
    for (const Return &r : books.returns)
        if (!r.clientId.isEmpty())
            creditsOfSecond[r.clientId + QLatin1Char('|') + r.createDate] += r.stored + r.credited;
    QHash<QString, qint64> owedNotBack;   // of each bill's owed part, what no return put back onto the account yet
    // Dates are booked to the second: a bill or a top-up of a return's second may have been
    // booked before it or after it, so her debt then lies between what the bills of that
    // second alone and its top-ups alone leave. What each member's bills and top-ups of the
    // latest second applied moved her by is kept apart, also for a later return of the same
    // second (an earlier one, of anyone, already applied them).
    QString second;
    QHash<QString, QList<QPair<qint64, qint64>>> billsOfTheSecond;   // (its row, what it moved her by)
    QHash<QString, qint64> topUpsOfTheSecond;
    int next = 0;
    const auto apply = [&](const Move &m) {
        if (m.date != second) {
            second = m.date;
            billsOfTheSecond.clear();
            topUpsOfTheSecond.clear();
        }
        if (m.kind == 0) {
            const Bill &b = books.bills.at(m.at);
            if (!b.clientId.isEmpty()) {
                // Top-ups and returns of the bill's second are taken after it: the card's rest
                // is then no more than it was.
                const qint64 rest = balance.value(b.clientId) - b.stored;
                if (b.arrears > 0 && rest > 0 && !openings.bills.contains(b.saleId))
                    books.cardFaultsDated[b.saleId] << QStringLiteral("%1: let member %2 owe %3 while her card still held %4")
                                               .arg(named(QStringLiteral("bill ") + b.saleNo, b.where()), memberCode(books, b.clientId), money(b.arrears), money(rest));
                // Stored value pays no more than her card holds: at most what it held, with all
                // that top-ups and returns of the bill's second put onto it.
                const qint64 held = qMax<qint64>(
                    0, balance.value(b.clientId) + creditsOfSecond.value(b.clientId + QLatin1Char('|') + b.createDate));
                if (b.stored > held && !openings.bills.contains(b.saleId))
                    books.cardFaultsDated[b.saleId] << QStringLiteral("%1: paid %2 from stored value where member %3's card held %4")
                                               .arg(named(QStringLiteral("bill ") + b.saleNo, b.where()), money(b.stored), memberCode(books, b.clientId), money(held));
                balance[b.clientId] -= b.stored + b.arrears;
                billsOfTheSecond[b.clientId] << qMakePair(b.rowNo, -(b.stored + b.arrears));
            }
        } else {
            const TopUp &t = books.topUps.at(m.at);
            balance[t.clientId] += t.amount + t.gift;
            topUpsOfTheSecond[t.clientId] += t.amount + t.gift;
        }
    };
    for (Return &r : books.returns) {
        while (next < others.size() && others.at(next).date <= r.createDate)
            apply(others.at(next++));
        const bool ofItsSecond = second == r.createDate;
        // Its own bill was booked before it, whatever their dates say, and so was every bill
        // booked before that one.
        const Bill *own = books.billOf(r);
        qint64 bills = 0;
        if (ofItsSecond)
            for (const auto &bill : billsOfTheSecond.value(r.clientId))
                if (!own || bill.first > own->rowNo)
                    bills += bill.second;
        const qint64 topUps = ofItsSecond ? topUpsOfTheSecond.value(r.clientId) : 0;
        const qint64 before = balance.value(r.clientId) - bills - topUps;
        const qint64 mostOwed = qMax<qint64>(0, -(before + bills));
        const qint64 leastOwed = qMax<qint64>(0, -(before + topUps));
        const qint64 onAccount = r.clientId.isEmpty() || r.voided ? 0 : r.stored + r.credited;
        if (onAccount > 0) {
            const qint64 debt = qMax<qint64>(0, -balance.value(r.clientId));
            const auto clearing = [&](qint64 owes) { return qMax<qint64>(0, qMin(onAccount, owes)); };
            r.cleared = clearing(debt);
            // What the office wrote stands where the documents allow it in some order.
            if (r.owedWritten >= clearing(leastOwed) && r.owedWritten <= clearing(mostOwed))
                r.cleared = r.owedWritten;
        }
        // What it put onto the account takes back its bill's owed part first: that part was
        // never money, so it comes back onto the account, whatever it then clears.
        const Bill *b = books.billOf(r);
        if (b && onAccount > 0 && r.clientId == b->clientId) {
            const qint64 notBack = owedNotBack.contains(b->saleId) ? owedNotBack.value(b->saleId) : b->arrears;
            r.owedBack = qMin(onAccount, notBack);
            owedNotBack.insert(b->saleId, notBack - r.owedBack);
        }
        if (!r.clientId.isEmpty())
            balance[r.clientId] += r.stored + r.credited;
    }
    while (next < others.size())
        apply(others.at(next++));
}

// A document's place in the office's booking order.
enum Kind { Sale, TopUpKind, ReturnKind, RefusedKind };
struct Move { Kind kind; int at; qint64 seq; QString date; qint64 rowNo; };

// Every document that moves a member's account or points, and every kept bill refused for her
// account, in the order the office booked them (those booked before the books kept an order
// first, by their dates).
QList<Move> bookingOrder(const Books &books)
{
    QList<Move> order;
    for (int i = 0; i < books.refused.size(); ++i)
        if (books.refused.at(i).seq >= 0 && books.refused.at(i).kind == QLatin1String("sale")
            && !books.refused.at(i).clientId.isEmpty())
            order << Move{RefusedKind, i, books.refused.at(i).seq, QString(), 0};
    for (int i = 0; i < books.bills.size(); ++i)
        order << Move{Sale, i, books.bills.at(i).seq, books.bills.at(i).createDate, books.bills.at(i).rowNo};
    for (int i = 0; i < books.topUps.size(); ++i)
        order << Move{TopUpKind, i, books.topUps.at(i).seq, books.topUps.at(i).createDate, books.topUps.at(i).rowNo};
    for (int i = 0; i < books.returns.size(); ++i)
        order << Move{ReturnKind, i, books.returns.at(i).seq, books.returns.at(i).createDate, i};
    std::stable_sort(order.begin(), order.end(), [](const Move &a, const Move &b) {
        if ((a.seq >= 0) != (b.seq >= 0))
            return a.seq < 0;
        if (a.seq >= 0)
            return a.seq < b.seq;
        return a.date != b.date ? a.date < b.date : a.kind != b.kind ? a.kind < b.kind : a.rowNo < b.rowNo;
    });
    return order;
}

// Each member's account and points as the documents before it in the booking order leave them,
// and what is found on the way.
struct InBookingOrder
{
    InBookingOrder(Books &books, const Openings &openings)
        : books(books), openings(openings), balance(openings.balances), points(openings.points)
    {
    }
    Books &books;
    const Openings &openings;
    QHash<QString, qint64> balance;
    QHash<QString, qint64> points;
    QHash<QString, qint64> owedNotBack;

    // Her points never go below zero: a document that takes them there is named (those booked
    // before the books opened are not the day's).
    void movePoints(const QString &clientId, qint64 by, const QString &what, bool opening)
    {
        const qint64 had = points.value(clientId);
        points[clientId] = had + by;
        if (by < 0 && had + by < 0 && !opening)
            books.pointFaults << QStringLiteral("%1: took member %2's points from %3 to %4")
                                     .arg(what, memberCode(books, clientId))
                                     .arg(had)
                                     .arg(had + by);
    }

    // A kept bill refused for her account: at its place, her account could not take it as a
    // bill settled at once could not (it moves nothing).
    void refusedKept(const Books::Refused &r)
    {
        const qint64 before = balance.value(r.clientId);
        bool called = true;
        if (r.cause.startsWith(QStringLiteral("会员储值卡余额不足")))
            called = r.stored > qMax<qint64>(0, before);
        else if (r.cause.startsWith(QStringLiteral("储值卡有余额")))
            called = r.arrears > 0 && before - r.stored > 0;
        else if (r.cause.startsWith(QStringLiteral("本店不允许会员欠款")))
            called = r.arrears > 0;
        if (!called)
            books.refusalFaults << QStringLiteral("%1 refused \"%2\" where member %3's account held %4"
                                                  " (stored value %5, owed %6 on it)")
                                       .arg(named(QStringLiteral("kept bill under key ") + r.key, r.where()), r.cause, memberCode(books, r.clientId), money(before),
                                            money(r.stored), money(r.arrears));
    }

    void sale(const Bill &b)
    {
        if (b.clientId.isEmpty())
            return;
        movePoints(b.clientId, b.points, named(QStringLiteral("bill ") + b.saleNo, b.where()), openings.bills.contains(b.saleId));
        const qint64 before = balance.value(b.clientId);
        if (b.seq >= 0 && !openings.bills.contains(b.saleId)) {
            const qint64 rest = before - b.stored;
            if (b.arrears > 0 && rest > 0)
                books.cardFaultsBooked[b.saleId] << QStringLiteral("%1: let member %2 owe %3 while her card still held %4")
                                                         .arg(named(QStringLiteral("bill ") + b.saleNo, b.where()), memberCode(books, b.clientId), money(b.arrears), money(rest));
            if (b.stored > qMax<qint64>(0, before))
                books.cardFaultsBooked[b.saleId] << QStringLiteral("%1: paid %2 from stored value where member %3's card held %4")
                                                         .arg(named(QStringLiteral("bill ") + b.saleNo, b.where()), money(b.stored), memberCode(books, b.clientId),
                                                              money(qMax<qint64>(0, before)));
        }
        balance[b.clientId] = before - b.stored - b.arrears;
    }

    void topUp(const TopUp &t)
    {
        const qint64 before = balance.value(t.clientId);
        balance[t.clientId] += t.amount + t.gift;
        // What it says of her account, where it says it (a top-up of an earlier release does not).
        if (t.seq < 0 || openings.others.contains(t.receiveId) || !t.document.contains(QLatin1String("Arrears")))
            return;
        const qint64 after = balance.value(t.clientId);
        const qint64 owed = qMax<qint64>(0, -before);
        const QString head = named(QStringLiteral("top-up ") + t.receiveNo, t.where(),
                                   QStringLiteral("member %1, her account %2 when it was booked, %3 after it")
                                       .arg(memberCode(books, t.clientId), money(before), money(after)));
        const auto says = [&](const char *figure, const char *column, qint64 due, const QString &meaning) {
            const qint64 written = centsOrNone(t.row.value(column));
            if (written >= 0 && written != due)
                books.topUpFaults << QStringLiteral("%1: %2 %3, but %4 was %5")
                                         .arg(head, QLatin1String(figure), money(written), meaning, money(due));
        };
        says("Arrears", "arrears_cents", owed, QStringLiteral("what she owed"));
        if (owed == 0) {
            says("RemainPreAmt", "remain_pre_amt_cents", after, QStringLiteral("what her account held after it"));
            says("arrearsRemainPreAmt", "arrears_remain_pre_amt_cents", 0, QStringLiteral("what stayed once a debt was paid (she owed none)"));
        } else {
            says("RemainPreAmt", "remain_pre_amt_cents", t.amount + t.gift, QStringLiteral("what it put onto her account"));
            says("arrearsRemainPreAmt", "arrears_remain_pre_amt_cents", qMax<qint64>(0, after), QStringLiteral("what stayed once her debt was paid"));
        }
    }

    void giveBack(Return &r)
    {
        if (r.clientId.isEmpty())
            return;
        const bool opening = openings.others.contains(r.returnId);
        // What it took back, where the office wrote it: the window's count, no more than she
        // held as her points stood when it was booked.
        const qint64 held = points.value(r.clientId);
        if (r.pointsWritten && r.seq >= 0 && !opening
            && r.points != DocumentRules::pointsTakenBack(r.counted, held))
            books.pointFaults << QStringLiteral("%1: took back %2 points of member %3, who held %4, where its lines"
                                                " take back %5: %6")
                                     .arg(named(QStringLiteral("return ") + r.returnNo, r.where()))
                                     .arg(r.points)
                                     .arg(memberCode(books, r.clientId))
                                     .arg(held)
                                     .arg(r.counted)
                                     .arg(DocumentRules::pointsTakenBack(r.counted, held));
        movePoints(r.clientId, -r.points, named(QStringLiteral("return ") + r.returnNo, r.where()), opening);
        const qint64 onAccount = r.voided ? 0 : r.stored + r.credited;
        if (r.seq >= 0)
            r.cleared = qMax<qint64>(0, qMin(onAccount, -balance.value(r.clientId)));
        const Bill *b = books.billOf(r);
        r.owedBack = 0;
        if (b && onAccount > 0 && r.clientId == b->clientId) {
            const qint64 notBack = owedNotBack.contains(b->saleId) ? owedNotBack.value(b->saleId) : b->arrears;
            r.owedBack = qMin(onAccount, notBack);
            owedNotBack.insert(b->saleId, notBack - r.owedBack);
        }
        balance[r.clientId] += r.stored + r.credited;
    }
};

// The same, in the office's booking order where the books keep it: each member's documents,
// of every kind and till, as the office booked them one after the other. What a return put
// onto her account cleared exactly what she owed then; a bill spent no more stored value than
// she held then and let her owe only once it was spent. Documents booked before the books
// kept an order come first, as they stand (their clearing stays the one their dates give).
//
// A bill the counter kept while the office was away ("ClientKept") lands in the books later
// than it was settled, after whatever the office booked meanwhile, and is booked as it
// stands: the counter could only go by the account as it then knew it. So a kept bill is
// held to the card only where it breaks the rule both in the booking order and in the order
// of the counter's dates.
void settleByBooking(Books &books, const Openings &openings)
{
    InBookingOrder state(books, openings);
    for (const Move &m : bookingOrder(books)) {
        switch (m.kind) {
        case RefusedKind: state.refusedKept(books.refused.at(m.at)); break;
        case Sale: state.sale(books.bills.at(m.at)); break;
        case TopUpKind: state.topUp(books.topUps.at(m.at)); break;
        case ReturnKind: state.giveBack(books.returns[m.at]); break;
        }
    }
}

} // namespace

void settleClearing(Books &books, const Openings &openings)
{
    settleByDates(books, openings);
    if (books.ordered)
        settleByBooking(books, openings);
}

// The bills that spent more than the card held or owed while it held some (see above).
QStringList cardFaults(const Books &books)
{
    QStringList faults;
    for (const Bill &b : books.bills) {
        if (b.seq < 0)
            faults << books.cardFaultsDated.value(b.saleId);
        else if (!b.kept || books.cardFaultsDated.contains(b.saleId))
            faults << books.cardFaultsBooked.value(b.saleId);
    }
    return faults;
}

// The kept bills the office booked beyond the account as it stood at their place in the
// booking order, which the counter could not have known by its own dates: held to the card as
// a bill settled at once is, as the office decides a kept bill as it decides any other.
QStringList keptBeyond(const Books &books)
{
    QStringList faults;
    for (const Bill &b : books.bills)
        if (b.seq >= 0 && b.kept && !books.cardFaultsDated.contains(b.saleId))
            for (const QString &fault : books.cardFaultsBooked.value(b.saleId))
                faults << QStringLiteral("kept ") + fault + QStringLiteral(", as the office booked it");
    return faults;
}

QHash<QString, Moves> moves(const Books &books)
{
    QHash<QString, Moves> out;
    for (const Bill &b : books.bills) {
        if (b.clientId.isEmpty())
            continue;
        out[b.clientId].stored += b.stored;
        out[b.clientId].arrears += b.arrears;
        out[b.clientId].pointsGiven += b.points;
    }
    for (const Return &r : books.returns)
        if (!r.clientId.isEmpty()) {
            out[r.clientId].returned += r.stored + r.credited;
            out[r.clientId].pointsTaken += r.points;
        }
    for (const TopUp &t : books.topUps)
        out[t.clientId].topUps += t.amount + t.gift;
    return out;
}

// Who a document is for: the member its row names is its document's, and of its own store;
// a guest pays nothing from stored value; a top-up stores more than nothing, gives no less
// than nothing, each below 1000000, and is paid one of the four ways; a member is let owe
// only once her card is spent.
QStringList memberDocuments(const Books &books, const Openings &openings)
{
    QHash<QString, const Member *> byId;
    for (const Member &m : books.members)
        byId.insert(m.id, &m);
    QStringList faults;
    const auto forMember = [&](const QString &head, const QString &rowClient, bool docNames, const QString &docClient,
                           const QString &contactId) {
        if (docNames && docClient != rowClient)
            faults << QStringLiteral("%1: its row names member %2, its document %3")
                          .arg(head,
                               rowClient.isEmpty() ? QStringLiteral("none") : memberCode(books, rowClient),
                               docClient.isEmpty() ? QStringLiteral("none") : memberCode(books, docClient));
        if (rowClient.isEmpty())
            return;
        const Member *m = byId.value(rowClient);
        if (!m)
            faults << QStringLiteral("%1: its member %2 is no member").arg(head, rowClient);
        else if (m->contactId != contactId)
            faults << QStringLiteral("%1: for member %2 of another store").arg(head, m->code);
    };
    for (const Bill &b : books.bills) {
        if (openings.bills.contains(b.saleId))
            continue;
        const QString head = named(QStringLiteral("bill ") + b.saleNo, b.where());
        forMember(head, b.clientId, b.docNamesClient, b.docClientId, b.contactId);
        if (b.clientId.isEmpty() && b.stored > 0)
            faults << QStringLiteral("%1: a guest's, yet paid %2 from stored value").arg(head, money(b.stored));
    }
    for (const Return &r : books.returns) {
        if (openings.others.contains(r.returnId))
            continue;
        const QString head = named(QStringLiteral("return ") + r.returnNo, r.where());
        forMember(head, r.clientId, r.docNamesClient, r.docClientId, r.contactId);
        if (r.clientId.isEmpty() && r.stored > 0)
            faults << QStringLiteral("%1: a guest's, yet gave back %2 to stored value").arg(head, money(r.stored));
    }
    for (const TopUp &t : books.topUps) {
        if (openings.others.contains(t.receiveId))
            continue;
        const QString head = named(QStringLiteral("top-up ") + t.receiveNo, t.where());
        forMember(head, t.clientId, t.document.contains(QLatin1String("ClientId")),
              t.document.value(QLatin1String("ClientId")).toString().trimmed(), t.contactId);
        if (t.amount <= 0 || t.amount >= 100000000)
            faults << QStringLiteral("%1: stores %2; a top-up is above 0 and below 1000000").arg(head, money(t.amount));
        if (t.gift < 0 || t.gift >= 100000000)
            faults << QStringLiteral("%1: gives %2; a gift is 0 or more and below 1000000").arg(head, money(t.gift));
        if (t.type < 1 || t.type > 4)
            faults << QStringLiteral("%1: paid in a way %2 that is none of cash, card, Alipay, WeChat Pay").arg(head).arg(t.type);
    }
    return faults + cardFaults(books);
}

QStringList memberAccounts(const Books &books, const Openings &openings)
{
    const QHash<QString, Moves> moved = moves(books);
    QStringList faults;
    for (const Member &member : books.members) {
        const qint64 opening = openings.balances.value(member.id);
        const Moves m = moved.value(member.id);
        const qint64 expected = opening + m.net();
        if (member.account == expected) {
            // One balance: she holds what it is above 0, or owes what it is below, never both.
            if (!openings.split.contains(member.id)
                && (member.held != qMax<qint64>(0, expected) || member.owed != qMax<qint64>(0, -expected)))
                faults << QStringLiteral("%1: holds %2 and owes %3, but her balance %4 says she holds %5 and owes %6")
                              .arg(named(QStringLiteral("member %1 %2").arg(member.code, member.name), member.where()), money(member.held), money(member.owed), money(expected),
                                   money(qMax<qint64>(0, expected)), money(qMax<qint64>(0, -expected)));
            continue;
        }
        faults << QStringLiteral("%1: account %2, but opening %3 + top-ups %4 - stored value %5"
                                 " - arrears %6 on bills + %7 given back by returns = %8")
                      .arg(named(QStringLiteral("member %1 %2").arg(member.code, member.name), member.where()), money(member.account), money(opening), money(m.topUps),
                           money(m.stored), money(m.arrears), money(m.returned), money(expected));
    }
    return faults;
}

QStringList memberPoints(const Books &books, const Openings &openings)
{
    const QHash<QString, Moves> moved = moves(books);
    QStringList faults;
    for (const Member &member : books.members) {
        // A member added since the books opened opened with nothing: no balance, no points.
        const qint64 opening = openings.points.value(member.id);
        const Moves m = moved.value(member.id);
        if (member.points == opening + m.pointsNet())
            continue;
        faults << QStringLiteral("%1: %2 points, but opening %3 + %4 given by bills - %5 taken back by"
                                 " returns = %6")
                      .arg(named(QStringLiteral("member %1 %2").arg(member.code, member.name), member.where()))
                      .arg(member.points)
                      .arg(opening)
                      .arg(m.pointsGiven)
                      .arg(m.pointsTaken)
                      .arg(opening + m.pointsNet());
    }
    return faults;
}

} // namespace BooksAudit::detail
