#include "Sale/SaleBill.h"

#include "AppProperty.h"
#include "Common.h"
#include "MoneyRules/JsonNumber.h"
#include "Sale/TableModelFactory.h"
#include "UserLoginInfo.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QStringList>
#include <QtDebug>

namespace SaleBill {

namespace {

namespace Col = CartModelColumns;

// Through the money text and back: every amount of the bill carries the precision the
// window shows.
double money(double value)
{
    return Common::formatNumber(value).toDouble();
}

// The same amount in whole cents: sums and differences of cents are exact, where the same
// sums in yuan leave residues such as -3.55e-15 behind.
qint64 cents(double value)
{
    return qRound64(money(value) * 100.0);
}

QString cell(const QAbstractItemModel &cart, int row, int column)
{
    return cart.data(cart.index(row, column)).toString();
}

double cellNumber(const QAbstractItemModel &cart, int row, int column)
{
    return cell(cart, row, column).toDouble();
}

bool cellFlag(const QAbstractItemModel &cart, int row, int column)
{
    const QString text = cell(cart, row, column).trimmed();
    return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

Inputs inputsFromLogin()
{
    Inputs in;
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    in.contactId = user->getContactId();
    in.sobId = user->getSobId();
    in.userId = user->getUserId();
    in.deviceId = user->DeviceId;
    return in;
}

double storePointRule()
{
    return Common::getSysConfigValueByCode(QStringLiteral("PointRule")).toDouble();
}

QString discountFieldText(int discountMode, const QString &discountText)
{
    if (discountMode == 0 && discountText.toDouble() == 0.0)
        return QStringLiteral("100");
    return discountText;
}

Built build(const Inputs &in)
{
    Built out;
    QJsonObject bill;
    bill.insert(QStringLiteral("Type"), 2);
    bill.insert(QStringLiteral("ContactId"), in.contactId);
    bill.insert(QStringLiteral("SOBId"), in.sobId);
    bill.insert(QStringLiteral("ClientId"), in.clientId);
    bill.insert(QStringLiteral("ClientName"), in.clientName);

    // The whole-bill discount is taken off the total after the full reduction, as the
    // amount due is: a rate applies to that figure, an amount comes off it.
    const double total = in.totalText.toDouble();
    const double full = in.fullReduceTotal;
    out.discountText = discountFieldText(in.discountMode, in.discountText);
    const double discount = out.discountText.toDouble();
    double billAfterDiscount = 0.0;   // the total less the whole-bill discount, unrounded
    if (in.discountMode == 0) {
        bill.insert(QStringLiteral("DiscountRate"), discount);
        bill.insert(QStringLiteral("FavAmt"), Common::formatNumber((total - full) * (100.0 - discount) / 100.0));
        billAfterDiscount = total * discount / 100.0 + full * (100.0 - discount) / 100.0;
    } else {
        bill.insert(QStringLiteral("FavAmt"), Common::formatNumber(discount));
        billAfterDiscount = total - discount;
    }
    bill.insert(QStringLiteral("DiscountAmt"), billAfterDiscount);
    const double favAmt = bill.value(QStringLiteral("FavAmt")).toString().toDouble();

    bill.insert(QStringLiteral("OtherFee"), 0);
    bill.insert(QStringLiteral("SaleRemark"), QString());
    bill.insert(QStringLiteral("CreateUserId"), in.userId);
    bill.insert(QStringLiteral("RavAmt"), discount);
    bill.insert(QStringLiteral("SaleAmt"), total);
    bill.insert(QStringLiteral("TotalPoints"), in.pointsText.toDouble());
    bill.insert(QStringLiteral("DeviceId"), in.deviceId);
    bill.insert(QStringLiteral("UserId"), in.userId);

    QJsonArray lines;
    QStringList activityIds;
    double listPriceSum = 0.0;
    qint64 afterSumCents = 0;
    int largest = 0;
    const int lineCount = in.cart ? qBound(0, in.lineCount, in.cart->rowCount()) : 0;
    for (int row = 0; row < lineCount; ++row) {
        const QAbstractItemModel &cart = *in.cart;
        const QString activityId = cell(cart, row, Col::RelateActivityId);
        if (cell(cart, row, Col::ActivityIsEffect).toInt() == 1 && !activityId.isEmpty())
            activityIds.append(activityId);

        const double count = cellNumber(cart, row, Col::Count);
        const double price = cellNumber(cart, row, Col::Price);
        const double lineAmount = cellNumber(cart, row, Col::Subtotal);
        QJsonObject line;
        line.insert(QStringLiteral("UnitName1"), cellNumber(cart, row, Col::UnitRatio) > 0.0
                                                     ? cell(cart, row, Col::UnitName) : QString());
        line.insert(QStringLiteral("ProductId"), cell(cart, row, Col::ProductId));
        line.insert(QStringLiteral("UnitId"), cell(cart, row, Col::UnitId));
        line.insert(QStringLiteral("SalePrice"), price);
        line.insert(QStringLiteral("SaleCount"), count);
        line.insert(QStringLiteral("DiscountPrice"), cellNumber(cart, row, Col::AfterDiscountPrice));
        line.insert(QStringLiteral("DiscountRate"), cellNumber(cart, row, Col::Discount));
        line.insert(QStringLiteral("SaleAmt"), lineAmount);
        line.insert(QStringLiteral("SaleRemark"), cell(cart, row, Col::Remark));
        line.insert(QStringLiteral("FavType"), cell(cart, row, Col::FavType));
        if (cellFlag(cart, row, Col::CanPoint))
            line.insert(QStringLiteral("PointRule"), in.pointRule);
        else
            line.insert(QStringLiteral("PointRule"), 0);
        listPriceSum += price * count;

        const double share = total == 0.0 ? 0.0 : favAmt * (lineAmount / total);
        const QString fullText = cell(cart, row, Col::FullProporAmt);
        const double fullShare = fullText.isEmpty() ? 0.0 : fullText.toDouble();
        const double afterPrice = money((lineAmount - share - fullShare) / count);
        const double afterAmt = money(afterPrice * count);
        line.insert(QStringLiteral("AfterPrice"), afterPrice);
        line.insert(QStringLiteral("AfterAmt"), afterAmt);
        afterSumCents += cents(afterAmt);
        if (row > 0 && lines.at(largest).toObject().value(QStringLiteral("AfterAmt")).toDouble() < afterAmt)
            largest = row;

        line.insert(QStringLiteral("DiscountAmt"), money((price - afterPrice) * count));
        line.insert(QStringLiteral("ProductName"), cell(cart, row, Col::ProductName));
        const QString barCode = cell(cart, row, Col::BarCode);
        line.insert(QStringLiteral("BarCode"), barCode.trimmed().isEmpty() ? QStringLiteral("无码收银") : barCode);
        lines.append(line);
    }

    // Each activity once, in line order. Whole ids are compared: one id inside another is
    // not the same activity.
    QStringList listed;
    QString effectText;
    for (const QString &id : qAsConst(activityIds)) {
        if (id.trimmed().isEmpty() || listed.contains(id))
            continue;
        listed.append(id);
        effectText += id + QLatin1Char(',');
    }
    bill.insert(QStringLiteral("EffectActivityIdList"), effectText);
    bill.insert(QStringLiteral("DisAmt"), money(listPriceSum - in.amountDueText.toDouble()));

    if (!lines.isEmpty()) {
        // In cents: the bill's figure as it is paid, less the full reduction and what the
        // lines already carry, is a whole number of cents, and 0 when nothing is left.
        const qint64 remainderCents = cents(billAfterDiscount) - cents(full) - afterSumCents;
        const double remainder = remainderCents / 100.0;
        QJsonObject line = lines.at(largest).toObject();
        const double count = line.value(QStringLiteral("SaleCount")).toDouble();
        const double afterAmt =
            (cents(line.value(QStringLiteral("AfterAmt")).toDouble()) + remainderCents) / 100.0;
        const double afterPrice = money(afterAmt / count);
        line.insert(QStringLiteral("AfterAmt"), afterAmt);
        line.insert(QStringLiteral("AfterPrice"), afterPrice);
        line.insert(QStringLiteral("DiscountAmt"),
                    money((cellNumber(*in.cart, largest, Col::Price) - afterPrice) * count));
        lines.replace(largest, line);
        out.remainderLine = largest;
        out.remainder = remainder;
        qDebug() << "distributObj" << line << remainder;
    }
    bill.insert(QStringLiteral("ProductList"), lines);

    // A bill carries either the amount taken off ("FavAmt") or the rate ("DiscountRate").
    if (in.discountMode == 0) {
        bill.remove(QStringLiteral("FavAmt"));
    } else if (favAmt == 0.0) {
        bill.insert(QStringLiteral("DiscountRate"), 100);
        bill.remove(QStringLiteral("FavAmt"));
    } else {
        bill.remove(QStringLiteral("DiscountRate"));
    }
    out.bill = bill;
    return out;
}

QJsonObject withPayment(const QJsonObject &bill, const QJsonObject &payment, const QString &productCountText,
                        double fullReduceTotal, const QString &contactId, const QString &clientKey)
{
    QJsonObject posted = bill;
    for (const char *key : {"FAReceAmt", "ReceAmt", "CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "RemainPreAmt",
                            "GivechangeAmt"})
        posted.insert(QLatin1String(key), jsonNumber(payment, QLatin1String(key)));
    posted.insert(QStringLiteral("WeChatAmt"), jsonNumber(payment, QStringLiteral("WeChatPayAmt")));
    posted.insert(QStringLiteral("FractionAmt"),
                  Common::formatNumberByDigit(jsonNumber(payment, QStringLiteral("FractionAmt")), 8).toDouble());
    posted.insert(QStringLiteral("ContactId"), contactId);
    posted.insert(QStringLiteral("payType"), payment.value(QStringLiteral("payType")).toString());
    posted.insert(QStringLiteral("ProductCount"), productCountText.toDouble());
    posted.insert(QStringLiteral("FullReduAmt"), fullReduceTotal);
    posted.insert(QStringLiteral("ClientBillKey"), clientKey);
    return posted;
}

MemberFigures memberFigures(const QJsonObject &payment, double memberBalance)
{
    MemberFigures figures;
    const double change = jsonNumber(payment, QStringLiteral("GivechangeAmt"));
    // The payment's "RemainArrears" is the amount due less everything handed over, change
    // included, plus the earlier debt; the change goes back to the customer.
    const double debt = qMax(0.0, jsonNumber(payment, QStringLiteral("RemainArrears")) + qMax(0.0, change));
    const bool storedValue = payment.value(QStringLiteral("payType")).toString().contains(QLatin1Char('3'))
                             || payment.contains(QStringLiteral("RemainPreAmt"));
    const double cardLeft = storedValue ? jsonNumber(payment, QStringLiteral("RemainPreAmt")) : memberBalance;
    if (cardLeft > 0.0)
        figures.balance = cardLeft;
    else
        figures.arrears = debt;
    return figures;
}

QJsonObject withSaveReply(const QJsonObject &postedBill, const QJsonObject &reply, const QJsonObject &payment,
                          double memberBalance, const QString &pointsText, const QString &allPointsText,
                          const QString &clientCode)
{
    QJsonObject saved = postedBill;
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    saved.insert(QStringLiteral("TotalPoints"), pointsText.toDouble());
    saved.insert(QStringLiteral("AllIntegral"), allPointsText.toDouble() + pointsText.toDouble());
    saved.insert(QStringLiteral("ClientCode"), clientCode);
    saved.insert(QStringLiteral("SaleNo"), data.value(QStringLiteral("SaleNo")).toString());
    saved.insert(QStringLiteral("CreateDate"), data.value(QStringLiteral("CreateDate")).toString());
    const MemberFigures figures = memberFigures(payment, memberBalance);
    // Whole zeros, as the receipt and the notices have always had them.
    if (figures.balance > 0.0)
        saved.insert(QStringLiteral("ClientBalance"), figures.balance);
    else
        saved.insert(QStringLiteral("ClientBalance"), 0);
    if (figures.arrears > 0.0)
        saved.insert(QStringLiteral("ClientArrears"), figures.arrears);
    else
        saved.insert(QStringLiteral("ClientArrears"), 0);
    return saved;
}

} // namespace SaleBill
