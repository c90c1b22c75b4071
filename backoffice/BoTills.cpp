#include "BoTills.h"

#include "BoReader.h"
#include "BoRoutes.h"
#include "BoServedMark.h"
#include "BoSessions.h"
#include "EmbeddedBackOffice.h"
#include "WireDocuments.h"
#include "WireEnvelope.h"
#include "WireLedger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>
#include <vector>

namespace bo::tills {

namespace {
QString t(const Row &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

bool keyed(const QString &key)
{
    return key.startsWith(QLatin1String("sha256:"));
}

void endTokens(Connection &db, const QString &deviceId)
{
    db.exec(QStringLiteral("UPDATE till_session SET ended_at = ? WHERE device_id = ? AND ended_at IS NULL"),
            {nowText(), deviceId});
}

// Where the logins of the operator's commands come from, in the books' record of each login's
// last request: never taken for a till's own request.
const QString OperatorAddress = QStringLiteral("backoffice-server");

qint64 centsAt(const QJsonObject &figures, const char *key)
{
    return bo::cents(jsonNumber(figures, key));
}

const Route *reportRoute(const char *method)
{
    static const std::vector<Route> table = [] {
        std::vector<Route> routes;
        addReportRoutes(routes);
        return routes;
    }();
    for (const Route &route : table)
        if (qstrcmp(route.method, method) == 0)
            return &route;
    return nullptr;
}

// A login of the operator's command at a till: the office answers it as it answers that till
// (its store, its device, its cashier), and it ends with the command.
class TillLogin
{
public:
    TillLogin(EmbeddedBackOffice &office, Connection &db, const QString &contactId, const QString &deviceId,
              const QString &userId)
        : m_office(office), m_db(db)
    {
        db.begin();
        try {
            m_token = openSession(db, contactId, deviceId, userId);
            touchSession(db, tokenDigest(m_token), OperatorAddress);
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    }
    ~TillLogin()
    {
        try {
            m_db.begin();
            endSession(m_db, tokenDigest(m_token));
            m_db.commit();
        } catch (const DbFault &fault) {
            m_db.rollback();
            qWarning() << "the command's login at the till did not end (it ends unused in a working day):" << fault.what;
        }
    }
    TillLogin(const TillLogin &) = delete;
    TillLogin &operator=(const TillLogin &) = delete;

    // Any request as the wire spells it (WireRequests.h, WireDocuments.h).
    template <typename Request>
    EmbeddedBackOffice::Served ask(const Request &request, const QJsonObject &params)
    {
        const wire::KnownRequest known = wire::requestOf(request);
        return m_office.serve(QLatin1String(known.service), QLatin1String(known.method),
                              QJsonDocument(params).toJson(QJsonDocument::Compact), QLatin1String(known.route), m_token,
                              OperatorAddress);
    }

private:
    EmbeddedBackOffice &m_office;
    Connection &m_db;
    QString m_token;
};

QJsonObject replyOf(const EmbeddedBackOffice::Served &served)
{
    return QJsonDocument::fromJson(served.body.toUtf8()).object();
}

bool succeeded(const QJsonObject &reply)
{
    return ServerReply::isTextOrBoolSuccess(reply);
}

QString whyNot(const EmbeddedBackOffice::Served &served)
{
    const QString message = replyOf(served).value(QLatin1String(wire::MessageKey)).toString();
    return served.status == 200 ? message : QStringLiteral("the office answered %1: %2").arg(served.status).arg(message);
}

QList<OpenPeriod> openPeriodsOf(Connection &db, const QString &contactId, const QString &deviceId)
{
    QList<OpenPeriod> periods;
    for (const Row &open : db.select(QStringLiteral("SELECT s.shift_id, s.user_id, s.start_date, u.login_name"
                                                    " FROM user_shift s LEFT JOIN app_user u ON u.user_id = s.user_id"
                                                    " WHERE s.device_id = ? AND s.contact_id = ? AND s.end_date IS NULL"
                                                    " ORDER BY s.start_date DESC"),
                                     {deviceId, contactId}))
        periods.append(OpenPeriod{t(open, "shift_id"), t(open, "user_id"), t(open, "login_name"), t(open, "start_date"),
                                  periodFigures(db, contactId, deviceId, t(open, "user_id"))});
    return periods;
}

// What a refused document was and how it was paid, from the document as the till sent it. The
// tenders in the words of the handover slip; a member's unpaid part is what she would have owed.
void readRefused(RefusedDocument &r, const QString &kind, const QString &documentText)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(documentText.toUtf8());
    r.reads = parsed.isObject();
    const QJsonObject d = parsed.object();
    r.printed = jsonText(d.value(QLatin1String(PrintedNumberKey)));
    QStringList paid;
    const auto tender = [&paid, &d](const char *word, const char *key) {
        const qint64 amount = centsAt(d, key);
        if (amount != 0)
            paid << QStringLiteral("%1 %2").arg(QString::fromUtf8(word), moneyText(amount));
    };
    if (kind == QLatin1String("receive")) {
        r.kind = QStringLiteral("top-up");
        r.amount = centsAt(d, "AmtCurReceive");
        static const char *const ways[] = {"现金", "银联卡", "支付宝", "微信支付"};
        const int way = d.value(QStringLiteral("TopUpType")).toInt();
        paid << QStringLiteral("%1 %2").arg(QString::fromUtf8(ways[way >= 1 && way <= 4 ? way - 1 : 0]), moneyText(r.amount));
        if (centsAt(d, "FavAmt") != 0)
            paid << QStringLiteral("储值赠送 %1").arg(moneyText(centsAt(d, "FavAmt")));
    } else {
        const bool sale = kind == QLatin1String("sale");
        r.kind = sale ? QStringLiteral("sale") : kind;
        const qint64 due = centsAt(d, "FAReceAmt");
        r.amount = sale ? due : -due;
        tender("现金", "CashAmt");
        tender("银联卡", "BankAmt");
        tender("储值卡", "PreAmt");
        if (sale) {
            tender("支付宝", "AlipayAmt");
            tender("微信支付", "WeChatAmt");
        }
        // A bill's part left owing; a return's part put onto her account against her debt.
        const qint64 owed = due - centsAt(d, "ReceAmt");
        if (owed != 0)
            paid << QStringLiteral("%1 %2").arg(sale ? QStringLiteral("欠款") : QStringLiteral("冲减欠款"), moneyText(owed));
    }
    r.paid = paid.join(QLatin1Char(' '));
}

} // namespace

QString moneyText(qint64 amount)
{
    return QStringLiteral("%1%2.%3")
        .arg(amount < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(amount) / 100)
        .arg(qAbs(amount) % 100, 2, 10, QLatin1Char('0'));
}

QList<RefusedDocument> refusedOf(Connection &db, const QString &contactId, const QString &day)
{
    // The cashier and the member only as the document's own store knows them.
    QString sql = QStringLiteral(
        "SELECT r.kind, r.client_key, r.cause, r.user_id, r.device_id, r.client_id, r.settle_time, r.document_json,"
        " r.booked_at, s.merchant_login, u.login_name, c.client_code, c.client_name"
        " FROM refused_document r JOIN store s ON s.contact_id = r.contact_id"
        " LEFT JOIN app_user u ON u.user_id = r.user_id AND u.contact_id = r.contact_id"
        " LEFT JOIN client c ON c.client_id = r.client_id AND c.contact_id = r.contact_id WHERE 1 = 1");
    QVariantList values;
    if (!contactId.isEmpty()) {
        sql += QStringLiteral(" AND r.contact_id = ?");
        values << contactId;
    }
    if (!day.isEmpty()) {
        sql += QStringLiteral(" AND (r.settle_time LIKE ? OR r.booked_at LIKE ?)");
        values << day + QLatin1Char('%') << day + QLatin1Char('%');
    }
    sql += QStringLiteral(" ORDER BY r.booked_at, COALESCE(r.book_seq, 0), r.kind, r.client_key");
    QList<RefusedDocument> refused;
    for (const Row &row : db.select(sql, values)) {
        RefusedDocument r;
        r.store = t(row, "merchant_login");
        r.key = t(row, "client_key");
        r.cause = t(row, "cause");
        r.settled = t(row, "settle_time");
        r.deviceId = t(row, "device_id");
        r.userId = t(row, "user_id");
        r.cashier = t(row, "login_name");
        const QString code = t(row, "client_code");
        r.member = code.isEmpty() ? t(row, "client_id").trimmed() : (code + QLatin1Char(' ') + t(row, "client_name")).trimmed();
        r.landed = t(row, "booked_at").left(19);
        readRefused(r, t(row, "kind"), t(row, "document_json"));
        refused.append(r);
    }
    return refused;
}

QString storeNamed(Connection &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT contact_id FROM store WHERE merchant_login = ? OR contact_id = ?"
                                    " ORDER BY CASE WHEN merchant_login = ? THEN 0 ELSE 1 END LIMIT 1"),
                     {name, name, name})
        .toString();
}

QList<Till> ofStore(Connection &db, const QString &contactId)
{
    QList<Till> tills;
    const QList<RefusedDocument> refused = refusedOf(db, contactId);
    const Rows devices = db.select(QStringLiteral("SELECT * FROM device WHERE contact_id = ?"
                                                  " ORDER BY COALESCE(first_login_at, ''), device_id"),
                                   {contactId});
    for (const Row &device : devices) {
        Till till;
        till.deviceId = t(device, "device_id");
        const QString key = t(device, "device_key");
        if (!t(device, "retired_at").isEmpty())
            till.state = QStringLiteral("retired ") + t(device, "retired_at");
        else if (key.isEmpty())
            till.state = QStringLiteral("no key");
        else if (keyed(key))
            till.state = QStringLiteral("keyed");
        else
            till.state = QStringLiteral("no key sent");
        till.firstLogin = t(device, "first_login_at");
        till.lastLogin = t(device, "last_login_at");
        // A retired till's login that delivers what it kept writes nothing of the store's (its
        // device row stays as it was): its session, the office's own record, says when it came.
        const Row sessions = db.selectOne(QStringLiteral("SELECT MIN(issued_at) AS first_at, MAX(issued_at) AS last_at"
                                                         " FROM till_session WHERE device_id = ? AND contact_id = ?"
                                                         " AND COALESCE(last_address, '') <> ?"),
                                          {till.deviceId, contactId, OperatorAddress});
        const QString firstSession = t(sessions, "first_at"), lastSession = t(sessions, "last_at");
        if (!firstSession.isEmpty() && (till.firstLogin.isEmpty() || firstSession < till.firstLogin))
            till.firstLogin = firstSession;
        if (lastSession > till.lastLogin)
            till.lastLogin = lastSession;
        // Marked at a login's first request and then once a minute: as near as the office keeps it.
        const Row used = db.selectOne(QStringLiteral("SELECT last_used_ms, last_address FROM till_session"
                                                     " WHERE device_id = ? AND contact_id = ? AND COALESCE(last_address, '') <> ?"
                                                     " ORDER BY last_used_ms DESC LIMIT 1"),
                                      {till.deviceId, contactId, OperatorAddress});
        if (!used.isEmpty()) {
            till.lastRequest = QDateTime::fromMSecsSinceEpoch(used.value(QStringLiteral("last_used_ms")).toLongLong())
                                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            till.lastAddress = t(used, "last_address");
        }
        till.openPeriods = openPeriodsOf(db, contactId, till.deviceId);
        for (const RefusedDocument &r : refused)
            if (r.deviceId == till.deviceId)
                till.refused.append(r);
        tills.append(till);
    }
    return tills;
}

QJsonObject periodFigures(Connection &db, const QString &contactId, const QString &deviceId, const QString &userId)
{
    // The office's own count, as it answers the till's handover screen; it reads and writes nothing else.
    const Route *route = reportRoute(wire::request::QueryTotalSaleDetail.method);
    if (!route)
        return QJsonObject();
    const QJsonObject params{{QStringLiteral("ContactId"), contactId}, {QStringLiteral("DeviceId"), deviceId},
                             {QStringLiteral("UserId"), userId}, {QStringLiteral("Type"), QStringLiteral("2")}};
    const Caller caller{contactId, deviceId, userId, QString()};
    Context context{db, params, QString(), &caller, OperatorAddress, true, QString()};
    const Answer answer = route->handler(context);
    return answer.success ? answer.data.toObject() : QJsonObject();
}

QString figuresText(const QJsonObject &f)
{
    if (f.isEmpty())
        return QStringLiteral("(its figures cannot be counted)");
    QString text = QStringLiteral("总现金 %1 销售额 %2 销售笔数 %3 现金 %4 银联卡 %5 储值卡 %6 支付宝 %7 微信支付 %8"
                                  " 收银合计 %9")
                       .arg(moneyText(centsAt(f, "CashAmt") + centsAt(f, "PreCashAmt")), moneyText(centsAt(f, "FAReceAmt")))
                       .arg(qRound64(jsonNumber(f, "SaleCount")))
                       .arg(moneyText(centsAt(f, "CashAmt")), moneyText(centsAt(f, "BankAmt")), moneyText(centsAt(f, "PreAmt")),
                            moneyText(centsAt(f, "AlipayAmt")), moneyText(centsAt(f, "WeChatAmt")), moneyText(centsAt(f, "TotalAmt")));
    text += QStringLiteral(" 退货金额 %1 退货笔数 %2 储值金额 %3 (现金 %4 银联卡 %5 支付宝 %6 微信 %7) 储值赠送 %8")
                .arg(moneyText(centsAt(f, "ReturnTotalAmt")))
                .arg(qRound64(jsonNumber(f, "ReturnCount")))
                .arg(moneyText(centsAt(f, "ClientTopUpAmt")), moneyText(centsAt(f, "PreCashAmt")), moneyText(centsAt(f, "PreBankAmt")),
                     moneyText(centsAt(f, "PreAlipayAmt")), moneyText(centsAt(f, "PreWeChatAmt")), moneyText(centsAt(f, "ClientGivingAmt")));
    QStringList unread;
    for (const QJsonValue &bill : f.value(QStringLiteral("UnreadBills")).toArray())
        unread << bill.toString();
    if (!unread.isEmpty())
        text += QStringLiteral(" 以下单据无法读取，未计入：") + unread.join(QStringLiteral("、"));
    return text;
}

QString retire(Connection &db, const QString &deviceId)
{
    const Row device = db.selectOne(QStringLiteral("SELECT * FROM device WHERE device_id = ?"), {deviceId});
    if (device.isEmpty())
        return QStringLiteral("no till is device %1").arg(deviceId);
    if (!t(device, "retired_at").isEmpty())
        return QStringLiteral("the till %1 was retired at %2").arg(deviceId, t(device, "retired_at"));
    db.exec(QStringLiteral("UPDATE device SET retired_at = ? WHERE device_id = ?"), {nowText(), deviceId});
    endTokens(db, deviceId);
    return QString();
}

QString give(Connection &db, const QString &old, const QString &till, bool keyedToo)
{
    const Row was = db.selectOne(QStringLiteral("SELECT * FROM device WHERE device_id = ?"), {old});
    const Row now = db.selectOne(QStringLiteral("SELECT * FROM device WHERE device_id = ?"), {till});
    if (was.isEmpty())
        return QStringLiteral("no till is device %1").arg(old);
    if (now.isEmpty())
        return QStringLiteral("no till is device %1").arg(till);
    if (old == till)
        return QStringLiteral("the device %1 is that till's already").arg(old);
    if (t(was, "contact_id") != t(now, "contact_id"))
        return QStringLiteral("the devices %1 and %2 are of different stores").arg(old, till);
    const QString oldKey = t(was, "device_key");
    if ((!oldKey.isEmpty() || !t(was, "retired_at").isEmpty()) && !keyedToo)
        return QStringLiteral("the device %1 is a till's already (only a device without a key is given; a till whose"
                              " machine was replaced is given with --keyed, and its old key is refused from then on)")
            .arg(old);
    if (!keyed(t(now, "device_key")) || !t(now, "retired_at").isEmpty())
        return QStringLiteral("the device %1 is no till that logged in with a key").arg(till);
    const QString key = t(now, "device_key");
    const QString retiredAt = nowText();
    // The key is unique within the store: off the till's device first, then onto the other.
    // The replaced machine's own key stays with the retired device, refused at every login, so
    // that machine, should it come back, is no till of the store's (its kept documents are
    // collected from its folder).
    db.exec(QStringLiteral("UPDATE device SET device_key = NULL WHERE device_id = ?"), {old});
    db.exec(QStringLiteral("UPDATE device SET device_key = ?, retired_at = ? WHERE device_id = ?"),
            {keyed(oldKey) ? oldKey : QStringLiteral("given:") + old, retiredAt, till});
    // The device is the till it always was: its first login stays the earliest of the two, its
    // last the latest (the times' text sorts as they do).
    const auto earliest = [](const QString &a, const QString &b) { return a.isEmpty() ? b : b.isEmpty() ? a : qMin(a, b); };
    db.exec(QStringLiteral("UPDATE device SET device_key = ?, retired_at = NULL, first_login_at = ?, last_login_at = ?"
                           " WHERE device_id = ?"),
            {key, earliest(t(was, "first_login_at"), t(now, "first_login_at")),
             qMax(t(was, "last_login_at"), t(now, "last_login_at")), old});
    // The till logs in again and is then the device it was given; the replaced machine's logins end.
    endTokens(db, till);
    endTokens(db, old);
    return QString();
}

Outcome handOver(EmbeddedBackOffice &office, Connection &db, const QString &deviceId)
{
    Outcome outcome;
    const Row device = db.selectOne(QStringLiteral("SELECT * FROM device WHERE device_id = ?"), {deviceId});
    if (device.isEmpty()) {
        outcome.refusal = QStringLiteral("no till is device %1").arg(deviceId);
        return outcome;
    }
    if (t(device, "retired_at").isEmpty()) {
        outcome.refusal = QStringLiteral("the till %1 is not retired: a working till hands over its own periods"
                                         " (retire it first if it does not work any more)")
                              .arg(deviceId);
        return outcome;
    }
    const QString contactId = t(device, "contact_id");
    const QList<OpenPeriod> periods = openPeriodsOf(db, contactId, deviceId);
    if (periods.isEmpty())
        outcome.lines << QStringLiteral("the till %1 has no open period").arg(deviceId);
    for (const OpenPeriod &period : periods) {
        TillLogin login(office, db, contactId, deviceId, period.userId);
        const EmbeddedBackOffice::Served counted = login.ask(
            wire::request::QueryTotalSaleDetail,
            {{QStringLiteral("DeviceId"), deviceId}, {QStringLiteral("UserId"), period.userId}, {QStringLiteral("Type"), "2"}});
        const QJsonObject figures = replyOf(counted).value(QLatin1String(wire::DataKey)).toObject();
        QString refused = succeeded(replyOf(counted)) ? QString() : whyNot(counted);
        if (refused.isEmpty()) {
            // What the till posts with its handover: the cash in the drawer (the sales' less the
            // returns', and the top-ups paid in cash) and the top-ups.
            const QJsonObject asked{{QStringLiteral("DeviceId"), deviceId},
                                    {QStringLiteral("UserId"), period.userId},
                                    {QStringLiteral("Type"), QStringLiteral("2")},
                                    {QStringLiteral("TotalCashAmt"),
                                     double(centsAt(figures, "CashAmt") + centsAt(figures, "PreCashAmt")) / 100.0},
                                    {QStringLiteral("RechargeAmt"), double(centsAt(figures, "ClientTopUpAmt")) / 100.0}};
            const EmbeddedBackOffice::Served handed = login.ask(wire::request::UserShift, asked);
            if (!succeeded(replyOf(handed)))
                refused = whyNot(handed);
        }
        if (!refused.isEmpty()) {
            outcome.whole = false;
            outcome.lines << QStringLiteral("period %1 of cashier %2 (since %3) not handed over: %4")
                                 .arg(period.shiftId, period.cashier, period.since, refused);
            continue;
        }
        outcome.lines << QStringLiteral("handed over period %1 of cashier %2 (since %3): %4")
                             .arg(period.shiftId, period.cashier, period.since, figuresText(figures));
    }
    return outcome;
}

namespace {

// The kinds of a till's ledger ("pending_bill"): where the till posts each, its keys and the
// number it is given (the wire's table), and where the office keeps the key it is booked once
// under and the number it gave.
struct LedgerKind : wire::DocumentKind
{
    const char *booked;   // the office's look-up of the key: the number it booked it under
};

const LedgerKind LedgerKinds[] = {
    {wire::SaleDocument,
     "SELECT b.sale_no AS number, b.shift_id AS period FROM sale_client_key k JOIN sale_bill b ON b.sale_id = k.sale_id"
     " WHERE k.contact_id = ? AND k.client_key = ?"},
    {wire::ReturnDocument,
     "SELECT r.return_no AS number, r.shift_id AS period FROM return_client_key k JOIN sale_return r ON r.return_id = k.return_id"
     " WHERE k.contact_id = ? AND k.client_key = ?"},
    {wire::TopUpDocument,
     "SELECT r.receive_no AS number, r.shift_id AS period FROM receive_client_key k JOIN client_receive r ON r.receive_id = k.receive_id"
     " WHERE k.contact_id = ? AND k.client_key = ?"},
    {wire::PayOrderDocument, nullptr},
};

const LedgerKind *ledgerKind(const QString &name)
{
    for (const LedgerKind &kind : LedgerKinds)
        if (name == QLatin1String(kind.name))
            return &kind;
    return nullptr;
}

struct Kept
{
    int number = 0;
    QString key, kind, state, message, settled;
    QJsonObject document, followUp;
    bool reads = true;
    QString printed;   // the number the office gave it, of a document it acknowledged
};

// The till's ledger as it lies, read without a byte written beside it.
QList<Kept> readLedger(const QString &path, QString *fault)
{
    QList<Kept> kept;
    // A ledger of an earlier release lacks the columns added since: its entries are sales
    // waiting to be sent (the wire's reader fills them in).
    wire::ledger::Reader ledger(path);
    QList<wire::ledger::Acknowledged> acknowledged;
    QList<wire::ledger::Pending> rows;
    if (!ledger.acknowledged(&acknowledged) || !ledger.pending(&rows)) {
        *fault = ledger.fault();
        return kept;
    }
    // What the office acknowledged, which books put back from a copy may lack: first, as it was
    // booked before what still waits. Each goes again under the number and id it was given.
    for (const wire::ledger::Acknowledged &row : acknowledged) {
        Kept k;
        k.number = row.seq;
        k.key = row.key;
        k.kind = row.kind;
        k.state = QStringLiteral("acknowledged");
        k.printed = row.number;
        const QJsonDocument document = QJsonDocument::fromJson(row.document.toUtf8());
        k.reads = document.isObject();
        k.document = document.object();
        k.document.insert(QLatin1String(PrintedNumberKey), k.printed);
        const QJsonObject reply = QJsonDocument::fromJson(row.reply.toUtf8()).object();
        for (const char *id : {"SaleId", "ReturnId", "ReceiveId"})
            if (reply.contains(QLatin1String(id)))
                k.document.insert(QLatin1String(PrintedIdKey), reply.value(QLatin1String(id)));
        k.followUp = QJsonDocument::fromJson(row.followUp.toUtf8()).object();
        k.settled = jsonText(k.document.value(QLatin1String(wire::SettleTimeKey)));
        kept.append(k);
    }
    for (const wire::ledger::Pending &row : rows) {
        Kept k;
        k.number = row.seq;
        k.key = row.key;
        k.kind = row.kind;
        k.state = row.state;
        k.message = row.message;
        k.settled = row.settled;
        k.followUp = QJsonDocument::fromJson(row.followUp.toUtf8()).object();
        const QJsonDocument document = QJsonDocument::fromJson(row.document.toUtf8());
        k.reads = document.isObject();
        k.document = document.object();
        kept.append(k);
    }
    return kept;
}

// A program of this machine running from the folder: that till still works.
QString runningFrom(const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || pid.toLongLong() <= 0)
            continue;
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (!program.isEmpty() && program.startsWith(root))
            return QStringLiteral("process %1 (%2)").arg(pid, program);
    }
    return QString();
}

// A login of a till that has not ended and was used within a working day: the till still works.
QString loggedIn(Connection &db, const QString &deviceId)
{
    const Row live = db.selectOne(QStringLiteral("SELECT last_used_ms, last_address FROM till_session WHERE device_id = ?"
                                                 " AND ended_at IS NULL AND last_used_ms > ? AND COALESCE(last_address, '') <> ?"
                                                 " ORDER BY last_used_ms DESC LIMIT 1"),
                                  {deviceId, QDateTime::currentMSecsSinceEpoch() - SessionIdleMs, OperatorAddress});
    if (live.isEmpty())
        return QString();
    return QStringLiteral("its last request at %1 from %2")
        .arg(QDateTime::fromMSecsSinceEpoch(live.value(QStringLiteral("last_used_ms")).toLongLong())
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             t(live, "last_address").isEmpty() ? QStringLiteral("an address not known yet") : t(live, "last_address"));
}

QString described(const Kept &k, const LedgerKind *kind)
{
    const double amount = kind ? jsonNumber(k.document, kind->amountKey) : 0;
    if (!k.printed.isEmpty())
        return QStringLiteral("acknowledged %1 %2 (key %3, %4, settled %5)")
            .arg(kind ? QLatin1String(kind->operatorNoun) : k.kind, k.printed, k.key, QString::number(amount, 'f', 2),
                 k.settled.isEmpty() ? QStringLiteral("-") : k.settled);
    return QStringLiteral("kept %1 no. %2 (key %3, %4, settled %5)")
        .arg(kind ? QLatin1String(kind->operatorNoun) : k.kind)
        .arg(k.number)
        .arg(k.key, QString::number(amount, 'f', 2), k.settled.isEmpty() ? QStringLiteral("-") : k.settled);
}

// Where a dead till's documents are booked, decided before any is: the device its key is in
// each store its documents name, and the device they name where books put back from a copy
// lack it.
struct TillInStores
{
    QHash<QString, QString> tillOfStore;   // the key's device in each store
    QHash<QString, QString> namedInStore;  // the device its documents name there, which the books lack
    QStringList devices;                   // the till's devices, none of which may be logged in
};

// Why the documents may not be booked; empty where every store they name knows this till and
// the till works no more (a working till still sends them itself, and may yet void its open
// bill). Books put back from a copy may not know a till set up after it: as its login would,
// the office gives its key a device, at the id its documents name (bo::reclaimDevice), taken
// back by takeBackDevices().
QString tillInStores(Connection &db, const QList<Kept> &kept, const QString &key, const BooksRestore &restore,
                     const QString &folder, TillInStores *till)
{
    for (const Kept &k : kept) {
        if (!k.reads
            || (k.state != QLatin1String(wire::ledger::WaitingState) && k.state != QLatin1String(wire::ledger::OpenState)
                && k.state != QLatin1String("acknowledged")))
            continue;
        const QString contactId = k.document.value(QStringLiteral("ContactId")).toString();
        if (!key.isEmpty() && !till->tillOfStore.contains(contactId)) {
            const QString device = db.scalar(QStringLiteral("SELECT device_id FROM device WHERE contact_id = ?"
                                                            " AND device_key = ?"),
                                             {contactId, keyDigest(key)})
                                       .toString();
            const QString named = jsonText(k.document.value(QStringLiteral("DeviceId")));
            const bool namedKnown =
                named.isEmpty() || db.scalar(QStringLiteral("SELECT 1 FROM device WHERE device_id = ?"), {named}).isValid();
            if (device.isEmpty() && (restore.id.isEmpty() || namedKnown))
                return QStringLiteral("the till of %1 (its till.key) is none of the tills of store %2: nothing booked")
                    .arg(folder, contactId);
            if (!restore.id.isEmpty() && !namedKnown)
                till->namedInStore.insert(contactId, named);
            till->tillOfStore.insert(contactId, device);
            if (!device.isEmpty())
                till->devices << device;
        }
        // Without a key (a till of an earlier release) the devices its documents name stand for it.
        const QString named = jsonText(k.document.value(QStringLiteral("DeviceId")));
        if (key.isEmpty() && !till->devices.contains(named))
            till->devices << named;
    }
    for (const QString &device : qAsConst(till->devices)) {
        const QString live = loggedIn(db, device);
        if (!live.isEmpty())
            return QStringLiteral("the till %1 of %2 is logged in at the office (%3): it sends what it"
                                  " kept itself. If it works no more, --retire %1 (or --give it, with"
                                  " --keyed, to the machine that replaced it) first; nothing booked")
                .arg(device, folder, live);
    }
    return QString();
}

// The devices books put back from a copy lack, given back to the till at the ids its
// documents name. What it gives: "store/device" for each where a period is to be opened for
// what it gives back, as the till's login would.
QSet<QString> takeBackDevices(Connection &db, const TillInStores &till, const QString &key, const BooksRestore &restore,
                              const QString &folder, QStringList *lines)
{
    QSet<QString> takenBack;
    for (auto named = till.namedInStore.cbegin(); named != till.namedInStore.cend(); ++named) {
        db.begin();
        try {
            QString device = till.tillOfStore.value(named.key());
            if (device.isEmpty()) {
                // Made as a login makes a till's device, then no login of it: the till never
                // logged in to these books.
                bool retired = false;
                device = tillDevice(db, named.key(), key, TillOrigin::Network, &retired);
                device = reclaimDevice(db, named.key(), device, named.value(), restore.restoredAt);
                db.exec(QStringLiteral("UPDATE device SET first_login_at = NULL, last_login_at = NULL WHERE device_id = ?"),
                        {device});
                *lines << QStringLiteral("the till of %1, which the books came back without, is device %2 of"
                                         " store %3 again")
                              .arg(folder, device, named.key());
            } else {
                const QString was = device;
                device = reclaimDevice(db, named.key(), device, named.value(), restore.restoredAt);
                if (device != was)
                    *lines << QStringLiteral("the till of %1 (device %2 since the books came back) is device %3"
                                             " of store %4 again")
                                  .arg(folder, was, device, named.key());
            }
            db.commit();
            if (device == named.value())
                takenBack.insert(named.key() + QLatin1Char('/') + device);
        } catch (...) {
            db.rollback();
            throw;
        }
    }
    return takenBack;
}

// Books a dead till's kept documents one by one, each through a login of its own store, device
// and cashier, as the till would have posted it, and counts what came of them.
class Delivery
{
public:
    Delivery(EmbeddedBackOffice &office, Connection &db, QSet<QString> takenBack, Outcome &outcome)
        : m_office(office), m_db(db), m_takenBack(std::move(takenBack)), m_outcome(outcome)
    {
    }

    void deliver(const Kept &k);
    QString summary(int kept) const
    {
        return QStringLiteral("%1 kept documents: %2 booked now, %3 booked before, %4 refused, %5 not sent")
            .arg(kept)
            .arg(m_bookedNow)
            .arg(m_bookedBefore)
            .arg(m_refused)
            .arg(m_notSent);
    }

private:
    // Why it is not sent at all (its line said); false where it goes to the office.
    bool leftOut(const Kept &k, const LedgerKind *kind, const QString &head);
    // Posts it; false where the office did not book it (its line said).
    bool post(const Kept &k, const LedgerKind &kind, const QString &head, TillLogin &login);
    void notSent(const QString &line, bool whole)
    {
        m_outcome.lines << line;
        m_outcome.whole = m_outcome.whole && whole;
        ++m_notSent;
    }
    TillLogin &loginAs(const QString &contactId, const QString &deviceId, const QString &userId);

    EmbeddedBackOffice &m_office;
    Connection &m_db;
    QSet<QString> m_takenBack;
    Outcome &m_outcome;
    int m_bookedNow = 0, m_bookedBefore = 0, m_refused = 0, m_notSent = 0;
    std::vector<std::pair<QString, std::unique_ptr<TillLogin>>> m_logins;
};

TillLogin &Delivery::loginAs(const QString &contactId, const QString &deviceId, const QString &userId)
{
    const QString who = contactId + QLatin1Char('/') + deviceId + QLatin1Char('/') + userId;
    for (auto &login : m_logins)
        if (login.first == who)
            return *login.second;
    m_logins.emplace_back(who, std::make_unique<TillLogin>(m_office, m_db, contactId, deviceId, userId));
    return *m_logins.back().second;
}

bool Delivery::leftOut(const Kept &k, const LedgerKind *kind, const QString &head)
{
    if (!k.reads) {
        notSent(QStringLiteral("kept no. %1 (key %2): its document does not read; not sent").arg(k.number).arg(k.key), false);
        return true;
    }
    if (k.state == QLatin1String(wire::ledger::VoidState)) {
        notSent(head + QStringLiteral(": voided at the till; not sent"), true);
        return true;
    }
    if (k.state == QLatin1String(wire::ledger::RefusedState)) {
        notSent(head + QStringLiteral(": refused before (%1); not sent again").arg(k.message), true);
        return true;
    }
    if (!kind) {
        notSent(head + QStringLiteral(": a kind of document this office does not know; not sent"), false);
        return true;
    }
    const QString contactId = jsonText(k.document.value(QStringLiteral("ContactId")));
    const QString deviceId = jsonText(k.document.value(QStringLiteral("DeviceId")));
    if (!m_db.scalar(QStringLiteral("SELECT 1 FROM device WHERE device_id = ? AND contact_id = ?"), {deviceId, contactId})
             .isValid()) {
        notSent(head + QStringLiteral(": settled at device %1, none of store %2's; not sent").arg(deviceId, contactId), false);
        return true;
    }
    return false;
}

bool Delivery::post(const Kept &k, const LedgerKind &kind, const QString &head, TillLogin &login)
{
    const QString contactId = jsonText(k.document.value(QStringLiteral("ContactId")));
    QJsonObject document = k.document;
    document.insert(QLatin1String(KeptKey), 1);
    const EmbeddedBackOffice::Served served = login.ask(kind, document);
    const QJsonObject reply = replyOf(served);
    const QJsonObject data = reply.value(QLatin1String(wire::DataKey)).toObject();
    if (served.status != 200 || !succeeded(reply)) {
        m_outcome.lines << head + QStringLiteral(": refused by the office: %1").arg(whyNot(served));
        m_outcome.whole = false;
        ++m_refused;
        return false;
    }
    if (!kind.booked) {
        const QString closed = data.value(QStringLiteral("is_refund")).toString();
        if (closed != QLatin1String("1") && closed != QLatin1String("2")) {
            notSent(head + QStringLiteral(": the payment order is not closed yet; collect again later"), false);
            return false;
        }
        m_outcome.lines << head + QStringLiteral(": the payment order is closed");
        ++m_bookedNow;
        return false;
    }
    const Row booked = m_db.selectOne(QLatin1String(kind.booked), {contactId, k.key});
    m_outcome.lines << head + QStringLiteral(": booked as %1 (in period %2)")
                                  .arg(data.value(QLatin1String(kind.numberKey)).toString(),
                                       booked.isEmpty() ? QStringLiteral("-") : t(booked, "period"));
    ++m_bookedNow;
    return true;
}

void Delivery::deliver(const Kept &k)
{
    const LedgerKind *kind = ledgerKind(k.kind);
    const QString head = described(k, kind);
    if (leftOut(k, kind, head))
        return;
    const QString contactId = jsonText(k.document.value(QStringLiteral("ContactId")));
    const QString deviceId = jsonText(k.document.value(QStringLiteral("DeviceId")));
    const QString userId = jsonText(k.document.value(QLatin1String(kind->userKey)));
    // Booked once by its key: the office holds it already (the till's last post got through
    // and its answer did not, or a command before this one booked it).
    const Row before = kind->booked ? m_db.selectOne(QLatin1String(kind->booked), {contactId, k.key}) : Row();
    TillLogin &login = loginAs(contactId, deviceId, userId);
    // The periods its documents were in came back with the books no more: one is opened
    // at its device, as the till opens one at its login, for what it gives back.
    if (m_takenBack.remove(contactId + QLatin1Char('/') + deviceId)) {
        const EmbeddedBackOffice::Served opened = login.ask(
            wire::request::StartUserShiftInfo,
            {{QStringLiteral("ContactId"), contactId}, {QStringLiteral("DeviceId"), deviceId},
             {QStringLiteral("UserId"), userId}, {QStringLiteral("SOBId"), k.document.value(QStringLiteral("SOBId"))}});
        if (!succeeded(replyOf(opened)))
            m_outcome.lines << QStringLiteral("no period opened at device %1: %2").arg(deviceId, whyNot(opened));
    }
    if (!before.isEmpty()) {
        m_outcome.lines << head + QStringLiteral(": booked already as %1 (in period %2); not booked again")
                                      .arg(t(before, "number"), t(before, "period"));
        ++m_bookedBefore;
    } else if (!post(k, *kind, head, login)) {
        return;
    }
    // The coupons a kept sale used are marked used once it is booked, as the till marks them.
    const QJsonArray coupons = k.followUp.value(QStringLiteral("CouponIdList")).toArray();
    if (!coupons.isEmpty()) {
        const EmbeddedBackOffice::Served marked =
            login.ask(StandIn::TicketUsed,
                      {{QStringLiteral("CouponIdList"), coupons}, {QLatin1String(wire::BillKey), k.key}});
        if (!succeeded(replyOf(marked)))
            m_outcome.lines << head + QStringLiteral(": its coupons not marked used: %1").arg(whyNot(marked));
    }
}

} // namespace

Outcome collect(EmbeddedBackOffice &office, Connection &db, const QString &tillFolder)
{
    Outcome outcome;
    const QFileInfo folder(tillFolder);
    if (!folder.isDir()) {
        outcome.refusal = QStringLiteral("no folder %1").arg(tillFolder);
        return outcome;
    }
    const QString home = folder.absoluteFilePath();
    const QString running = runningFrom(home);
    if (!running.isEmpty()) {
        outcome.refusal = QStringLiteral("the till of %1 runs here as %2: it sends what it kept itself").arg(home, running);
        return outcome;
    }
    const QString ledger = QDir(home).filePath(QLatin1String(wire::ledger::FilePath));
    if (!QFileInfo(ledger).isFile()) {
        outcome.lines << QStringLiteral("%1 keeps no documents (no %2)").arg(home, QLatin1String(wire::ledger::FilePath));
        return outcome;
    }
    QFile keyFile(QDir(home).filePath(QStringLiteral("till.key")));
    const QString key = keyFile.open(QIODevice::ReadOnly) ? QString::fromLatin1(keyFile.readAll()).trimmed() : QString();
    QString fault;
    const QList<Kept> kept = readLedger(ledger, &fault);
    if (!fault.isEmpty()) {
        outcome.refusal = QStringLiteral("the ledger %1 does not read (%2): nothing booked").arg(ledger, fault);
        return outcome;
    }
    const BooksRestore restore = lastRestore(db);
    TillInStores till;
    outcome.refusal = tillInStores(db, kept, key, restore, home, &till);
    if (!outcome.refusal.isEmpty())
        return outcome;
    Delivery delivery(office, db, takeBackDevices(db, till, key, restore, home, &outcome.lines), outcome);
    for (const Kept &k : kept)
        delivery.deliver(k);
    outcome.lines << delivery.summary(kept.size());
    return outcome;
}

} // namespace bo::tills
