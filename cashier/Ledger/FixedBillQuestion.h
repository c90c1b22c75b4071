#pragma once

#include <QString>

// The question a window asks before it lets go of a settled document whose save did not get
// through (the customer has paid, or has been paid): keep it for the ledger's sending rounds
// or void it. Keeping is the first button, so Return keeps; a void is the second button and
// then a confirmation of its own. Escape voids nothing: on the question it leads to the
// confirmation, on the confirmation it goes back, and the document stays as it is.
namespace FixedBillQuestion {

enum class Answer { Keep, Void, Back };

struct Texts {
    QString question;      // keep or void
    QString keepButton;
    QString voidButton;    // also the confirmation's first button
    QString confirmVoid;   // the confirmation, whose second button goes back
};

Answer ask(const Texts &texts);

} // namespace FixedBillQuestion
