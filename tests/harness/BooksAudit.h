#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The books' rules, read over the back office's tables and the counter's ledger of kept
// documents as an accountant reads them after a day. Each check returns one line per
// fault, naming the document and its figures; an empty list is books that add up.
// Money is compared in whole cents.
namespace BooksAudit {

// Each member's opening balance in cents (stored value less what is owed), by client id.
// A member missing here opened at 0.00 (a member added at the counter).
using Openings = QHash<QString, qint64>;

// A bill's tenders (cash as booked, which is already net of the change; card; stored value;
// phone) add up to what it took: what was due, less what a member was let owe.
QStringList billTenders(const QString &officeDb);
// A bill's returns give back no more than it took in all, and through each tender no more
// than it paid: cash (with a guest's phone payment), card, stored value (with a member's
// phone payment). A bill's stored value may come back as cash where the refund dialog
// cannot keep it apart: a return without the member, the chain edition, a store without
// stored value, and a bill paid by cash, card and stored value.
QStringList billReturns(const QString &officeDb);
// A member's account is its opening plus the top-ups (amount and gift), less the stored
// value and the arrears booked on bills, plus what returns gave back to it (stored value
// and the short part of a refund put on the account); nothing else moves it.
QStringList memberAccounts(const QString &officeDb, const Openings &openings);
// No kept document was refused for a reason the counter could have known before it kept
// it: a balance (stored value short, arrears not allowed) or a stock.
QStringList keptBills(const QString &ledgerDb);

// All four. ledgerDb may name a file that does not exist (nothing was kept).
QStringList audit(const QString &officeDb, const QString &ledgerDb, const Openings &openings);

// The openings that make the books as they stand now balance: each account less what the
// documents booked so far did to it. Taken when a test starts, so that its end checks what
// the test's own documents did.
Openings openingsNow(const QString &officeDb);
// The balances the demo stores' seed gives its members: the books' first day.
Openings openingsOfSeed(const QString &seedJson);

} // namespace BooksAudit
