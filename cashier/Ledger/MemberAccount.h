#pragma once

#include <QHash>
#include <QString>

class PendingBills;

// A member's account as this counter stands with it, and what the member can spend from it.
//
// The back office keeps one figure per member: what the store holds for the member less what
// the member owes (negative while the member owes). Sales this counter settled and has not
// got booked yet (the ledger's Open and Waiting sales) will still take from it: the stored
// value each paid and the arrears each leaves. Until they are booked that money is no longer
// the member's, whatever the back office says: offered again it would be spent twice, and the
// kept bill refused when it is sent.
//
// Every window that shows, offers or takes a member's stored value reads the member through
// here: where a figure comes from the back office, counterAccount takes off what the ledger
// holds; a figure handed on between windows is already the counter's, and is not reduced a
// second time.
namespace MemberAccount {

// What the ledger still holds for the member: the stored value ("PreAmt") and the arrears
// (amount due less paid) of the member's sales not booked yet. 0 for no member.
double held(const PendingBills &ledger, const QString &clientId);
// The same for every member the ledger holds anything for, by member id (read once, for a list).
QHash<QString, double> heldByMember(const PendingBills &ledger);

// The account less what the ledger holds, to the cent.
double counterAccount(double backOfficeAccount, double held);
// The same, the ledger read from its file.
double counterAccount(double backOfficeAccount, const QString &clientId);

// What the member can spend: the account while it holds money, else nothing.
double spendable(double account);

} // namespace MemberAccount
