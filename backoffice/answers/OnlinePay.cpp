// The payment gateway behind the counter's mobile payments: QR orders the customer scans,
// the customer's payment code scanned at the counter, order status and cancel.
//
// A demo gateway: how an order goes is decided by one digit, the last of the 18-digit
// payment code, or for a QR order the last of the amount in cents:
//   1 paid at once (a QR order: at its first status query)
//   2 waiting for the customer, paid at the third status query
//   3 refused (a payment code) / failed at every status query (a QR order)
//   4 waiting; status queries find the provider unreachable for 10 s, then paid
//   any other digit as 2.
// A status query or a cancel names the order, or, when the counter never learnt it, the
// payment code it was paid with.
#include "BoQrPicture.h"
#include "BoRoutes.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace bo {

namespace {

constexpr qint64 ProviderSilentMs = 10000;

enum class Tran { QrCode, BarCode, Query, Cancel, Unknown };

struct TranName
{
    Tran tran = Tran::Unknown;
    int payType = 0;   // 1 Alipay, 2 WeChat Pay
};

TranName parseTranName(const QString &name)
{
    static const struct {
        const char *name;
        Tran tran;
        int payType;
    } names[] = {
        {"alipayQrcode", Tran::QrCode, 1},          {"wxpayQrcode", Tran::QrCode, 2},
        {"alipayBarcode", Tran::BarCode, 1},        {"wxpayBarcode", Tran::BarCode, 2},
        {"alipayGetOrderDetails", Tran::Query, 1}, {"wxpayGetOrderDetails", Tran::Query, 2},
        {"alipayCancel", Tran::Cancel, 1},          {"wxpayCancel", Tran::Cancel, 2},
    };
    for (const auto &entry : names)
        if (name == QLatin1String(entry.name))
            return TranName{entry.tran, entry.payType};
    return TranName{};
}

int outcomeDigit(const QString &digits)
{
    return digits.isEmpty() ? 0 : digits.back().digitValue();
}

QString newOrderId()
{
    return QStringLiteral("PO%1%2")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
        .arg(QRandomGenerator::global()->bounded(100000, 1000000));
}

QJsonObject orderData(const Row &order)
{
    return QJsonObject{{QStringLiteral("orderid"), order.value(QStringLiteral("order_id")).toString()},
                       {QStringLiteral("paystatus"), order.value(QStringLiteral("pay_status")).toString()},
                       {QStringLiteral("is_refund"), order.value(QStringLiteral("refund_state")).toString()}};
}

Row findOrder(Context &c, const QString &orderId, int payType)
{
    return c.db.selectOne(QStringLiteral("SELECT * FROM pay_order WHERE order_id = ? AND contact_id = ?"
                                         " AND pay_type = ?"),
                          {orderId, c.store(), payType});
}

// A payment code's order, for a counter that never got the answer to the code it sent.
Row findOrderByCode(Context &c, const QString &code, int payType)
{
    if (code.isEmpty())
        return Row();
    return c.db.selectOne(QStringLiteral("SELECT * FROM pay_order WHERE contact_id = ? AND pay_type = ?"
                                         " AND dynamic_id = ?"),
                          {c.store(), payType, code});
}

// The order a status query or a cancel names: by its id, or by the payment code it was paid
// with when the counter never learnt the id.
Row namedOrder(Context &c, int payType)
{
    const QString orderId = c.text("orderid");
    if (!orderId.isEmpty())
        return findOrder(c, orderId, payType);
    return findOrderByCode(c, c.text("dynamic_id"), payType);
}

Row reread(Context &c, const QString &orderId)
{
    return c.db.selectOne(QStringLiteral("SELECT * FROM pay_order WHERE order_id = ? AND contact_id = ?"),
                          {orderId, c.store()});
}

void markPaid(Context &c, const QString &orderId)
{
    c.db.exec(QStringLiteral("UPDATE pay_order SET pay_status = '1', paid_at = ? WHERE order_id = ?"
                             " AND contact_id = ? AND refund_state = '0'"),
              {nowText(), orderId, c.store()});
}

// "money" as whole cents; 0 when it is no positive amount.
qint64 amountCents(const Context &c)
{
    const QJsonValue money = c.params.value(QStringLiteral("money"));
    const double value = money.isString() ? money.toString().toDouble() : money.toDouble();
    if (!(value > 0) || value > 1e9)
        return 0;
    return qRound64(value * 100);
}

Answer providerSilent(const QString &orderId)
{
    return Answer{false,
                  QJsonObject{{QStringLiteral("orderid"), orderId}, {QStringLiteral("providerReached"), false}},
                  QStringLiteral("支付服务商未响应，请稍后查询")};
}

Answer createQrOrder(Context &c, int payType)
{
    const qint64 cents = amountCents(c);
    if (cents <= 0)
        return Answer::fail(QStringLiteral("支付金额无效"));
    const QString orderId = newOrderId();
    const QString picture = QDir(qrPictureDir(c.dataDir)).filePath(orderId + QStringLiteral(".png"));
    const QString payText = QStringLiteral("https://pay.kolvarine.example/qr/%1?type=%2&amt=%3")
                                .arg(orderId)
                                .arg(payType)
                                .arg(cents);
    if (!drawQrPicture(payText, picture))
        throw DbFault{QStringLiteral("QR picture not drawn: ") + picture};
    c.db.exec(QStringLiteral("INSERT INTO pay_order(order_id, contact_id, user_id, device_id, pay_type,"
                             " pay_way, amount_cents, outcome, created_ms) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"),
              {orderId, c.store(), c.text("UserId"), c.text("DeviceId"), payType, cents,
               outcomeDigit(QString::number(cents)), QDateTime::currentMSecsSinceEpoch()});
    QJsonObject data = orderData(reread(c, orderId));
    data.insert(QStringLiteral("pic_url"), QUrl::fromLocalFile(picture).toString());
    return Answer::ok(data);
}

Answer payByCode(Context &c, int payType)
{
    const qint64 cents = amountCents(c);
    if (cents <= 0)
        return Answer::fail(QStringLiteral("支付金额无效"));
    const QString code = c.text("dynamic_id");
    static const QRegularExpression eighteenDigits(QStringLiteral("^[0-9]{18}$"));
    if (!eighteenDigits.match(code).hasMatch())
        return Answer::fail(QStringLiteral("付款码无效，请让顾客刷新付款码后重新扫描"));
    // One payment code is one payment: the same code again is the same order.
    const Row earlier = c.db.selectOne(
        QStringLiteral("SELECT * FROM pay_order WHERE contact_id = ? AND pay_type = ? AND dynamic_id = ?"),
        {c.store(), payType, code});
    if (!earlier.isEmpty()) {
        if (earlier.value(QStringLiteral("amount_cents")).toLongLong() != cents)
            return Answer::fail(QStringLiteral("付款码已使用，请让顾客刷新付款码"));
        return Answer::ok(orderData(earlier));
    }
    const int outcome = outcomeDigit(code);
    if (outcome == 3)
        return Answer::fail(QStringLiteral("顾客账户余额不足，支付失败"));
    const QString orderId = newOrderId();
    c.db.exec(QStringLiteral("INSERT INTO pay_order(order_id, contact_id, user_id, device_id, pay_type,"
                             " pay_way, amount_cents, dynamic_id, outcome, created_ms)"
                             " VALUES (?, ?, ?, ?, ?, 2, ?, ?, ?, ?)"),
              {orderId, c.store(), c.text("UserId"), c.text("DeviceId"), payType, cents, code,
               outcome, QDateTime::currentMSecsSinceEpoch()});
    if (outcome == 1)
        markPaid(c, orderId);
    return Answer::ok(orderData(reread(c, orderId)));
}

Answer queryOrder(Context &c, int payType)
{
    const Row order = namedOrder(c, payType);
    const QString orderId = order.value(QStringLiteral("order_id")).toString();
    if (order.isEmpty())
        return Answer::fail(QStringLiteral("订单不存在"));
    // A closed or refunded order, and a paid one, answer as they stand.
    if (order.value(QStringLiteral("refund_state")).toString() != QLatin1String("0")
        || order.value(QStringLiteral("pay_status")).toString() == QLatin1String("1"))
        return Answer::ok(orderData(order));
    const int outcome = order.value(QStringLiteral("outcome")).toInt();
    if (outcome == 4
        && QDateTime::currentMSecsSinceEpoch() - order.value(QStringLiteral("created_ms")).toLongLong()
               < ProviderSilentMs)
        return providerSilent(orderId);
    const int queries = order.value(QStringLiteral("query_count")).toInt() + 1;
    c.db.exec(QStringLiteral("UPDATE pay_order SET query_count = ? WHERE order_id = ? AND contact_id = ?"),
              {queries, orderId, c.store()});
    const bool qr = order.value(QStringLiteral("pay_way")).toInt() == 1;
    switch (outcome) {
    case 1:
        markPaid(c, orderId);
        break;
    case 3:
        if (qr)
            c.db.exec(QStringLiteral("UPDATE pay_order SET pay_status = '2' WHERE order_id = ? AND contact_id = ?"),
                      {orderId, c.store()});
        break;
    case 4:
        markPaid(c, orderId);
        break;
    default:
        if (queries >= 3)
            markPaid(c, orderId);
        break;
    }
    return Answer::ok(orderData(reread(c, orderId)));
}

Answer cancelOrder(Context &c, int payType)
{
    const Row order = namedOrder(c, payType);
    const QString orderId = order.value(QStringLiteral("order_id")).toString();
    if (order.isEmpty() && c.text("orderid").isEmpty() && !c.text("dynamic_id").isEmpty()) {
        // A code that never reached the gateway is closed: should it still arrive, it takes
        // nothing.
        const qint64 cents = amountCents(c);
        const QString closed = newOrderId();
        c.db.exec(QStringLiteral("INSERT INTO pay_order(order_id, contact_id, user_id, device_id, pay_type,"
                                 " pay_way, amount_cents, dynamic_id, outcome, created_ms, refund_state, closed_at)"
                                 " VALUES (?, ?, ?, ?, ?, 2, ?, ?, 0, ?, '1', ?)"),
                  {closed, c.store(), c.text("UserId"), c.text("DeviceId"), payType, cents,
                   c.text("dynamic_id"), QDateTime::currentMSecsSinceEpoch(), nowText()});
        return Answer::ok(orderData(reread(c, closed)));
    }
    if (order.isEmpty())
        return Answer::fail(QStringLiteral("订单不存在"));
    if (order.value(QStringLiteral("refund_state")).toString() == QLatin1String("0")) {
        const bool paid = order.value(QStringLiteral("pay_status")).toString() == QLatin1String("1");
        c.db.exec(QStringLiteral("UPDATE pay_order SET refund_state = ?, closed_at = ? WHERE order_id = ?"
                                 " AND contact_id = ?"),
                  {paid ? QStringLiteral("2") : QStringLiteral("1"), nowText(), orderId, c.store()});
    }
    return Answer::ok(orderData(reread(c, orderId)));
}

Answer onlinePay(Context &c)
{
    const TranName tran = parseTranName(c.text("TranName"));
    if (tran.tran == Tran::Unknown)
        return Answer::fail(QStringLiteral("不支持的支付交易"));
    if (storeRow(c.db, c.store()).isEmpty())
        return Answer::fail(QStringLiteral("门店不存在"));
    switch (tran.tran) {
    case Tran::QrCode:
        return createQrOrder(c, tran.payType);
    case Tran::BarCode:
        return payByCode(c, tran.payType);
    case Tran::Query:
        return queryOrder(c, tran.payType);
    case Tran::Cancel:
        return cancelOrder(c, tran.payType);
    case Tran::Unknown:
        break;
    }
    return Answer::fail(QStringLiteral("不支持的支付交易"));
}

} // namespace

void addOnlinePayRoutes(std::vector<Route> &table)
{
    table.push_back(answer(StandIn::OnlinePay, onlinePay, true, SuccessForm::Text));
}

} // namespace bo
