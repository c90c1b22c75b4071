#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The books' rules, read over the back office's tables and the counter's ledger of kept
// documents as an accountant reads them after a day. Each check returns one line per
// fault, naming the document and its figures; an empty list is books that add up.
// Money is compared in whole cents.
namespace BooksAudit {

// Each member's opening, by client id: the balance in cents (stored value less what is
// owed) and the points. A member missing here opened at 0.00 (a member added at the
// counter); its points are the office's to set until a document names it, so they are not
// checked.
struct Openings
{
    QHash<QString, qint64> balances;
    QHash<QString, qint64> points;
    // The sale bills already booked when the books opened (by sale id): another till's or
    // an older program's doing, whose lines are not the day's to answer for.
    QSet<QString> bills;
};

// A bill's tenders (cash as booked, which is already net of the change; card; stored value;
// phone) add up to what it took: what was due, less what a member was let owe.
QStringList billTenders(const QString &officeDb);
// A bill's lines ("AfterAmt") add up to what it took: the amount due, arrears included (a
// bill stored before its lines carried what they took, or booked before the books opened,
// is not read).
QStringList billLines(const QString &officeDb, const Openings &openings = Openings());
// A bill's returns give back no more than was due on it in all, no more in money than it
// took (what a member was let owe comes back onto the account only), and through each
// tender no more than it paid: cash (with a guest's phone payment), card, stored value (with a member's
// phone payment). A bill's stored value may come back as cash where the refund dialog
// cannot keep it apart: a return without the member (that return only), the chain
// edition, a store without stored value.
// Its returns take back no more points than it gave the member, and a bill that came back
// whole, money and goods, with its member on every return, took back all of them (a bill
// stored before bills said what points they gave is not read for points).
QStringList billReturns(const QString &officeDb);
// A member's account is its opening plus the top-ups (amount and gift), less the stored
// value and the arrears booked on bills, plus what returns gave back to it (stored value
// and the short part of a refund put on the account); nothing else moves it.
QStringList memberAccounts(const QString &officeDb, const Openings &openings);
// A member's points are its opening plus what the bills naming it gave, less what the
// returns naming it took back; nothing else moves them.
QStringList memberPoints(const QString &officeDb, const Openings &openings);
// A handover's figures are the documents of its login period, tender by tender: the sales
// less the returns, each return with its whole amount (what went onto a member's account
// counts as stored value), the top-ups by how they were paid, and the counter's cash to
// hand over and top-ups as it posted them. No document is booked in a period after its
// handover.
QStringList handovers(const QString &officeDb);
// No kept document was refused for a reason the counter could have known before it kept
// it: a balance (stored value short, arrears not allowed) or a stock.
QStringList keptBills(const QString &ledgerDb);

// All of them. ledgerDb may name a file that does not exist (nothing was kept).
QStringList audit(const QString &officeDb, const QString &ledgerDb, const Openings &openings);

// The openings that make the books as they stand now balance: each account less what the
// documents booked so far did to it. Taken when a test starts, so that its end checks what
// the test's own documents did.
Openings openingsNow(const QString &officeDb);
// The balances the demo stores' seed gives its members: the books' first day.
Openings openingsOfSeed(const QString &seedJson);

} // namespace BooksAudit
