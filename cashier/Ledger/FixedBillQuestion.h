#pragma once

#include <QString>

// The question a window asks before it lets go of a settled document whose save did not get
// through (the customer has paid, or has been paid): keep it for the ledger's sending rounds
// or void it. Keeping is the first button, so Return keeps; a void is the second button and
// then a confirmation of its own, whose default is back: neither Return nor Escape on it
// voids anything, and the document stays as it is. Escape on the question leads to that
// confirmation.
//
// The selling window asks it for a sale (and, when the customer's phone paid, with a
// refund before the void), the return window for a return.
namespace FixedBillQuestion {

enum class Answer { Keep, Void, Back };

struct Texts {
    QString question;      // keep or void
    QString keepButton;
    QString voidButton;    // also the confirmation's first button
    QString confirmVoid;   // the confirmation, whose second button goes back
};

Answer ask(const Texts &texts);

// The sale's question; phonePaid: the customer's phone paid, so a void refunds first.
Texts saleTexts(bool phonePaid);

} // namespace FixedBillQuestion
