#pragma once

// Bills written into the embedded back office's books by hand, as a bill booked earlier (by
// another counter, or before a change of the selling window) stands there: lines with what
// each took, the tenders, the member, and figures that may disagree as an old bill's do.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>
#include <QVariant>

#include "MoneyRules/CheckoutMath.h"
#include "StringUtil.h"
#include "Wire.h"

namespace OfficeBills {

using CheckoutMath::money;

// One line of a bill as the selling window books it: what it sold and what it took.
struct SoldLine {
    const char *barCode;
    double count;
    double price;      // after the line's own discount
    double afterAmt;   // what the line took of what the bill took
    int favType;
    double subtotal = -1;   // the line's own subtotal on the bill; below 0, count x price
    double shown() const { return subtotal < 0 ? money(price * count) : subtotal; }
};

struct SoldBill {
    QList<SoldLine> lines;
    double favAmt = 0, rate = 100, fullRedu = 0;
    double cash = 0, bank = 0;   // the tenders; cash takes what the card did not
    double booked = -1;          // what the bill took where its lines say otherwise (an old bill)
    double owed = 0;             // what the member was let owe on it (paid that much short)
    QString member;              // the member's code; none for a guest
    double points = 0;           // the points the bill gave the member
    double took() const
    {
        if (booked >= 0)
            return booked;
        double t = 0;
        for (const SoldLine &l : lines)
            t += l.afterAmt;
        return money(t);
    }
};

// Writes the bill into the office's books as a sale of the store, with the tender accounts
// the store's demo bill XSDEMO05 (cash and card) was paid to, and its member's account moved
// as booking it would have: the points it gave added, what was owed on it owed.
inline QString addBill(const QString &dbPath, const QString &account, const QString &number, const SoldBill &bill)
{
    const QString name = QUuid::createUuid().toString();
    QString saleId;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            return QString();
        const auto one = [&](const QString &sql, const QVariantList &values) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            q.exec();
            return q.next() ? q.value(0) : QVariant();
        };
        const QString contactId = one("SELECT contact_id FROM store WHERE merchant_login = ?", {account}).toString();
        const QString sobId = one("SELECT sob_id FROM account_set WHERE contact_id = ?", {contactId}).toString();
        const QString userId =
            one("SELECT user_id FROM app_user WHERE contact_id = ? AND kind = 2 ORDER BY login_name LIMIT 1", {contactId})
                .toString();
        const QString deviceId = one("SELECT device_id FROM device WHERE contact_id = ? LIMIT 1", {contactId}).toString();
        const QString clientId =
            bill.member.isEmpty()
                ? QString()
                : one("SELECT client_id FROM client WHERE contact_id = ? AND client_code = ?", {contactId, bill.member})
                      .toString();
        const QJsonObject paid = StringUtil::QStringToQJson(
            one("SELECT bill_json FROM sale_bill WHERE contact_id = ? AND sale_no = 'XSDEMO05'", {contactId}).toString());
        saleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QJsonArray lines;
        double saleAmt = 0, count = 0;
        QList<QJsonObject> stored;
        for (const SoldLine &l : bill.lines) {
            QSqlQuery q(db);
            q.prepare("SELECT u.unit_id, u.product_id, u.sale_price_cents / 100.0 AS sale_price, p.product_name FROM product_unit u JOIN product p"
                      " ON p.contact_id = u.contact_id AND p.product_id = u.product_id"
                      " WHERE u.contact_id = ? AND u.bar_code = ? LIMIT 1");
            q.addBindValue(contactId);
            q.addBindValue(QString::fromLatin1(l.barCode));
            q.exec();
            if (!q.next())
                return QString();
            const double salePrice = q.value(2).toDouble();
            const double amount = l.shown();
            QJsonObject line{{"ProductId", q.value(1).toString()}, {"UnitId", q.value(0).toString()},
                             {"ProductName", q.value(3).toString()}, {"BarCode", QString::fromLatin1(l.barCode)},
                             {"SalePrice", salePrice}, {"SaleCount", l.count}, {"DiscountPrice", l.price},
                             {"DiscountRate", salePrice > 0 ? money(l.price / salePrice * 100) : 100.0},
                             {"SaleAmt", amount}, {"DiscountAmt", money((salePrice - l.price) * l.count)},
                             {"FavType", QString::number(l.favType)}, {"PointRule", 10}, {"NoReturnCount", l.count},
                             {"AfterAmt", l.afterAmt}};
            saleAmt += amount;
            count += l.count;
            lines.append(line);
            stored.append(line);
        }
        const double took = bill.took();
        const double cash = money(took - bill.bank - bill.owed);
        QJsonObject header{{"SaleId", saleId}, {"SaleNo", number}, {"ContactId", contactId}, {"SOBId", sobId},
                           {"UserId", userId}, {"DeviceId", deviceId}, {"ClientId", clientId},
                           {"SaleAmt", saleAmt}, {wire::SaleDocument.amountKey, took}, {"ReceAmt", money(took - bill.owed)},
                           {"ProductCount", count}, {"TotalPoints", bill.points},
                           {"DiscountAmt", money(saleAmt * bill.rate / 100)}, {"FullReduAmt", bill.fullRedu},
                           {"FractionAmt", 0}, {"GivechangeAmt", -bill.owed}, {"ProductList", lines},
                           {"CashAmt", cash}, {"BankAmt", bill.bank}, {"PreAmt", 0},
                           {"AlipayAmt", 0}, {"WeChatAmt", 0}, {"PreAccountId", QString()},
                           {"AlipayAccountId", QString()}, {"WeChatAccountId", QString()},
                           {"CashAccountId", cash > 0 ? paid.value("CashAccountId").toString() : QString()},
                           {"BankAccountId", bill.bank > 0 ? paid.value("BankAccountId").toString() : QString()},
                           {"payType", bill.bank > 0 ? "12" : "1"}};
        if (bill.favAmt > 0)
            header.insert("FavAmt", QString::number(bill.favAmt, 'f', 2));
        else
            header.insert("DiscountRate", bill.rate);
        QSqlQuery insert(db);
        insert.prepare("INSERT INTO sale_bill(sale_id, contact_id, sob_id, sale_no, user_id, device_id, client_id,"
                       " shift_id, create_date, bill_state, sale_amt_cents, fa_rece_amt_cents, cash_cents, bank_cents,"
                       " bill_json) VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, '', ?, ?, ?, ?, ?)");
        for (const QVariant &v : QVariantList{saleId, contactId, sobId, number, userId, deviceId, clientId,
                                              QDateTime::currentDateTime().addDays(-1).toString(Qt::ISODate),
                                              CheckoutMath::moneyCents(saleAmt), CheckoutMath::moneyCents(took),
                                              CheckoutMath::moneyCents(cash), CheckoutMath::moneyCents(bill.bank),
                                              QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact))})
            insert.addBindValue(v);
        if (!insert.exec())
            return QString();
        for (int i = 0; i < stored.size(); ++i) {
            QSqlQuery line(db);
            line.prepare("INSERT INTO sale_line(line_id, sale_id, line_no, product_id, unit_id, bar_code, sale_count,"
                         " no_return_count, line_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (const QVariant &v :
                 QVariantList{QUuid::createUuid().toString(QUuid::WithoutBraces), saleId, i + 1,
                              stored.at(i).value("ProductId").toString(), stored.at(i).value("UnitId").toString(),
                              stored.at(i).value("BarCode").toString(), stored.at(i).value("SaleCount").toDouble(),
                              stored.at(i).value("SaleCount").toDouble(),
                              QString::fromUtf8(QJsonDocument(stored.at(i)).toJson(QJsonDocument::Compact))})
                line.addBindValue(v);
            if (!line.exec())
                return QString();
        }
        if (!clientId.isEmpty()) {
            // The member's account as the back office leaves it after such a bill: the points
            // it gave, and what the member was let owe on it.
            QSqlQuery member(db);
            member.prepare("UPDATE client SET total_points = total_points + ?, rece_amt_cents = rece_amt_cents + ?"
                           " WHERE client_id = ? AND contact_id = ?");
            for (const QVariant &v : QVariantList{bill.points, CheckoutMath::moneyCents(bill.owed > 0 ? bill.owed : 0.0),
                                                  clientId, contactId})
                member.addBindValue(v);
            if (!member.exec() || member.numRowsAffected() != 1)
                return QString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return saleId;
}

} // namespace OfficeBills
