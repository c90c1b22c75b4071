#include "Ledger/FixedBillQuestion.h"

#include "Common.h"

namespace FixedBillQuestion {

Answer ask(const Texts &texts)
{
    if (Common::confirm(texts.question, texts.keepButton, texts.voidButton) == 1)
        return Answer::Keep;
    // Money has changed hands: only a deliberate click on the void button voids.
    if (Common::confirmBackDefault(texts.confirmVoid, texts.voidButton, QStringLiteral("返回")) == 1)
        return Answer::Void;
    return Answer::Back;
}

Texts saleTexts(bool phonePaid)
{
    if (phonePaid)
        return {QStringLiteral("本单保存未成功，顾客已用手机支付。保留待传：稍后自动上传一次；"
                               "退款作废：先退款给顾客，再作废本单。"),
                QStringLiteral("保留待传"), QStringLiteral("退款作废"),
                QStringLiteral("确定退款并作废本单吗？退款成功后本单不会上传。")};
    return {QStringLiteral("本单保存未成功。保留待传：稍后自动上传一次；作废：不上传。"), QStringLiteral("保留待传"),
            QStringLiteral("作废"), QStringLiteral("确定作废本单吗？作废后不会上传；如后台已收到此单，需以退货冲回。")};
}

} // namespace FixedBillQuestion
