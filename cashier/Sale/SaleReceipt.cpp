#include "Sale/SaleReceipt.h"

#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "Sale/JsonNumber.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

namespace SaleReceipt {

namespace {

QString text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace

int memberStoreFlag()
{
    if (Edition::isChain())
        return 0;
    return Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt();
}

QJsonObject saleReceipt(const QJsonObject &savedBill, const QJsonObject &payment, int isOpenClientPayVal)
{
    QJsonObject receipt = savedBill;
    receipt.insert(QStringLiteral("isOpenClientPayVal"), isOpenClientPayVal);
    receipt.insert(QStringLiteral("IsFraction"), 1);
    receipt.insert(QStringLiteral("PrintSet"), payment.value(QStringLiteral("PrintSet")).toObject());
    receipt.insert(QStringLiteral("BillType"), 1);
    return receipt;
}

Job saleJob(const QJsonObject &savedBill, const QJsonObject &payment, int isOpenClientPayVal)
{
    Job job;
    const bool printing = !payment.value(QStringLiteral("PrintSet")).toObject().isEmpty()
                          && payment.value(QStringLiteral("IsPrint")).toBool(false);
    if (printing)
        job.bills.append(saleReceipt(savedBill, payment, isOpenClientPayVal));
    for (const QJsonValue &coupon : payment.value(QStringLiteral("Coupon")).toArray())
        job.bills.append(coupon);
    job.type = job.bills.isEmpty() ? 2 : 1;
    return job;
}

QJsonObject lastSaleRequest()
{
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    return QJsonObject{{QStringLiteral("UserId"), user->getUserId()},
                       {QStringLiteral("DeviceId"), user->DeviceId},
                       {QStringLiteral("ContactId"), user->getContactId()}};
}

QString payTypeOfAccounts(const QJsonObject &data)
{
    QString digits;
    const struct {
        const char *account;
        QChar digit;
    } accounts[] = {{"BankAccountId", QLatin1Char('2')},
                    {"PreAccountId", QLatin1Char('3')},
                    {"AlipayAccountId", QLatin1Char('4')},
                    {"WeChatAccountId", QLatin1Char('5')}};
    for (const auto &a : accounts)
        if (!text(data, QLatin1String(a.account)).isEmpty())
            digits += a.digit;
    if (!text(data, QStringLiteral("CashAccountId")).isEmpty() || digits.isEmpty())
        digits += QLatin1Char('1');
    return digits;
}

Balance balanceOf(double backOfficeBalance)
{
    const double b = Common::formatNumber(backOfficeBalance).toDouble();
    if (b >= 0.0)
        return Balance{b, 0};
    return Balance{0, -b};
}

ReprintContext reprintContext()
{
    ReprintContext context;
    context.deviceId = AppProperty::userLoginInfo->DeviceId;
    context.userId = AppProperty::userLoginInfo->getUserId();
    context.printSet = Common::getPrintSet();
    context.isOpenClientPayVal = memberStoreFlag();
    return context;
}

bool reprintReceipt(const QJsonObject &reply, const ReprintContext &context, QJsonObject *receipt)
{
    if (!ServerReply::isSuccess(reply))
        return false;
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    QJsonObject job;
    for (const char *key : {"SaleNo", "ClientName", "ClientCode"})
        job.insert(QLatin1String(key), data.value(QLatin1String(key)));
    job.insert(QStringLiteral("TotalPoints"), jsonNumber(data, QStringLiteral("Points")));
    job.insert(QStringLiteral("AllIntegral"), jsonNumber(data, QStringLiteral("TotalPoints")));
    job.insert(QStringLiteral("CreateDate"), text(data, QStringLiteral("CreateDate")));
    for (const char *key : {"SaleAmt", "DiscountRate", "FAReceAmt", "FractionAmt", "CashAmt", "BankAmt", "PreAmt",
                            "AlipayAmt", "WeChatAmt", "GivechangeAmt"})
        job.insert(QLatin1String(key), jsonNumber(data, QLatin1String(key)));
    // The total quantity, the full reduction and the amount taken off the bill print on the
    // first receipt; the reprint shows them too when the back office kept them.
    for (const char *key : {"ProductCount", "FullReduAmt"})
        if (data.contains(QLatin1String(key)))
            job.insert(QLatin1String(key), jsonNumber(data, QLatin1String(key)));
    if (data.contains(QStringLiteral("FavAmt")))
        job.insert(QStringLiteral("FavAmt"), data.value(QStringLiteral("FavAmt")));
    job.insert(QStringLiteral("payType"), payTypeOfAccounts(data));
    job.insert(QStringLiteral("ProductList"), data.value(QStringLiteral("ProductList")).toArray());
    job.insert(QStringLiteral("DeviceId"), context.deviceId);
    job.insert(QStringLiteral("UserId"), context.userId);
    job.insert(QStringLiteral("PrintSet"), context.printSet);
    job.insert(QStringLiteral("BillType"), 1);
    job.insert(QStringLiteral("isOpenClientPayVal"), context.isOpenClientPayVal);
    job.insert(QStringLiteral("IsFraction"), 1);
    const Balance balance = balanceOf(jsonNumber(data, QStringLiteral("Balance")));
    job.insert(QStringLiteral("ClientBalance"), balance.balance);
    job.insert(QStringLiteral("ClientArrears"), balance.arrears);
    if (receipt)
        *receipt = job;
    return true;
}

} // namespace SaleReceipt
