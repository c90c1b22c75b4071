#include "AuxiliaryScreen/CustomerDisplayFeed.h"

#include "AuxiliaryScreen/DisplayRules.h"
#include "MoneyRules/CheckoutMath.h"
#include "MoneyRules/JsonNumber.h"
#include "Sale/TableModelFactory.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QVariant>

namespace CustomerDisplay {

namespace {

namespace Col = CartModelColumns;

// A value of the data as text: a number or a flag as its text, a missing one empty.
QString text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return QString();
}

double number(const QJsonObject &data, const char *key)
{
    return jsonNumber(data, QLatin1String(key));
}

int integer(const QJsonObject &data, const char *key)
{
    return static_cast<int>(number(data, key));
}

// Present and not null.
bool given(const QJsonObject &data, const char *key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

QString cell(const QAbstractItemModel &cart, int row, int column)
{
    return cart.data(cart.index(row, column)).toString();
}

double cellNumber(const QAbstractItemModel &cart, int row, int column)
{
    return CheckoutMath::readNumber(cell(cart, row, column));
}

} // namespace

bool isBlankBill(const QString &clientName, const QString &discountText, const QString &amountDueText)
{
    return clientName == DisplayRules::GuestName && CheckoutMath::readNumber(discountText) == 0.0
           && CheckoutMath::readNumber(amountDueText) == 0.0;
}

QJsonObject cartRecord(const QAbstractItemModel &cart, int lineCount, const QString &clientName,
                       const QString &clientCode, const QString &amountDueText, const QString &countText)
{
    QJsonArray lines;
    for (int row = 0; row < lineCount; ++row) {
        lines.append(QJsonObject{{QStringLiteral("Row"), row},
                                 {QStringLiteral("ProductName"), cell(cart, row, Col::ProductName)},
                                 {QStringLiteral("UnitName"), cell(cart, row, Col::Unit)},
                                 {QStringLiteral("Count"), cellNumber(cart, row, Col::Count)},
                                 {QStringLiteral("Price"), cellNumber(cart, row, Col::Price)},
                                 {QStringLiteral("Discount"), cellNumber(cart, row, Col::Discount)},
                                 {QStringLiteral("AfterPrice"), cellNumber(cart, row, Col::AfterDiscountPrice)},
                                 {QStringLiteral("Amt"), cellNumber(cart, row, Col::Subtotal)},
                                 // The customer sees which line is free, as the cashier does.
                                 {QStringLiteral("Remark"), cell(cart, row, Col::Remark)}});
    }
    return QJsonObject{{QStringLiteral("Row"), lineCount},
                       {QStringLiteral("ClientName"), clientName},
                       {QStringLiteral("ClientCode"), clientCode},
                       {QStringLiteral("TotalAmt"), CheckoutMath::readNumber(amountDueText)},
                       {QStringLiteral("TotalCount"), CheckoutMath::readNumber(countText)},
                       {QStringLiteral("sale"), lines}};
}

bool showsCart(int type)
{
    switch (type) {
    case BillSaved:
    case MemberApplied:
    case CartCleared:
    case MemberTopUp:
    case CheckoutOpened:
    case MobilePayStarted:
    case QrPictureReady:
    case MobilePayEnded:
    case CheckoutClosed:
    case AdSettingsChanged:
    case BillParked:
        return false;
    default:
        return true;
    }
}

QJsonObject message(int type, const QJsonObject &data, const std::function<QJsonObject()> &cart)
{
    if (type == AdSettingsChanged)
        return QJsonObject();
    if (showsCart(type)) {
        // The cart kinds replace what they were given: "distype" and "num" of the whole-bill
        // discount go no further.
        QJsonObject summary = cart ? cart() : QJsonObject();
        summary.insert(QStringLiteral("mark"), text(data.value(QStringLiteral("mark"))));
        return summary;
    }
    QJsonObject sent{{QStringLiteral("type"), type}};
    switch (type) {
    case BillSaved:
        sent.insert(QStringLiteral("mark"), text(data.value(QStringLiteral("Remark"))));
        break;
    case MemberApplied:
        sent.insert(QStringLiteral("ClientName"), text(data.value(QStringLiteral("ClientName"))));
        sent.insert(QStringLiteral("DiscountRate"), number(data, "DiscountRate"));
        sent.insert(QStringLiteral("ID"), text(data.value(QStringLiteral("ClientCode"))));
        break;
    case CartCleared:
        if (data.value(QStringLiteral("force")).isBool())
            sent.insert(QStringLiteral("force"), data.value(QStringLiteral("force")).toBool());
        break;
    case MemberTopUp:
        sent.insert(QStringLiteral("save"), number(data, "save"));
        sent.insert(QStringLiteral("gift"), number(data, "gift"));
        if (given(data, "state")) {
            const QJsonValue state = data.value(QStringLiteral("state"));
            sent.insert(QStringLiteral("state"), state.isBool() ? state.toBool() : false);
        }
        if (given(data, "ps")) {
            const QString ps = text(data.value(QStringLiteral("ps")));
            sent.insert(QStringLiteral("ps"), ps);
            if (ps == QLatin1String("newclient")) {
                sent.insert(QStringLiteral("ClientName"), text(data.value(QStringLiteral("ClientName"))));
                sent.insert(QStringLiteral("ClientCode"), text(data.value(QStringLiteral("ClientCode"))));
            }
        }
        break;
    case MobilePayStarted:
        sent.insert(QStringLiteral("Payway"), integer(data, "Payway"));
        sent.insert(QStringLiteral("Paytype"), integer(data, "Paytype"));
        sent.insert(QStringLiteral("amt"), number(data, "amt"));
        if (number(data, "save") > 0.0) {
            sent.insert(QStringLiteral("save"), number(data, "save"));
            sent.insert(QStringLiteral("gift"), number(data, "gift"));
        }
        break;
    case QrPictureReady:
        sent.insert(QStringLiteral("Path"), text(data.value(QStringLiteral("Path"))));
        break;
    case BillParked:
        // A bill taken back is sent after its cart, and the sale screen draws the kind as a
        // cart message: it carries the retrieved cart, or the customer would see a blank bill
        // ("***", 0) while it is paid. A hung-up bill's message stays the kind alone.
        if (text(data.value(QStringLiteral("op"))) == QLatin1String("qudan") && cart) {
            QJsonObject summary = cart();
            summary.insert(QStringLiteral("type"), type);
            return summary;
        }
        break;
    default:
        // CheckoutOpened, MobilePayEnded, CheckoutClosed: the kind alone.
        break;
    }
    return sent;
}

} // namespace CustomerDisplay
