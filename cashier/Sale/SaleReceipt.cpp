#include "Sale/SaleReceipt.h"

#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "Ledger/PendingBills.h"
#include "ReplyNumber.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>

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

QString notBookedNumber()
{
    return QStringLiteral("待上传，上传后生成");
}

QJsonObject keptBillReply(const QJsonObject &postedBill)
{
    return QJsonObject{
        {QStringLiteral("Data"),
         QJsonObject{{QStringLiteral("SaleNo"), notBookedNumber()},
                     {QStringLiteral("CreateDate"), postedBill.value(PendingBills::settleTimeName()).toString()}}}};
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

QString noSaleNotice()
{
    return QStringLiteral("登录后您还没有销售，无法打印");
}

QString unreadableNotice()
{
    return QStringLiteral("单据数据异常");
}

namespace {

bool refuse(const QString &why, const QString &text, QString *notice)
{
    qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "getLastSaleDetail:" << why;
    if (notice)
        *notice = text;
    return false;
}

} // namespace

bool reprintReceipt(const QJsonObject &reply, const ReprintContext &context, QJsonObject *receipt, QString *notice)
{
    if (!ServerReply::isSuccess(reply))
        return refuse(QStringLiteral("refused: ") + reply.value(QStringLiteral("Message")).toString(),
                      noSaleNotice(), notice);
    // A success without a bill to print is no bill: refused like a failed reply.
    const QJsonValue dataValue = reply.value(QStringLiteral("Data"));
    const QJsonObject data = dataValue.toObject();
    const QJsonValue productList = data.value(QStringLiteral("ProductList"));
    if (!dataValue.isObject() || text(data, QStringLiteral("SaleNo")).trimmed().isEmpty()
        || !(productList.isUndefined() || productList.isArray()))
        return refuse(QStringLiteral("no usable bill in Data"), noSaleNotice(), notice);

    QJsonObject job;
    for (const char *key : {"SaleNo", "ClientName", "ClientCode"})
        job.insert(QLatin1String(key), data.value(QLatin1String(key)));
    // Points of the bill and of the member; the bill's own keys first, then renamed.
    QJsonObject points;
    QString bad = ReplyNumber::readFigures(data,
                                           {{"Points", false, ReplyNumber::AnySign},
                                            {"TotalPoints", false, ReplyNumber::AnySign},
                                            {"Balance", false, ReplyNumber::AnySign}},
                                           &points);
    if (bad.isEmpty())
        bad = ReplyNumber::readFigures(
            data,
            // A bill paid short keeps a negative change, rounding goes either way.
            {{"SaleAmt", false, ReplyNumber::AnySign}, {"DiscountRate", false, ReplyNumber::NotNegative},
             {"FAReceAmt", false, ReplyNumber::AnySign}, {"FractionAmt", false, ReplyNumber::AnySign},
             {"CashAmt", false, ReplyNumber::AnySign}, {"BankAmt", false, ReplyNumber::AnySign},
             {"PreAmt", false, ReplyNumber::AnySign}, {"AlipayAmt", false, ReplyNumber::AnySign},
             {"WeChatAmt", false, ReplyNumber::AnySign}, {"GivechangeAmt", false, ReplyNumber::AnySign}},
            &job);
    // The total quantity, the full reduction and the amount taken off the bill print on the
    // first receipt; the reprint shows them too when the back office kept them.
    if (bad.isEmpty())
        bad = ReplyNumber::readFigures(
            data, {{"ProductCount", false, ReplyNumber::NotNegative}, {"FullReduAmt", false, ReplyNumber::AnySign}},
            &job, ReplyNumber::LeaveMissing);
    // The amount taken off prints as the back office wrote it (number or money text), once
    // it is known to read.
    QJsonObject favAmt;
    if (bad.isEmpty())
        bad = ReplyNumber::readFigures(data, {{"FavAmt", false, ReplyNumber::AnySign}}, &favAmt,
                                       ReplyNumber::LeaveMissing);
    if (bad.isEmpty() && data.contains(QStringLiteral("FavAmt")))
        job.insert(QStringLiteral("FavAmt"), data.value(QStringLiteral("FavAmt")));
    if (!bad.isEmpty())
        return refuse(QStringLiteral("unreadable ") + bad + QStringLiteral(": ")
                          + StringUtil::QJsonToQString(QJsonObject{{bad, data.value(bad)}}),
                      unreadableNotice(), notice);

    QJsonArray lines;
    for (int i = 0; i < productList.toArray().size(); ++i) {
        const QJsonValue value = productList.toArray().at(i);
        if (!value.isObject())
            return refuse(QStringLiteral("line %1 is no record").arg(i + 1), unreadableNotice(), notice);
        QJsonObject line = value.toObject();
        const QString badLine = ReplyNumber::readFigures(
            value.toObject(),
            {{"SalePrice", false, ReplyNumber::NotNegative}, {"SaleCount", false, ReplyNumber::NotNegative},
             {"SaleAmt", false, ReplyNumber::NotNegative}, {"DiscountRate", false, ReplyNumber::NotNegative},
             {"DiscountPrice", false, ReplyNumber::NotNegative}},
            &line, ReplyNumber::LeaveMissing);
        if (!badLine.isEmpty())
            return refuse(QStringLiteral("line %1 unreadable %2").arg(i + 1).arg(badLine), unreadableNotice(),
                          notice);
        lines.append(line);
    }

    job.insert(QStringLiteral("TotalPoints"), points.value(QStringLiteral("Points")));
    job.insert(QStringLiteral("AllIntegral"), points.value(QStringLiteral("TotalPoints")));
    job.insert(QStringLiteral("CreateDate"), text(data, QStringLiteral("CreateDate")));
    job.insert(QStringLiteral("payType"), payTypeOfAccounts(data));
    job.insert(QStringLiteral("ProductList"), lines);
    job.insert(QStringLiteral("DeviceId"), context.deviceId);
    job.insert(QStringLiteral("UserId"), context.userId);
    job.insert(QStringLiteral("PrintSet"), context.printSet);
    job.insert(QStringLiteral("BillType"), 1);
    job.insert(QStringLiteral("isOpenClientPayVal"), context.isOpenClientPayVal);
    job.insert(QStringLiteral("IsFraction"), 1);
    const Balance balance = balanceOf(points.value(QStringLiteral("Balance")).toDouble());
    job.insert(QStringLiteral("ClientBalance"), balance.balance);
    job.insert(QStringLiteral("ClientArrears"), balance.arrears);
    if (receipt)
        *receipt = job;
    return true;
}

} // namespace SaleReceipt
