#include "Ledger/FixedBillQuestion.h"

#include "Common.h"

namespace FixedBillQuestion {

Answer ask(const Texts &texts)
{
    if (Common::confirm(texts.question, texts.keepButton, texts.voidButton) == 1)
        return Answer::Keep;
    if (Common::confirm(texts.confirmVoid, texts.voidButton, QStringLiteral("返回")) == 1)
        return Answer::Void;
    return Answer::Back;
}

} // namespace FixedBillQuestion
