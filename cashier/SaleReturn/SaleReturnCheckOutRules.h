#pragma once

#include "SaleReturn/SaleReturnRules.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

// What a return against a bill may still give back through each tender, and the refund
// dialog's proposal and checks that follow from it. A bill returned in parts gives back, over
// all its parts, no more through a tender than that tender paid; the proposal fills what is
// left of the tenders so that the parts add up to what the bill took. What the bill took from
// a member's account (stored value, what the member owed) goes back onto that account, never
// out as cash or card.
namespace RefundTenders {

// Money per tender: cash, bank card, stored value.
struct Amounts {
    double cash = 0, bank = 0, pre = 0;
    double total() const { return cash + bank + pre; }
};

// The bill a return is against, as the return window hands it over in the refund request.
// A request without a key (an older caller) reads as: nothing owed, nothing refunded known,
// the bill took what it paid and has all of it left.
struct Bill {
    Amounts paid;              // per tender, its mobile payments counted as cash or stored value
    double owed = 0;           // what the member was let owe on the bill
    double took = 0;           // what the bill took in all
    double left = 0;           // what is left of it after its earlier returns
    bool refundedKnown = false;
    Amounts refunded;          // the earlier returns per tender, where known
    // Of what the earlier returns put onto the account, what cleared the member's debt on the
    // bill, where the back office says.
    bool refundedOwedKnown = false;
    double refundedOwed = 0;
    // What the member owes now, as the request's balance shows it, where it shows one.
    bool owesKnown = false;
    double owes = 0;
};
Bill billOf(const QJsonObject &request);

// What is left of each tender. Stored value comes back onto the member's account, never as
// cash or card, where the member is on the return (storedValue); where not (the chain till,
// which refunds no stored value, or no member) the bill's stored value comes back as cash, so
// it counts with the cash, paid and refunded alike. What went onto the member's account
// counts as stored value refunded, whether through the stored-value tender or short of the
// amount due. Never below 0.
Amounts leftOfBill(const Amounts &paid, const Amounts &refunded, bool storedValue);

// Where what a bill took from the member's account goes back: nowhere without a member on the
// return (its stored value then comes back as cash); what the member owed onto the account
// but the stored value as cash, at the chain till, which has no stored value; all of it onto
// the account elsewhere.
enum class AccountBack { None, Owed, All };

// What a return of due against a bill may give back through each tender. Its stored value
// ("pre") is what the member's account takes back: stored value and what was owed alike.
struct Limits {
    Amounts left;
    // Of left.pre, what the member still owes on the bill: it only goes back short of the
    // amount due, lessening what the member owes, never through the stored-value row. What
    // goes back onto the account clears that debt first, as the back office books it: what
    // the earlier returns put there cleared it before it was stored value, and a debt the
    // member no longer has (her balance shows none) is cleared already.
    double owedLeft = 0;
    // The bill's earlier refunds per tender are not known: each tender gives back its share.
    bool shared = false;
    Amounts paid;   // what each tender paid, as it counts here
    double storedValuePaid = 0, owed = 0;
};
// Where the bill's earlier refunds per tender are known, what each tender paid less what it
// gave back. Where they are not, nothing says which tender the earlier returns went through;
// a tender can only be trusted with its share of what has come back of the bill. The return
// then gives back through each tender its share of all that has come back with it, less its
// share of what came back before it (sharesOfReturned): the returns of a bill, each refunded
// so, give back through each tender exactly what it paid, however the bill is cut into parts
// and in whatever order, and no part passes what a tender paid.
Limits limitsOf(const Bill &bill, double due, AccountBack back);

// Each tender's share, in whole cents, of the first `returned` of what the tenders paid
// (`paid`, per tender): the shares add up to `returned` (within what was paid), none is ever
// smaller for a larger `returned`, and all that was paid gives each tender exactly its own.
QVector<double> sharesOfReturned(const QVector<double> &paid, double returned);

// What a return may give back through each pay row: the limits' own, but the stored-value
// row never gives back what the member owed on the bill (a return only clears that debt).
Amounts rowLimits(const Limits &limits);

// The tenders the dialog opens with for a part of a bill: what the member still owes on it
// first (it clears her debt before anything she gets back is stored value), then stored
// value, then cash, then bank card, each up to what is left of it, together the amount due.
// The two rows hold two tenders: where cash and card have something to give back too, or
// where the dialog has no stored-value row (preRow false), the stored value stays out of the
// rows and goes back onto the member's account as the refund's shortfall, as what was owed
// (owedLeft of left.pre) always does. Falls back to `fallback` when nothing is left of any
// tender.
SaleReturnRules::Preset followLeft(const Amounts &left, double due, const SaleReturnRules::Preset &fallback,
                                   bool preRow = true, double owedLeft = 0);
// What of a refund short of its amount due the member's account takes back as what the bill
// paid from it (what is left of the stored value beyond what the stored-value row gives back):
// no arrears, so none of the rules of a short refund hold it back.
double shortToAccount(const Amounts &left, const Amounts &refund, double shortfall);

// What a proposal refunds per tender (its shown rows, by their titles).
Amounts amountsOf(const SaleReturnRules::Preset &p);

// The refusal of a refund that gives back through a tender more than is left of it, naming
// the tender and both figures; empty when every tender stays within.
QString overTender(const Amounts &left, const Amounts &refund);
// The same against the pay rows' limits (rowLimits), saying why a tender has no more left
// where that is not plain: a tender held to its share names what it paid of the bill, the
// stored-value row what the member owed on it.
QString overLimit(const Limits &limits, const Amounts &refund);

// The question before a refund short of the amount due is settled to a member: the shortfall
// goes onto the member's account.
QString shortfallQuestion(double due, double actual, const QString &memberName);

} // namespace RefundTenders
