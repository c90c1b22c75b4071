#pragma once

#include "BoDatabase.h"
#include "WireDocuments.h"
#include "BoMoney.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cmath>
#include <vector>

namespace bo {

class ChangeNotices;

// What a handler answers; the dispatcher wraps it in the reply envelope in the form the
// request's reader expects.
struct Answer
{
    bool success = true;
    QJsonValue data;          // left out of the reply when undefined
    QString message;

    static Answer ok(const QJsonValue &data = QJsonValue(QJsonValue::Undefined),
                     const QString &message = QString())
    {
        return Answer{true, data, message};
    }
    static Answer fail(const QString &message)
    {
        return Answer{false, QJsonValue(QJsonValue::Undefined), message};
    }
};

// Everything a handler may use for one request.
// Who sent a request that came over the network: the login its token names. A request from
// the program the office runs in has none.
struct Caller
{
    QString contactId;
    QString deviceId;
    QString userId;
    QString tokenHash;
    // Set for the login of a retired till that still holds documents it kept: the till's
    // retirement ("yyyy-MM-dd HH:mm:ss"). Such a login delivers those documents, settled up to
    // then, and asks nothing else (see deliveryRoute).
    QString deliversUntil;
    bool deliveryOnly() const { return !deliversUntil.isEmpty(); }
};

// A request's parameter as text: a text, or a number given as text.
QString paramText(const QJsonObject &params, const char *key);

struct Context
{
    Connection &db;
    const QJsonObject &params;
    QString dataDir;      // the back office's folder (its database and pictures)
    const Caller *caller = nullptr;
    // Where the request came from: the till's network address, loopback for the till the
    // office runs in.
    QString peer;
    // True for a request that came over the network (EmbeddedBackOffice::serve).
    bool overNetwork = false;
    // What a route's check before its transaction found, for the answer inside it (the
    // login's account whose password was right, and the hash it was right against).
    QString vouched;
    // What the office keeps in memory of a store's rows a till's polls read (none: every read
    // goes to the books; see accountSetsOf).
    ChangeNotices *notices = nullptr;
    // Set by an answer that ended logins (a logout, a password changed): the office forgets
    // the tokens it kept as soon as it commits.
    bool endedLogins = false;

    QString text(const char *key) const { return paramText(params, key); }
    // The store every statement of the answer is kept to: the token's over the network, never
    // as the request names it; the store the request names when the program the office runs in
    // asks (empty where it names none: see ofStore).
    QString store() const { return caller ? caller->contactId : text("ContactId"); }
    bool has(const char *key) const { return params.contains(QLatin1String(key)); }
};

// How "IsSuccess" is written for a request's reader.
enum class SuccessForm { Text, Boolean };

using Handler = Answer (*)(Context &);
// A till's poll answered from its store's account sets alone (as accountSetsOf gives them),
// its parameters as the till's request named them: where the office keeps those in memory, it
// answers without the books (EmbeddedBackOffice::answerKept).
using AccountSetsAnswer = Answer (*)(const Rows &accountSets, const QJsonObject &params);

struct Route
{
    const char *service;
    const char *method;
    Handler handler;
    bool writes;          // runs under the write lock, inside one transaction
    SuccessForm form;
    // Runs first, outside the write lock and any transaction: what is slow and only reads (a
    // password's hash). A failure it answers is the request's answer; on success the handler
    // runs as usual.
    Handler before = nullptr;
    // Set where a till's request reads nothing but its store's account sets: the handler asks
    // it too, with what accountSetsOf reads.
    AccountSetsAnswer fromAccountSets = nullptr;
};

// The route that answers a request, named as the wire spells it (a program's request of
// WireRequests.h, a companion library's, or where a kind of document is posted).
template <typename Request>
Route answer(const Request &request, Handler handler, bool writes, SuccessForm form, Handler before = nullptr)
{
    const wire::KnownRequest known = wire::requestOf(request);
    return Route{known.service, known.method, handler, writes, form, before};
}
template <typename Request>
Route answer(const Request &request, Handler handler, AccountSetsAnswer fromAccountSets, SuccessForm form)
{
    Route route = answer(request, handler, false, form);
    route.fromAccountSets = fromAccountSets;
    return route;
}

// Every request the office answers, each once: the groups' tables below, in one.
std::vector<Route> routeTable();

// The requests each group answers (one file per group).
void addLoginAndSyncRoutes(std::vector<Route> &table);
void addProductRoutes(std::vector<Route> &table);
void addPromotionRoutes(std::vector<Route> &table);
void addMemberRoutes(std::vector<Route> &table);
void addSaleRoutes(std::vector<Route> &table);
void addPrintRoutes(std::vector<Route> &table);
void addSettingRoutes(std::vector<Route> &table);
void addProductQueryRoutes(std::vector<Route> &table);
void addHangUpRoutes(std::vector<Route> &table);
void addOnlinePayRoutes(std::vector<Route> &table);
void addCouponRoutes(std::vector<Route> &table);
void addReportRoutes(std::vector<Route> &table);
void addGoodsNoticeRoutes(std::vector<Route> &table);
void addSaleReturnRoutes(std::vector<Route> &table);
// The download of a till's catalogue copy (answers/CatalogueDownload.cpp).
void addCatalogueDownloadRoutes(std::vector<Route> &table);

// The service the companion libraries' own requests travel under.
inline constexpr const char *StandInService = StandIn::Service;
// The header a till sends its login's token in; the login names it as "TokenHeader".
inline constexpr char TokenHeader[] = "X-Auth-Token";

// The condition that keeps a statement to the answer's store, with store() bound twice: a till
// over the network always has one; the program the office runs in asks some requests naming no
// store (a member by her id, the account set's state), of its own books at its own till, where
// it is no condition.
inline QString ofStore(const char *column)
{
    return QStringLiteral("(%1 = ? OR COALESCE(?, '') = '')").arg(QLatin1String(column));
}

// Shared look-ups.
Row storeRow(Connection &db, const QString &contactId);     // empty when unknown
// Whether the member is one of the store's own (any store's for the till the office runs in,
// which names none): a request names a member only of its token's store.
bool storeMember(Connection &db, const QString &contactId, const QString &clientId);
// Why a counter's request is refused: "账户不存在" where the user, "设备不存在" where the
// device is not the store's; empty when both are.
QString unknownUserOrDevice(Connection &db, const QString &contactId, const QString &userId,
                            const QString &deviceId);
// The same, "门店不存在" first where the store itself is unknown.
QString unknownCounter(Connection &db, const QString &contactId, const QString &userId,
                       const QString &deviceId);
void markDataChanged(Connection &db, const QString &contactId);
// A store's account sets, every column, as the office keeps them for the tills' polls (read
// from the books without notices, or while it keeps none).
Rows accountSetsOf(Connection &db, ChangeNotices *notices, const QString &contactId);
// The one of those account sets named sobId (empty: none is).
Row accountSetIn(const Rows &accountSets, const QString &sobId);
// The login period open now of a cashier on a device (empty: none); openPeriodOf opens one
// where none is.
QString periodOf(Connection &db, const QString &userId, const QString &deviceId);
QString openPeriodOf(Connection &db, const QString &contactId, const QString &sobId, const QString &userId,
                     const QString &deviceId);
double number(const QVariant &value);
// The pattern for LIKE ... ESCAPE '\\' that finds the text inside a name: % and _ and the
// escape character itself stand for themselves.
QString likeContaining(const QString &text);

// Store data several answers hand out (the synchronisation snapshot repeats them).
QJsonObject settingValues(Connection &db, const QString &contactId);   // code -> value text
QJsonObject settingIds(Connection &db, const QString &contactId);      // code -> row id
QJsonObject scaleConfig(Connection &db, const QString &contactId);     // empty when unknown
QJsonObject noCodeProduct(Connection &db, const QString &contactId);   // empty when unknown
QJsonObject printSetting(Connection &db, const QString &contactId, const QString &userId,
                         int clientType);                             // empty when none

// The price rule (favour type and its values) of one product unit for a member (empty
// member id: a guest), as the rule request and the barcode look-up hand it out.
QJsonObject priceRule(Connection &db, const Row &unitRow, const QString &clientId);
// One product unit as the barcode look-up hands it out, its price rule for the member under
// "DiscountObj"; empty when the store has no such unit.
QJsonObject productUnitRecord(Connection &db, const QString &contactId, const QString &productId,
                              const QString &unitId, const QString &clientId);
// The member of a bill as now, added to a bill's detail: "ClientCode" (empty without a
// member), "ClientName" (kept from the bill without one), "AllIntegral" and "Balance"
// (negative: owed).
void addBillMember(Connection &db, const QString &clientId, QJsonObject &data);

// JSON as the answers store and read it back: one line, as parsed (an object, empty when
// the text is none); a figure posted as a number or as its text; a value as text (numbers
// in full).
QString compactJson(const QJsonObject &object);
QJsonObject parsedJson(const QVariant &text);
// A stored document, or false when its text does not read as a JSON object (parsedJson would
// give an empty one, which reads as a document of zeros).
bool readDocument(const QVariant &text, QJsonObject *document);
double jsonNumber(const QJsonObject &object, const char *key);
QString jsonText(const QJsonValue &value);
// The part of a return refunded short of its amount due ("FAReceAmt" less "ReceAmt"), in
// cents: it goes onto the member's balance when the return is booked, as stored value
// refunded does. A guest's return (no clientId) puts nothing anywhere.
qint64 creditedOnAccount(const QString &clientId, const QJsonObject &returnBill);
// Of what a return put onto its member's account, what only cleared what the member owed
// (on any bill) as her account stood when the return was booked, as decided then and kept on
// its document under this key (yuan, whole cents; 0 where nothing was cleared).
inline constexpr char OwedClearedKey[] = "OwedClearedAmt";
qint64 owedClearedBy(const QJsonObject &returnBill);
// All that a return puts onto its member's account, in cents: its stored-value refund
// ("PreAmt") and what it refunded short of its amount due. A guest's return puts nothing.
qint64 putOnAccount(const QString &clientId, const QJsonObject &returnBill);
// Of what a return put onto the account, what clears her debt: what she owed (cents; 0 or
// less when she owed nothing) as her account stood when it was booked, never more than went
// onto it. The account is one balance: whichever bill the debt is on.
qint64 debtCleared(qint64 onAccount, qint64 owes);
// What a sale bill left its member owing ("FAReceAmt" less "ReceAmt"), in cents.
qint64 owedOnBill(const QJsonObject &saleBill);
// What a keyed document was posted with: the same document posted again has the same digest,
// whether posted at once or kept.
QString contentDigest(const QJsonObject &params);
// The keys a counter's documents and logins carry (WireDocuments.h says what each means). A
// document kept by the counter ("ClientKept") is decided as any other, against the books as
// they stand when it lands; the office records a refusal of it under its key
// (CounterDocument::refuse), as the counter never sends it again.
using wire::KeptKey;
using wire::PrintedNumberKey;
using wire::PrintedIdKey;
using wire::PrintedReportKey;
using wire::LastAcknowledgedKey;
using wire::LastAcknowledgedHeldKey;
using wire::BooksRestoreKey;
using wire::RestoreSeenKey;
using wire::ReportedDeviceKey;
bool postedKept(const QJsonObject &params);
// A retired till's login names how many documents it still keeps (sent by a till that can
// deliver them): with some, the office lets it in to deliver those alone, its answer marked
// with the retirement; with none it is refused as any retired till.
using wire::KeptCountKey;
// And which, by the key each is posted under ("ClientBillKey", "ClientReceiveKey"), from its
// ledger: the office takes those documents and no others at that login. The count names as
// many keys, each once, at most DeclaredKeysMax, each of at most DeclaredKeyLength characters.
using wire::KeptKeysKey;
inline constexpr int DeclaredKeysMax = 10000;
inline constexpr int DeclaredKeyLength = 64;
// Why a retired till's declaration cannot be taken; empty when it can (keys: what it declared).
QString declaredKeys(const QJsonObject &params, QStringList *keys);
using wire::DeviceRetiredKey;
using wire::RetiredMessage;
// The requests a retired till's login may send: its kept sales, returns and top-ups, the
// coupons a delivered sale used, and its logout.
bool deliveryRoute(const QString &service, const QString &method);
// Why a document a retired till delivers cannot be booked (not declared at its login, settled
// after its retirement, or by a cashier who had no period at the till before it); empty when it
// can, or when the request is no delivery. firstPeriod: the start of the cashier's first period at the till.
QString deliveryRefusal(const Context &c, const QDateTime &settled, bool settleGiven, const QString &firstPeriod);
// The office's own booking order: every document (bill, return, top-up, handover) takes the
// next place and the office's time when it is booked, once. A counter's settle time says the
// day and period a document belongs to; the booking order says what came first.
struct Booking
{
    qint64 seq = 0;
    QString at;   // "yyyy-MM-dd HH:mm:ss.zzz"
};
Booking nextBooking(Connection &db);
// The office's time of booking, as "booked_at" keeps it.
QString bookingTime();
// A member's account in cents: stored value less what she owes (below 0: she owes).
qint64 accountBalance(Connection &db, const QString &clientId, const QString &contactId, bool *found = nullptr);
// A whole number given as a number or as a text of digits; false for anything else (a
// fraction, letters, SQL text).
bool wholeNumber(const QJsonValue &value, qint64 *out);
// "Page" from 1 and "rp" 1 to 100, or a refusal.
QString pageOf(const Context &c, qint64 *page, qint64 *rows);
// The id of a store's tender account ("cash", "bank", "prepaid", "alipay", "wechat"): 36
// characters, like every id the back office hands out. currentAccountId: a tender account id
// as a stored bill carries it, as it is handed out now (older bills carry another form).
QString tenderAccountId(const QString &contactId, const QString &tender);
QString currentAccountId(const QString &stored);

} // namespace bo
