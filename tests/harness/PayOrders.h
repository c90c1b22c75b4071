#pragma once

#include "FilePeek.h"

#include <QString>
#include <QVariantList>

// Counts the payment gateway's orders in a back-office file. Each condition is a fixed
// column and a bound value; `after` leaves out the orders that were there before.
class PayOrders
{
public:
    explicit PayOrders(const QString &databasePath, int after = 0) : m_path(databasePath), m_values{after} {}

    PayOrders &status(const QString &payStatus) { return is("pay_status", payStatus); }
    PayOrders &refund(const QString &refundState) { return is("refund_state", refundState); }
    PayOrders &type(int payType) { return is("pay_type", payType); }
    PayOrders &way(int payWay) { return is("pay_way", payWay); }
    PayOrders &cents(qint64 amountCents) { return is("amount_cents", amountCents); }
    PayOrders &code(const QString &paymentCode) { return is("dynamic_id", paymentCode); }
    // Paid and neither closed nor refunded.
    PayOrders &paidAndKept() { return status(QStringLiteral("1")).refund(QStringLiteral("0")); }
    // Paid or still open: neither closed nor refunded.
    PayOrders &held() { return refund(QStringLiteral("0")); }

    // -1 when the file cannot be read.
    int count() const
    {
        FilePeek peek(m_path);
        const QVariant n = peek.value(m_sql, m_values);
        return n.isValid() ? n.toInt() : -1;
    }

private:
    PayOrders &is(const char *column, const QVariant &value)
    {
        m_sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(column));
        m_values << value;
        return *this;
    }

    QString m_path;
    QString m_sql = QStringLiteral("SELECT COUNT(*) FROM pay_order WHERE rowid > ?");
    QVariantList m_values;
};
