#include "BooksAuditBooks.h"

#include "BoBooking.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace BooksAudit::detail {

namespace {

// A value of a document as written: a number's digits, a text, else its JSON.
QString shown(const QJsonValue &value)
{
    if (value.isString())
        return numberText(value);
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The same value written twice: numbers the same number, however their digits were written.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    const bool numberA = a.isString() && a.toString().startsWith(NumberMark);
    const bool numberB = b.isString() && b.toString().startsWith(NumberMark);
    if (numberA && numberB)
        return std::fabs(numberText(a).toDouble() - numberText(b).toDouble()) <= 1e-9;
    return a == b;
}

// The same text (a date with a blank or a "T"), or the same number, where the document carries
// it and the row holds it; of a date, the day, which is what says where a document belongs (the
// reports' day, its number).
void same(QStringList &faults, const QString &head, const QJsonObject &document, const char *key, const QVariant &column,
          const char *columnName, int length = -1)
{
    if (!document.contains(QLatin1String(key)) || column.isNull())
        return;
    QString inDocument = numberText(document.value(QLatin1String(key))).left(length);
    QString inRow = column.toString().trimmed().left(length);
    if (isMoneyColumn(columnName)) {
        // The document's yuan as the till wrote them, to the cent, against the cents booked.
        if (centsOfText(inDocument) == centsOfColumn(column))
            return;
        inRow = money(centsOfColumn(column));
    } else if (column.type() == QVariant::Double || column.type() == QVariant::Int || column.type() == QVariant::LongLong) {
        if (centsOfText(inDocument) == centsOfText(inRow))
            return;
    } else if (inDocument.replace(QLatin1Char('T'), QLatin1Char(' ')) == inRow.replace(QLatin1Char('T'), QLatin1Char(' '))) {
        return;
    }
    faults << QStringLiteral("%1: %2 \"%3\" in its document, \"%4\" in its row (%5)")
                  .arg(head, QLatin1String(key), numberText(document.value(QLatin1String(key))),
                       isMoneyColumn(columnName) ? inRow : column.toString(), QLatin1String(columnName));
}

// A document's columns, each named beside the key its document keeps it under (a date to its
// day).
void sameColumns(QStringList &faults, const QString &head, const QJsonObject &document, const bo::Record &row,
                 std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    for (const auto &pair : pairs)
        same(faults, head, document, pair.first, row.value(pair.second), pair.second,
             qstrcmp(pair.second, "create_date") == 0 ? 10 : -1);
}

// A bill's row and its document, its line rows and its document's lines.
QStringList billsKeptTwice(const Books &books)
{
    QStringList faults;
    for (const Bill &b : books.bills) {
        const QString head = named(QStringLiteral("sale ") + b.saleNo, b.where());
        sameColumns(faults, head, b.document, b.row,
                    {{"SaleId", "sale_id"}, {"SaleNo", "sale_no"}, {"ContactId", "contact_id"},
                     {"CreateDate", "create_date"}, {"UserId", "user_id"}, {"DeviceId", "device_id"},
                     {"SaleAmt", "sale_amt_cents"}, {"SOBId", "sob_id"}});
        for (const Line &l : b.lines) {
            if (!l.inDocument || l.lineId.isEmpty())
                continue;
            const QString line = named(QStringLiteral("sale %1 line %2").arg(b.saleNo).arg(l.no), b.where());
            if (l.rowProduct) {
                same(faults, line, l.docLine, "ProductId", l.productId, "product_id");
                same(faults, line, l.docLine, "UnitId", l.unitId, "unit_id");
                same(faults, line, l.docLine, "BarCode", l.barCode, "bar_code");
            }
            // Its row keeps the line whole again; what is left to return is kept in the row's
            // count alone, and what it took is read above.
            for (auto it = l.docLine.begin(); it != l.docLine.end(); ++it) {
                if (it.key() == QLatin1String("NoReturnCount") || it.key() == QLatin1String("AfterAmt")
                    || !l.rowLine.contains(it.key()))
                    continue;
                const QJsonValue kept = l.rowLine.value(it.key());
                if (!sameValue(it.value(), kept))
                    faults << QStringLiteral("%1: %2 %3 in its document, %4 in its row (line_json)")
                                  .arg(line, it.key(), shown(it.value()), shown(kept));
            }
        }
    }
    return faults;
}

// A return's row and its document, its line rows and its lines, and the goods its bill's
// lines sold.
QStringList returnsKeptTwice(const Books &books)
{
    QStringList faults;
    for (const Return &r : books.returns) {
        const QString head = named(QStringLiteral("return ") + r.returnNo, r.where());
        sameColumns(faults, head, r.document, r.row,
                    {{"ReturnId", "return_id"}, {"ReturnNo", "return_no"}, {"SaleId", "sale_id"},
                     {"CreateDate", "create_date"}, {"ContactId", "contact_id"}, {"UserId", "user_id"},
                     {"DeviceId", "device_id"}, {"SOBId", "sob_id"}});
    }
    QHash<int, int> linesOf;   // each return's lines so far
    for (const ReturnLine &rl : books.returnLines) {
        const Return &r = books.returns.at(rl.at);
        const QString head = named(QStringLiteral("return %1 line %2").arg(r.returnNo).arg(++linesOf[rl.at]), r.where());
        if (rl.line.contains(QLatin1String("ReturnCount")) && std::fabs(numberOf(rl.line, "ReturnCount") - rl.count) > CountEpsilon)
            faults << QStringLiteral("%1: ReturnCount %2 in its line, %3 in its row (return_count)")
                          .arg(head)
                          .arg(numberOf(rl.line, "ReturnCount"))
                          .arg(rl.count);
        // Its goods as its row says them, else as its line does.
        QString productId = rl.productId, unitId = rl.unitId;
        if (rl.rowProduct) {
            same(faults, head, rl.line, "ProductId", rl.productId, "product_id");
            same(faults, head, rl.line, "UnitId", rl.unitId, "unit_id");
        } else if (rl.line.contains(QLatin1String("ProductId"))) {
            productId = numberText(rl.line.value(QLatin1String("ProductId")));
            unitId = numberText(rl.line.value(QLatin1String("UnitId")));
        } else {
            continue;
        }
        const auto sold = books.lineAt.constFind(rl.saleLineId);
        if (rl.saleLineId.isEmpty() || sold == books.lineAt.constEnd())
            continue;
        const Bill &b = books.bills.at(sold->first);
        const Line &l = b.lines.at(sold->second);
        if (l.rowProduct && (productId != l.productId || unitId != l.unitId))
            faults << QStringLiteral("%1: takes back goods %2 in unit %3, where bill %4 line %5 sold goods %6 in unit %7")
                          .arg(head, productId, unitId, b.saleNo)
                          .arg(l.no)
                          .arg(l.productId, l.unitId);
    }
    return faults;
}

QStringList topUpsKeptTwice(const Books &books)
{
    QStringList faults;
    for (const TopUp &t : books.topUps) {
        const QString head = named(QStringLiteral("top-up ") + t.receiveNo, t.where());
        sameColumns(faults, head, t.document, t.row,
                    {{"ReceiveNo", "receive_no"}, {"ContactId", "contact_id"}, {"CreateDate", "create_date"},
                     {"TopUpType", "top_up_type"}, {"ReceiveId", "receive_id"}, {"CreateUserId", "create_user_id"},
                     {"DeviceId", "device_id"}, {"Arrears", "arrears_cents"}, {"RemainPreAmt", "remain_pre_amt_cents"},
                     {"arrearsRemainPreAmt", "arrears_remain_pre_amt_cents"}, {"SOBId", "sob_id"}});
    }
    return faults;
}

QStringList handoversKeptTwice(const Books &books)
{
    QStringList faults;
    // A handover is kept in its own row and in its period's: when it ended, what the counter
    // posted; its figures say the period's start and end, and the top-ups by how they were
    // paid twice.
    static const char *const TopUpKeys[4] = {"PreCashAmt", "PreBankAmt", "PreAlipayAmt", "PreWeChatAmt"};
    for (const Handover &h : books.handed) {
        const QString head = handoverNamed(books, h);
        if (!h.periodEnd.isEmpty() && h.periodEnd != h.handedAt)
            faults << QStringLiteral("%1: its period ended at %2").arg(head, h.periodEnd);
        if (h.handedCash >= 0 && h.periodCash >= 0 && h.handedCash != h.periodCash)
            faults << QStringLiteral("%1: posted TotalCashAmt %2, its period's row keeps %3")
                          .arg(head, money(h.handedCash), money(h.periodCash));
        if (h.handedRecharge >= 0 && h.periodRecharge >= 0 && h.handedRecharge != h.periodRecharge)
            faults << QStringLiteral("%1: posted RechargeAmt %2, its period's row keeps %3")
                          .arg(head, money(h.handedRecharge), money(h.periodRecharge));
        same(faults, head, h.figures, "StartDate", h.startDate, "start_date of its period");
        same(faults, head, h.figures, "EndDate", h.handedAt, "handed_at");
        for (const QJsonValue &value : h.figures.value(QLatin1String("PreDetail")).toArray()) {
            const QJsonObject detail = value.toObject();
            const int type = qRound(numberOf(detail, "AccountType"));
            if (type < 1 || type > 4 || !h.figures.contains(QLatin1String(TopUpKeys[type - 1])))
                continue;
            if (centsOf(detail, "AmtCurReceive") != centsOf(h.figures, TopUpKeys[type - 1]))
                faults << QStringLiteral("%1: top-ups of type %2 %3 in PreDetail, %4 in %5")
                              .arg(head)
                              .arg(type)
                              .arg(money(centsOf(detail, "AmtCurReceive")), money(centsOf(h.figures, TopUpKeys[type - 1])),
                                   QLatin1String(TopUpKeys[type - 1]));
        }
    }
    return faults;
}

} // namespace

// Every other figure the books keep twice: a document's row and its document, a bill's line
// rows and its document's lines, a return line's row and its line, a handover and its period's
// row. A return line takes back the goods, in the unit, its bill's line sold.
QStringList keptTwice(const Books &books)
{
    return billsKeptTwice(books) + returnsKeptTwice(books) + topUpsKeptTwice(books) + handoversKeptTwice(books);
}

// A document's pay type ("payType": 1 cash, 2 card, 3 stored value, 4 Alipay, 5 WeChat Pay; a
// return refunds by the first three) names each tender it used once; every tender that carries
// money is named (one named may carry none: a bill owed whole, cash all given back as change);
// and each tender named, and no other, is booked to an account ("CashAccountId", …).
QStringList tenderAccounts(const Books &books, const Openings &openings)
{
    struct Tender { char digit; const char *amount; const char *account; };
    static const Tender Tenders[5] = {{'1', "CashAmt", "CashAccountId"},
                                      {'2', "BankAmt", "BankAccountId"},
                                      {'3', "PreAmt", "PreAccountId"},
                                      {'4', "AlipayAmt", "AlipayAccountId"},
                                      {'5', "WeChatAmt", "WeChatAccountId"}};
    QStringList faults;
    const auto check = [&faults](const QString &head, const QJsonObject &document, int kinds) {
        if (!document.contains(QLatin1String("payType")))
            return;
        const QString payType = numberText(document.value(QLatin1String("payType")));
        QString seen;
        for (const QChar digit : payType) {
            if (digit < QLatin1Char('1') || digit > QLatin1Char(char('0' + kinds)))
                faults << QStringLiteral("%1: its pay type \"%2\" names %3, no tender it can use").arg(head, payType, QString(digit));
            else if (seen.contains(digit))
                faults << QStringLiteral("%1: its pay type \"%2\" names %3 twice").arg(head, payType, QString(digit));
            seen += digit;
        }
        for (int t = 0; t < kinds; ++t) {
            const Tender &tender = Tenders[t];
            const bool named = payType.contains(QLatin1Char(tender.digit));
            const qint64 amount = centsOf(document, tender.amount);
            if (amount != 0 && !named)
                faults << QStringLiteral("%1: %2 %3, but its pay type \"%4\" does not name the tender")
                              .arg(head, QLatin1String(tender.amount), money(amount), payType);
            const QString account = numberText(document.value(QLatin1String(tender.account)));
            if (named && account.isEmpty())
                faults << QStringLiteral("%1: its pay type \"%2\" names %3, but it is booked to no %4")
                              .arg(head, payType, QChar::fromLatin1(tender.digit), QLatin1String(tender.account));
            else if (!named && !account.isEmpty())
                faults << QStringLiteral("%1: booked to %2 %3, a tender its pay type \"%4\" does not name")
                              .arg(head, QLatin1String(tender.account), account, payType);
        }
    };
    for (const Bill &b : books.bills)
        if (!openings.bills.contains(b.saleId) && !openings.others.contains(b.saleId))
            check(named(QStringLiteral("sale ") + b.saleNo, b.where()), b.document, 5);
    for (const Return &r : books.returns)
        if (!openings.others.contains(r.returnId))
            check(named(QStringLiteral("return ") + r.returnNo, r.where()), r.document, 3);
    return faults;
}

QStringList documents(const Books &books)
{
    QStringList faults;
    // Each number and each counter key once in its store.
    const auto once = [&faults](const QString &kind, const QList<QStringList> &booked) {
        QHash<QString, QStringList> byNumber, byKey, entries;
        QStringList numbers, keys;
        for (const QStringList &d : booked) {   // store, number, key, entry
            const QString number = d.at(0) + QLatin1Char('/') + d.at(1);
            if (!byNumber.contains(number))
                numbers << number;
            byNumber[number] << d.at(1);
            entries[number] << d.at(3);
            if (d.at(2).isEmpty())
                continue;
            const QString key = d.at(0) + QLatin1Char('/') + d.at(2);
            if (!byKey.contains(key))
                keys << key;
            byKey[key] << d.at(1);
        }
        for (const QString &number : numbers)
            if (byNumber.value(number).size() > 1)
                faults << QStringLiteral("%1 is booked %2 times (%3)")
                              .arg(named(kind + QLatin1Char(' ') + byNumber.value(number).first(),
                                         Where{number.section(QLatin1Char('/'), 0, 0)}))
                              .arg(byNumber.value(number).size())
                              .arg(entries.value(number).join(QStringLiteral("; ")));
        for (const QString &key : keys) {
            QStringList numbered = byKey.value(key);
            numbered.removeDuplicates();
            if (numbered.size() > 1)
                faults << QStringLiteral("%1 are booked from one counter document (key %2)")
                              .arg(named(kind + QStringLiteral("s ") + numbered.join(QStringLiteral(", ")),
                                         Where{key.section(QLatin1Char('/'), 0, 0)}),
                                   key.section(QLatin1Char('/'), 1));
        }
    };
    QList<QStringList> sales, refunds, receipts;
    // Each entry by its id, the till and cashier that posted it and when the office booked it.
    const auto entry = [](const QString &id, const QString &deviceId, const QString &userId, const QString &bookedAt) {
        return QStringLiteral("id %1, till %2, cashier %3%4")
            .arg(id, deviceId, userId, bookedAt.isEmpty() ? QString() : QStringLiteral(", booked at ") + bookedAt.left(19));
    };
    for (const Bill &b : books.bills)
        sales << QStringList{b.contactId, b.saleNo, b.key, entry(b.saleId, b.deviceId, b.userId, b.bookedAt)};
    for (const Return &r : books.returns)
        refunds << QStringList{r.contactId, r.returnNo, r.key, entry(r.returnId, r.deviceId, r.userId, r.bookedAt)};
    for (const TopUp &t : books.topUps)
        receipts << QStringList{t.contactId, t.receiveNo, t.key, entry(t.receiveId, t.deviceId, t.userId, t.bookedAt)};
    once(QStringLiteral("sale"), sales);
    once(QStringLiteral("return"), refunds);
    once(QStringLiteral("top-up"), receipts);

    // The figures booked twice.
    const auto agree = [&faults](const QString &document, const QString &figure, qint64 inDocument, qint64 inRow,
                                 const QString &row) {
        if (inRow >= 0 && inDocument != inRow)
            faults << QStringLiteral("%1: %2 %3 in its document, %4 in its %5")
                          .arg(document, figure, money(inDocument), money(inRow), row);
    };
    for (const Bill &b : books.bills) {
        const QString head = named(QStringLiteral("sale ") + b.saleNo, b.where());
        agree(head, QStringLiteral("FAReceAmt"), b.due, b.rowDue, QStringLiteral("row (fa_rece_amt_cents)"));
        if (b.rowTenders.size() == 5) {
            const qint64 inDocument[5] = {b.cash, b.bank, b.stored, b.alipay, b.weChat};
            static const char *const Keys[5] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"};
            for (int t = 0; t < 5; ++t)
                agree(head, QLatin1String(Keys[t]), inDocument[t], b.rowTenders.at(t), QStringLiteral("row's tenders"));
        }
        for (const Line &l : b.lines)
            if (l.took)
                agree(named(QStringLiteral("sale %1 line %2").arg(b.saleNo).arg(l.no), b.where()), QStringLiteral("AfterAmt"), l.take, l.rowTake,
                      QStringLiteral("line row"));
    }
    for (const Return &r : books.returns)
        agree(named(QStringLiteral("return ") + r.returnNo, r.where()), QStringLiteral("FAReceAmt"), r.due, r.rowAmount,
              QStringLiteral("row (return_amt_cents)"));
    for (const TopUp &t : books.topUps) {
        const QString head = named(QStringLiteral("top-up ") + t.receiveNo, t.where());
        if (t.document.contains(QLatin1String("AmtCurReceive")))
            agree(head, QStringLiteral("AmtCurReceive"), centsOf(t.document, "AmtCurReceive"), t.amount,
                  QStringLiteral("row (amt_cur_receive_cents)"));
        if (t.document.contains(QLatin1String("FavAmt")))
            agree(head, QStringLiteral("FavAmt"), centsOf(t.document, "FavAmt"), t.gift, QStringLiteral("row (fav_amt_cents)"));
    }
    return faults + keptTwice(books);
}

// What the office could have written of a document: a key it refused is no key it booked; a
// till retired settles nothing after; a document is not settled later than it was booked, by
// more than a till's clock may be ahead of the office's; its number is of its store's own
// running numbers, never past where the store's counter of its kind and day stands.
QStringList couldHaveWritten(const Books &books)
{
    QStringList faults;
    struct Doc { QString kind, no, key, createDate, bookedAt; Where where; };
    QList<Doc> docs;
    for (const Bill &b : books.bills)
        docs << Doc{QStringLiteral("sale"), b.saleNo, b.key, b.createDate, b.bookedAt, b.where()};
    for (const Return &r : books.returns)
        docs << Doc{QStringLiteral("return"), r.returnNo, r.key, r.createDate, r.bookedAt, r.where()};
    for (const TopUp &t : books.topUps)
        docs << Doc{QStringLiteral("receive"), t.receiveNo, t.key, t.createDate, t.bookedAt, t.where()};
    const auto shown = [](const QString &kind) { return kind == QLatin1String("receive") ? QStringLiteral("top-up") : kind; };
    QHash<QString, QString> refusedUnder;   // store/kind/key: the cause
    for (const Books::Refused &r : books.refused)
        refusedUnder.insert(r.contactId + QLatin1Char('/') + r.kind + QLatin1Char('/') + r.key, r.cause);
    for (const Doc &d : docs) {
        const QString head = named(shown(d.kind) + QLatin1Char(' ') + d.no, d.where);
        if (!d.key.isEmpty()) {
            const auto refused = refusedUnder.constFind(d.where.store + QLatin1Char('/') + d.kind + QLatin1Char('/') + d.key);
            if (refused != refusedUnder.constEnd())
                faults << QStringLiteral("%1: booked under key %2, under which the office also refused a document (%3)")
                              .arg(head, d.key, *refused);
        }
        const QString retired = books.retiredAt.value(d.where.till);
        if (!retired.isEmpty() && d.createDate > retired.left(19))
            faults << QStringLiteral("%1: settled after its till was retired at %2").arg(head, retired.left(19));
        const QDateTime settled = QDateTime::fromString(d.createDate.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDateTime booked = QDateTime::fromString(d.bookedAt.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (settled.isValid() && booked.isValid() && settled > booked.addSecs(bo::SettleSkewSeconds))
            faults << QStringLiteral("%1: settled at %2, after it was booked at %3").arg(head, d.createDate, d.bookedAt.left(19));
        bo::PrintedNumber number;
        if (!bo::parsePrintedNumber(d.no, &number))
            continue;
        if (number.kind != d.kind) {
            faults << QStringLiteral("%1: its number is of another kind of document").arg(head);
            continue;
        }
        const auto counter = books.lastNumbers.constFind(d.where.store + QLatin1Char('/') + d.kind + QLatin1Char('/') + number.day);
        if (books.countersKept && (counter == books.lastNumbers.constEnd() || number.number > *counter))
            faults << QStringLiteral("%1: number %2 of day %3 is past its store's own running numbers (at %4 that day)")
                          .arg(head)
                          .arg(number.number)
                          .arg(number.day)
                          .arg(counter == books.lastNumbers.constEnd() ? 0 : *counter);
    }
    return faults;
}

// Every document is booked in one login period of its own store, at or after its start; a
// bill is stored once, under the counter's key the office recorded for it, and stands (the
// counter never writes a bill back).
QStringList documentPeriods(const Books &books, const Openings &openings)
{
    QStringList faults;
    // The period is the till's own: its cashier and device posted the document. It was open
    // when the office booked the document (by the office's own clock, which also opened the
    // period; a kept document may have been settled in an earlier one). Its number carries
    // the day it was settled, its date.
    struct Posted { QString what, shiftId, contactId, date, userId, deviceId, bookedAt, number, sobId; };
    static const QRegularExpression numbered(QStringLiteral("^[A-Z]+(\\d{8})\\d+$"));
    const auto within = [&](const Posted &d) {
        const Where where{d.contactId, d.deviceId, d.userId};
        const QString what = named(d.what, where);
        const QString head = named(QStringLiteral("%1 at %2").arg(d.what, d.date), where);
        const auto p = books.periods.constFind(d.shiftId);
        if (d.shiftId.isEmpty() || p == books.periods.constEnd()) {
            faults << head + QStringLiteral(" is in no login period");
        } else if (p->contactId != d.contactId) {
            faults << head + QStringLiteral(" is in a login period of another store");
        } else {
            if (p->userId != d.userId || p->deviceId != d.deviceId)
                faults << QStringLiteral("%1 is in the login period of cashier %2, till %3").arg(what, p->userId, p->deviceId);
            if (!d.bookedAt.isEmpty() && d.bookedAt < p->start)
                faults << head + QStringLiteral(" was booked at %1, before its login period began (%2)").arg(d.bookedAt, p->start);
        }
        const QRegularExpressionMatch day = numbered.match(d.number);
        if (day.hasMatch() && day.captured(1) != QString(d.date).remove(QLatin1Char('-')).left(8))
            faults << head + QStringLiteral(": its number is of the day %1").arg(day.captured(1));
        // Its account set is one of its own store's, as its period is, and so are the till and
        // the cashier that posted it (and whose period it is).
        const auto set = books.accountSets.constFind(d.sobId);
        if (!d.sobId.isEmpty() && set != books.accountSets.constEnd() && *set != d.contactId)
            faults << QStringLiteral("%1: booked to account set %2 of another store").arg(what, d.sobId);
        else if (!d.sobId.isEmpty() && set == books.accountSets.constEnd())
            faults << QStringLiteral("%1: booked to account set %2, none of the books'").arg(what, d.sobId);
        const auto till = books.deviceStores.constFind(d.deviceId);
        if (till != books.deviceStores.constEnd() && *till != d.contactId)
            faults << QStringLiteral("%1: posted at till %2 of another store").arg(what, d.deviceId);
        const auto cashier = books.userStores.constFind(d.userId);
        if (cashier != books.userStores.constEnd() && *cashier != d.contactId)
            faults << QStringLiteral("%1: posted by cashier %2 of another store").arg(what, d.userId);
    };
    for (const Bill &b : books.bills) {
        if (openings.bills.contains(b.saleId) || openings.others.contains(b.saleId))
            continue;
        const QString what = QStringLiteral("sale ") + b.saleNo;
        within({what, b.shiftId, b.contactId, b.createDate, b.userId, b.deviceId, b.bookedAt, b.saleNo,
                b.row.value("sob_id").toString()});
        if (!b.key.isEmpty()) {
            const QString stored = books.keyedSale.value(b.contactId + QLatin1Char('/') + b.key);
            if (stored != b.saleId)
                faults << (stored.isEmpty()
                               ? QStringLiteral("%1: the office keeps no bill under its key %2").arg(named(what, b.where()), b.key)
                               : QStringLiteral("%1: the office keeps sale %2 under its key %3")
                                     .arg(named(what, b.where()),
                                          books.billAt.contains(stored) ? books.bills.at(books.billAt.value(stored)).saleNo
                                                                        : stored,
                                          b.key));
        }
    }
    for (const Return &r : books.returns)
        if (!openings.others.contains(r.returnId))
            within({QStringLiteral("return ") + r.returnNo, r.shiftId, r.contactId, r.createDate, r.userId, r.deviceId,
                    r.bookedAt, r.returnNo, r.row.value("sob_id").toString()});
    for (const TopUp &t : books.topUps)
        if (!openings.others.contains(t.receiveId))
            within({QStringLiteral("top-up ") + t.receiveNo, t.shiftId, t.contactId, t.createDate, t.userId, t.deviceId,
                    t.bookedAt, t.receiveNo, t.row.value("sob_id").toString()});
    return faults;
}

} // namespace BooksAudit::detail
