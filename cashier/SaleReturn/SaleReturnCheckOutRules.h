#pragma once

#include "SaleReturn/SaleReturnRules.h"

#include <QJsonObject>
#include <QString>

// What a return against a bill may still give back through each tender, and the refund
// dialog's proposal and checks that follow from it. A bill returned in parts gives back, over
// all its parts, no more through a tender than that tender paid; the proposal fills what is
// left of the tenders so that the parts add up to what the bill took.
namespace RefundTenders {

// Money per tender: cash, bank card, stored value.
struct Amounts {
    double cash = 0, bank = 0, pre = 0;
    double total() const { return cash + bank + pre; }
};

// The bill a return is against, as the return window hands it over in the refund request.
// A request without a key (an older caller) reads as: nothing refunded known, the bill took
// what it paid and has all of it left.
struct Bill {
    Amounts paid;              // per tender, its mobile payments counted as cash or stored value
    double took = 0;           // what the bill took in all
    double left = 0;           // what is left of it after its earlier returns
    bool refundedKnown = false;
    Amounts refunded;          // the earlier returns per tender, where known
};
Bill billOf(const QJsonObject &request);

// What is left of each tender. Where stored value cannot be refunded here (the chain till,
// a store without stored value, no member) the bill's stored value comes back as cash, so it
// counts with the cash, paid and refunded alike. Never below 0.
Amounts leftOfBill(const Amounts &paid, const Amounts &refunded, bool storedValue);
// The same, where the dialog's two rows cannot hold every tender with something left (all
// three): stored value then counts with the cash.
Amounts leftForTwoRows(const Amounts &paid, const Amounts &refunded, bool storedValue);

// The tenders the dialog opens with for a part of a bill: stored value first, then cash,
// then bank card, each up to what is left of it, together the amount due. Falls back to
// `fallback` when nothing is left of any tender.
SaleReturnRules::Preset followLeft(const Amounts &left, double due, const SaleReturnRules::Preset &fallback);

// What a proposal refunds per tender (its shown rows, by their titles).
Amounts amountsOf(const SaleReturnRules::Preset &p);

// The refusal of a refund that gives back through a tender more than is left of it, naming
// the tender and both figures; empty when every tender stays within.
QString overTender(const Amounts &left, const Amounts &refund);

// The question before a refund short of the amount due is settled to a member: the shortfall
// goes onto the member's account.
QString shortfallQuestion(double due, double actual, const QString &memberName);

} // namespace RefundTenders
